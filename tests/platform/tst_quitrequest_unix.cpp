// SPDX-License-Identifier: GPL-3.0-or-later
// The signals a session sends at logout, shutdown, kill or Ctrl+C reach the
// program's quit path through the event loop instead of ending it at once.
#include "platform/QuitRequest.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

class TestQuitRequest : public QObject {
    Q_OBJECT
private slots:
    void signalsReachTheEventLoop()
    {
        int requests = 0;
        Platform::onQuitRequest([&requests] { ++requests; });
        int expected = 0;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            QVERIFY(std::raise(signal) == 0); // the process is still here
            ++expected;
            QTRY_COMPARE(requests, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestQuitRequest)
#include "tst_quitrequest_unix.moc"
