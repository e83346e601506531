// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace Platform {

// Calls `handler` from the event loop when the system asks the program to
// end: SIGTERM, SIGINT or SIGHUP on Linux (logout, shutdown, kill, Ctrl+C),
// the console's close and shutdown events on Windows. The program then ends
// through its own quit path instead of dying where it stands. Call once.
// Logoff and shutdown of a windowed program come as the session's request
// to save instead (QGuiApplication::commitDataRequest), on both systems;
// the application object sends that to the same quit path.
void onQuitRequest(std::function<void()> handler);

} // namespace Platform
