// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A loopback TCP proxy in front of the test server that can cut a
// connection at the worst moment: after the server answered (so after its
// commit) and before the answer reaches the program.
class CutProxy final {
public:
    // `port` 0 takes a free one; a given one lets a proxy stand in again
    // for one that went away, as a server that comes back.
    explicit CutProxy(quint16 targetPort, quint16 port = 0);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    quint16 port() const { return m_port; }
    // The next bytes the server sends are dropped and that connection is
    // closed on both sides.
    void cutNextReply() { m_cut = true; }
    bool cutDone() const { return !m_cut; }

private:
    void run();
    quint16 m_targetPort;
    quint16 m_port = 0;
    qintptr m_listen = -1; // the system's socket
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
