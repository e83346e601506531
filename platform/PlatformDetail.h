// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What each system's file (PlatformLinux.cpp, PlatformWindows.cpp) supplies
// to the seam.
namespace Platform::Detail {

QString systemFolderPath(int folder);

} // namespace Platform::Detail
