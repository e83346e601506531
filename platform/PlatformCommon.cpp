// The parts of the seam that are the same on every system: the hooks tests
// use to keep away from the machine's real folder and browser.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include <QDir>
#include <QUrl>

namespace {

QString &applicationDataOverride()
{
    static QString path;
    return path;
}

std::function<void(const QUrl &)> &addressOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

} // namespace

namespace Platform {

QString specialFolderPath(int folder)
{
    constexpr int CommonAppDataFolder = 35;
    if (folder == CommonAppDataFolder && !applicationDataOverride().isEmpty())
        return applicationDataOverride();
    return Detail::systemFolderPath(folder);
}

void openAddress(const QUrl &address)
{
    if (addressOpener())
        addressOpener()(address);
    else
        Detail::openInBrowser(address);
}

void setApplicationDataForTests(const QString &path)
{
    applicationDataOverride() = QDir::toNativeSeparators(path);
}

void setAddressOpenerForTests(std::function<void(const QUrl &)> opener)
{
    addressOpener() = std::move(opener);
}

} // namespace Platform
