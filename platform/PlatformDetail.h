#pragma once

#include <QString>

class QUrl;

// What each system's file (PlatformLinux.cpp, PlatformWindows.cpp) supplies
// to the seam.
namespace Platform::Detail {

QString systemFolderPath(int folder);
void openInBrowser(const QUrl &address);

} // namespace Platform::Detail
