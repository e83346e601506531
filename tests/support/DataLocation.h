// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Points the application data folder (shell folder 35) at `path` for this
// process, so a test never touches the machine's real data folder: on Linux
// through XDG_DATA_HOME, the system's own way; on Windows, whose per-machine
// folder cannot be redirected per process, through the platform's test hook.
// The settings file (the choice of store) goes under `path` too.
// An empty path goes back to the system's data folder.
void setDataLocationForTests(const QString &path);

// The data folder that start-up derives from such a location, written as the
// program writes it (Windows: backslashes).
QString dataFolderUnder(const QString &path);
