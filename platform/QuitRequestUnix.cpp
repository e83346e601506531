// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuitRequest.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of one socket pair: the signal handler writes into [0] and the notifier reads [1].
// They stay -1 until onQuitRequest has made the pair, which is also how a second call is refused.
int quitPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte to the event loop.
extern "C" void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(quitPipe[0], &byte, 1);
    (void)written;
}

} // namespace

namespace Platform {

void onQuitRequest(std::function<void()> handler)
{
    if (quitPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char bytes[16];
        // Reads up to 16 pending bytes at once, so up to 16 signals that arrived together lead to
        // one handler call.
        const ssize_t got = ::read(quitPipe[1], bytes, sizeof bytes);
        (void)got;
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace Platform
