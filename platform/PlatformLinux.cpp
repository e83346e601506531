// Linux: the per-user data location stands for the common application data
// folder, and the folder separator is "/".
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace Platform {

QString Detail::systemFolderPath(int folder)
{
    constexpr int CommonAppDataFolder = 35;
    if (folder != CommonAppDataFolder)
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void Detail::openInBrowser(const QUrl &address)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)});
}

QString dataFolderName()
{
    return QStringLiteral("/tavrelun/");
}

bool collatorSortKeysWork()
{
    return true;
}

bool hideFolder(const QString &)
{
    return false;
}

} // namespace Platform
