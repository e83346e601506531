// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/CutProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <vector>

CutProxy::CutProxy(quint16 targetPort, quint16 port)
    : m_targetPort(targetPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
        qFatal("proxy cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    if (::pipe(m_wake) != 0)
        qFatal("proxy cannot make a pipe");
    m_thread = std::thread([this] { run(); });
}

CutProxy::~CutProxy()
{
    m_stop = true;
    const char c = 0;
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CutProxy::run()
{
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(m_targetPort);
            if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                pairs.push_back({client, server});
            } else {
                ::close(client);
                ::close(server);
            }
            continue;   // the list of descriptors changed
        }
        std::vector<size_t> closed;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const pollfd &c = fds[2 + 2 * i];
            const pollfd &s = fds[3 + 2 * i];
            bool close = false;
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                close = n <= 0 || ::send(s.fd, buffer, size_t(n), MSG_NOSIGNAL) != n;
            }
            if (!close && (s.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
                if (n > 0 && m_cut.exchange(false))
                    close = true;   // the answer is lost with the connection
                else
                    close = n <= 0 || ::send(c.fd, buffer, size_t(n), MSG_NOSIGNAL) != n;
            }
            if (close)
                closed.push_back(i);
        }
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(pairs[*it].client);
            ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}
