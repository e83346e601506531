// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/CutProxy.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QtGlobal>

#include <vector>

namespace {

#ifdef _WIN32
using Socket = SOCKET;
// Windows has no SIGPIPE, so its send needs no flag. Elsewhere, MSG_NOSIGNAL makes a send to a
// peer that has gone away return an error instead of ending the test process with SIGPIPE.
constexpr int NoSignal = 0;
void closeSocket(Socket s) { ::closesocket(s); }
int pollSockets(std::vector<WSAPOLLFD> &fds, int ms) { return ::WSAPoll(fds.data(), ULONG(fds.size()), ms); }
using PollFd = WSAPOLLFD;
#else
using Socket = int;
constexpr int NoSignal = MSG_NOSIGNAL;
void closeSocket(Socket s) { ::close(s); }
int pollSockets(std::vector<pollfd> &fds, int ms) { return ::poll(fds.data(), fds.size(), ms); }
using PollFd = pollfd;
#endif

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

} // namespace

CutProxy::CutProxy(quint16 targetPort, quint16 port)
    : m_targetPort(targetPort)
{
#ifdef _WIN32
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        qFatal("proxy cannot start Winsock");
#endif
    const Socket listening = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
#ifndef _WIN32
    // Windows' SO_REUSEADDR would let two proxies share a port; a port freed
    // by a closed listener is free at once there anyway.
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
#else
    Q_UNUSED(on);
#endif
    sockaddr_in a = loopback(port);
    if (::bind(listening, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listening, 16) != 0)
        qFatal("proxy cannot listen");
    // Reads back the port actually bound, so that port() gives the system's pick when 0 was asked
    // for.
    socklen_t len = sizeof a;
    ::getsockname(listening, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Set before the thread starts, because run() polls it from its first round.
    m_listen = qintptr(listening);
    m_thread = std::thread([this] { run(); });
}

CutProxy::~CutProxy()
{
    // run() sees the flag within one 50 ms poll. The join comes before the listener is closed, so
    // run() never polls a closed socket.
    m_stop = true;
    m_thread.join();
    closeSocket(Socket(m_listen));
#ifdef _WIN32
    ::WSACleanup();
#endif
}

void CutProxy::run()
{
    struct Pair {
        Socket client;
        Socket server;
    };
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        // Rebuilt every round. The listener is at index 0, and pair i has its client at 1 + 2i and
        // its server at 2 + 2i, which the loop below relies on.
        std::vector<PollFd> fds{{Socket(m_listen), POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // A short wait, so that the destructor's stop is seen without a
        // wake-up channel of each system's own.
        if (pollSockets(fds, 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            // Each accepted client gets its own new connection to the target. If the target
            // refuses, both sockets are closed, so the client sees its connection end at once.
            const Socket client = ::accept(Socket(m_listen), nullptr, nullptr);
            const Socket server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = loopback(m_targetPort);
            if (::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
                pairs.push_back({client, server});
            } else {
                closeSocket(client);
                closeSocket(server);
            }
            continue; // the list of descriptors changed
        }
        // Indices are collected first and erased afterwards, so the index mapping into fds stays
        // valid during the scan.
        std::vector<size_t> closed;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const PollFd &c = fds[1 + 2 * i];
            const PollFd &s = fds[2 + 2 * i];
            bool close = false;
            // POLLHUP and POLLERR are included so that recv returns 0 or -1 and the pair is
            // closed. A short send also counts as a close, since nothing is retried.
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                const int n = int(::recv(c.fd, buffer, sizeof buffer, 0));
                close = n <= 0 || int(::send(s.fd, buffer, n, NoSignal)) != n;
            }
            if (!close && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                const int n = int(::recv(s.fd, buffer, sizeof buffer, 0));
                // exchange clears the flag, so only the first pair to receive server bytes after
                // cutNextReply loses them, and cutDone() turns true at that moment.
                if (n > 0 && m_cut.exchange(false))
                    close = true; // the answer is lost with the connection
                else
                    close = n <= 0 || int(::send(c.fd, buffer, n, NoSignal)) != n;
            }
            if (close)
                closed.push_back(i);
        }
        // Erasing from the highest index down keeps the lower indices still to be erased pointing
        // at the right pairs.
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            closeSocket(pairs[*it].client);
            closeSocket(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    // On stop, the pairs still open are closed here; the listener is closed by the destructor
    // after the join.
    for (const Pair &p : pairs) {
        closeSocket(p.client);
        closeSocket(p.server);
    }
}
