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

QString &configFolderOverride()
{
    static QString path;
    return path;
}

// A file libpq takes from the environment when set, else from its folder.
QString libpqFile(const char *variable, const QString &name)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty())
        return QDir::toNativeSeparators(set);
    return Platform::Detail::libpqUserFolder() + name;
}

} // namespace

namespace Platform {

QString specialFolderPath(int folder)
{
    if (folder == CommonAppDataFolder && !applicationDataOverride().isEmpty())
        return applicationDataOverride();
    return Detail::systemFolderPath(folder);
}

QString settingsFilePath()
{
    const QString folder = configFolderOverride().isEmpty() ? Detail::configFolderPath() : configFolderOverride();
    return QDir::toNativeSeparators(folder + QStringLiteral("/tavrelun/programa-custos.ini"));
}

QString serverPasswordFilePath()
{
    return libpqFile("PGPASSFILE", Detail::libpqPasswordFileName());
}

QString serverServiceFilePath()
{
    return libpqFile("PGSERVICEFILE", QStringLiteral(".pg_service.conf"));
}

void setConfigFolderForTests(const QString &path)
{
    configFolderOverride() = path;
}

void setApplicationDataForTests(const QString &path)
{
    applicationDataOverride() = QDir::toNativeSeparators(path);
}

} // namespace Platform
