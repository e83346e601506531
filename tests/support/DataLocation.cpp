// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/DataLocation.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>

// On Windows this goes through the platform test hook; elsewhere XDG_DATA_HOME is set for this
// process, or unset for an empty path. The config folder follows as path/config, or is cleared.
void setDataLocationForTests(const QString &path)
{
#ifdef Q_OS_WIN
    Platform::setApplicationDataForTests(path);
#else
    if (path.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
#endif
    // Nor the user's choice of store.
    Platform::setConfigFolderForTests(path.isEmpty() ? QString() : path + QStringLiteral("/config"));
}

QString dataFolderUnder(const QString &path)
{
    // The name is appended directly, with no separator added between.
    return QDir::toNativeSeparators(path) + Platform::dataFolderName();
}
