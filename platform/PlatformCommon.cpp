// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the seam that are the same on every system: the hook tests
// use to keep away from the machine's real folder.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include <QDir>

namespace {

QString &applicationDataOverride()
{
    static QString path;
    return path;
}

} // namespace

namespace Platform {

QString specialFolderPath(int folder)
{
    if (folder == CommonAppDataFolder && !applicationDataOverride().isEmpty())
        return applicationDataOverride();
    return Detail::systemFolderPath(folder);
}

void setApplicationDataForTests(const QString &path)
{
    applicationDataOverride() = QDir::toNativeSeparators(path);
}

} // namespace Platform
