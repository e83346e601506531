// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuitRequest.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

std::function<void()> quitHandler;
HANDLE quitDone = nullptr;

// Runs on a thread of the system's: hand the request to the event loop and
// wait (the system allows a few seconds) until the quit path has run.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {
                quitHandler();
                SetEvent(quitDone);
            },
            Qt::QueuedConnection);
        WaitForSingleObject(quitDone, 4000);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

namespace Platform {

void onQuitRequest(std::function<void()> handler)
{
    if (quitHandler)
        return;
    quitHandler = std::move(handler);
    quitDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace Platform
