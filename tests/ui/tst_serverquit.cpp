// SPDX-License-Identifier: GPL-3.0-or-later
// Ended by the system (logout, shutdown, kill) in server mode: the quit
// path sends the pending changes once more, so a change held back by a
// row another computer held, or by a server that was away, lands once it
// can; one that still cannot is named on standard error.

#include "app/Application.h"
#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/StoreChoice.h"
#include "tests/support/CutProxy.h"
#include "tests/support/DataLocation.h"
#include "tests/support/StoreFixture.h"
#include "ui/ufrmCalc.h"
#include "widgets/MessageBox.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

class TestServerQuit : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Holds the text of each message box the program asks for. The hook answers 0 so nothing
    // waits.
    QStringList m_boxes;

private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        // Pointing PGPASSFILE at a file that does not exist keeps libpq from reading any password
        // file.
        qputenv("PGPASSFILE", "/nonexistent");
        setDataLocationForTests(m_dir.path());
        MessageBox::setHook([this](const MessageRequest &r) {
            m_boxes << r.text;
            return 0;
        });
    }

    void pendingChangesAreSentOnQuit_data()
    {
        QTest::addColumn<QString>("fault");
        // "held" has a second session lock the row; "away" cuts the link to the server.
        QTest::addColumn<bool>("over"); // whether the fault is over when the system ends the program
        QTest::newRow("row held, then released") << QStringLiteral("held") << true;
        QTest::newRow("server away, then back") << QStringLiteral("away") << true;
        QTest::newRow("server still away") << QStringLiteral("away") << false;
    }

    void pendingChangesAreSentOnQuit()
    {
        QFETCH(QString, fault);
        QFETCH(bool, over);
        if (!PgTestServer::available())
            QSKIP(qPrintable(PgTestServer::skipMessage()));
        m_boxes.clear();

        StoreFixture s(Backend::Postgres);
        s.insertRow(QStringLiteral("Fornecedor, Referencia"), QStringLiteral("'ABC', 'R1'"));
        const auto a = PgTestServer::address(s.dbname());
        const quint16 serverPort = quint16(a.port.toUInt());
        // The program reaches the server only through the proxy's own port. Dropping the proxy
        // cuts the program off while the fixture's direct connection keeps working.
        auto proxy = std::make_unique<CutProxy>(serverPort);
        const quint16 port = proxy->port();
        StoreChoice c;
        c.server = true;
        c.settings.host = QStringLiteral("127.0.0.1");
        c.settings.port = QString::number(port);
        c.settings.dbname = s.dbname();
        c.settings.user = a.user;
        c.save();

        auto calc = std::make_unique<TfrmCalc>();
        QVERIFY(!calc->openRefused());
        RecordSet *rs = calc->dataSet();
        // SELECT ... FOR UPDATE inside an open transaction holds every calc row, so the program
        // cannot write its edit.
        if (fault == QLatin1String("held")) {
            s.exec(QStringLiteral("BEGIN"));
            s.exec(QStringLiteral("SELECT * FROM calc FOR UPDATE"));
        } else {
            proxy.reset();
            QTest::qWait(300);
        }
        rs->edit();
        rs->setString(Field::Fornecedor, QStringLiteral("XYZ"));
        rs->post();
        // The edit is kept as one pending change because it could not be applied.
        QCOMPARE(rs->pendingCount(), 1);
        if (over) {
            if (fault == QLatin1String("held"))
                s.exec(QStringLiteral("ROLLBACK"));
            else
                proxy = std::make_unique<CutProxy>(serverPort, port);
        }

        QTemporaryFile errors;
        QVERIFY(errors.open());
        std::fflush(stderr);
        // Standard error (fd 2) is redirected into a temporary file so the quit path's message can
        // be read. It is flushed before and after the switch so buffered output is not written to
        // the wrong target.
        const int savedErr = ::dup(2);
        ::dup2(errors.handle(), 2);
        int status = -1;
        // A zero timer runs endOnRequest inside the loop started by exec. The loop's exit code
        // must equal the value endOnRequest returns.
        QTimer::singleShot(0, [&status] { status = static_cast<Application *>(qApp)->endOnRequest(); });
        const int loopStatus = QApplication::exec();
        std::fflush(stderr);
        ::dup2(savedErr, 2);
        ::close(savedErr);
        // The window is destroyed only after standard error has been restored.
        calc.reset();

        // The exit code is 0 when the pending change was sent and 1 when it still could not be.
        QCOMPARE(loopStatus, over ? 0 : 1);
        QCOMPARE(status, loopStatus);
        errors.seek(0);
        const QString told = QString::fromLocal8Bit(errors.readAll());
        // Landed once, or not at all.
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(),
                 over ? QStringLiteral("XYZ") : QStringLiteral("ABC"));
        if (over) {
            QVERIFY2(told.isEmpty(), qPrintable(told));
            // Exactly one entry in calc_changes shows the change was sent once.
            QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM calc_changes")).toInt(), 1);
        } else {
            // The unsent change is named on standard error by record, supplier and reference,
            // along with its cause.
            QVERIFY2(told.contains(QStringLiteral("alteração do registro 3 (XYZ / R1)")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("servidor indisponível")), qPrintable(told));
        }
    }
};

int main(int argc, char *argv[])
{
    // The program's own Application object is used for the test run.
    Application app(argc, argv);
    TestServerQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverquit.moc"
