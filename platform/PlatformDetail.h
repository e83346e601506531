// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What each system's file (PlatformLinux.cpp, PlatformWindows.cpp) supplies
// to the seam.
namespace Platform::Detail {

QString systemFolderPath(int folder);
// The folder of per-user settings files (~/.config, %APPDATA%).
QString configFolderPath();
// PostgreSQL's client library's own folder for this user's files, with a
// trailing separator ("~/", "%APPDATA%\postgresql\"), and the name of its
// password file in it (".pgpass", "pgpass.conf").
QString libpqUserFolder();
QString libpqPasswordFileName();

} // namespace Platform::Detail
