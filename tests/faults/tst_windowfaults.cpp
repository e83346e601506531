// SPDX-License-Identifier: GPL-3.0-or-later
// The same faults seen from the cost window: the user is warned at once,
// the window shows the change as pending, the file is untouched, and the
// next save after the fault lands the change once.

#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/faults/FaultFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/ufrmCalc.h"
#include "widgets/FailureHandler.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

namespace {

// The column list leaves out Id, so rows added through insertRow get their Id from the table; the
// restore INSERTs below put Id back in front of this same list, so any column added here must also
// get a value in ExampleValues, in the same place.
const QString ExampleColumns = QStringLiteral(
    "Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, "
    "PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, "
    "VendaOuro, VendaPrata, VendaRodio");
// One value per column of ExampleColumns, in the same order; the restore paths reuse this exact
// row, so the row the window finds again matches the one it first loaded.
const QString ExampleValues = QStringLiteral(
    "'ABC', 'R1', '2013-02-01', 100, 900, 250, 750, 50, 2, 10, 5, 2, 175, 16.8, 15.5, 350, 33.6, 31");

// Each value picks both how the fault is made before the save and how it is lifted afterwards.
// DiskFull and SyncError go through FaultVfs; the others are done in SQL through the fixture's own
// connection.
enum class Fault { DiskFull,
                   SyncError,
                   ExclusiveLock,
                   RowDeleted,
                   TableDropped };

} // namespace

// Lets the Fault enum travel in a QTest data column; without it, addColumn<Fault> does not
// compile.
Q_DECLARE_METATYPE(Fault)

class TestWindowFaults : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CalcWindowFixture> fx;
    std::unique_ptr<TfrmCalc> win;

    RecordSet *rs() const { return win->dataSet(); }
    // Looked up by object name; the tests dereference the result, so renaming lblPendentes in the
    // window turns these checks into a crash rather than a failure.
    QLabel *pendingLine() const { return win->findChild<QLabel *>(QStringLiteral("lblPendentes")); }
    QString editorText(const char *name) const
    {
        auto *e = win->findChild<QLineEdit *>(QLatin1String(name));
        // A missing editor gives a text naming it instead of a null dereference, so the QCOMPARE
        // fails and shows which editor was absent.
        return e ? e->text() : QStringLiteral("<no editor %1>").arg(QLatin1String(name));
    }

private slots:
    void init() { fx = std::make_unique<CalcWindowFixture>(); }
    // Faults are cleared first so that tearing down the window's connection does not run into an
    // injected error; the window goes before the fixture that opened it.
    void cleanup()
    {
        FaultVfs::clear();
        win.reset();
        fx.reset();
    }

    void saveUnderFaultIsWarnedPendingAndLandsLater_data();
    void saveUnderFaultIsWarnedPendingAndLandsLater();
    void brokenFileOpensAnEmptyWindowWithTheEngineMessage_data();
    void brokenFileOpensAnEmptyWindowWithTheEngineMessage();
};

// Each row pairs a fault with the Portuguese wording the warning must contain; the table-dropped
// row expects the engine's own message passed through.
void TestWindowFaults::saveUnderFaultIsWarnedPendingAndLandsLater_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << Fault::DiskFull << QStringLiteral("o disco está cheio");
    QTest::newRow("sync error") << Fault::SyncError
                                << QStringLiteral("houve um erro de leitura ou gravação no disco");
    QTest::newRow("EXCLUSIVE lock elsewhere") << Fault::ExclusiveLock
                                              << QStringLiteral("o banco de dados está bloqueado por outro programa");
    QTest::newRow("row deleted elsewhere") << Fault::RowDeleted
                                           << QStringLiteral("o registro foi alterado ou excluído por outro programa");
    QTest::newRow("table dropped elsewhere") << Fault::TableDropped
                                             << QStringLiteral("o banco de dados informou: no such table: calc");
}

void TestWindowFaults::saveUnderFaultIsWarnedPendingAndLandsLater()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);

    fx->seed();
    fx->insertRow(ExampleColumns, ExampleValues);
    win = fx->openWindow();
    QVERIFY(rs()->active());
    // The window's own connection goes through the fault-injecting VFS.
    SqliteConnection *connection = rs()->connection();
    // The window's connection is reopened on the fault-injecting VFS after the window has loaded,
    // so the load itself sees no fault and only the later save does.
    connection->disconnect();
    connection->setVfsName(FaultVfs::name());
    connection->connect();

    const int injectedBefore = FaultVfs::injected().total();
    switch (fault) {
    case Fault::DiskFull:
        FaultVfs::failWrites(SQLITE_FULL);
        break;
    case Fault::SyncError:
        FaultVfs::failSync();
        break;
    case Fault::ExclusiveLock:
        fx->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    case Fault::RowDeleted:
        // Removing the row under the window makes its pending update match nothing, which the
        // window reports as a row changed or deleted elsewhere.
        fx->exec(QStringLiteral("DELETE FROM calc"));
        break;
    case Fault::TableDropped:
        fx->exec(QStringLiteral("DROP TABLE calc"));
        break;
    }
    // Taken after the fault is set up, so for the row and table cases this is the file as the
    // other program left it, and the check below shows the failed save added nothing on top.
    const QStringList before = fileRows(fx->other());

    QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
    typeText(QStringLiteral("XYZ"));
    typeKey(Qt::Key_S, Qt::ControlModifier);

    // Told at once, in a warning naming the reason.
    QCOMPARE(fx->messages.size(), 1);
    QCOMPARE(fx->messages.first().icon, MessageIcon::Warning);
    QVERIFY2(fx->messages.first().text.contains(reason), qPrintable(fx->messages.first().text));
    // Only the VFS faults move FaultVfs counters; the lock, delete and drop are made by another
    // connection and inject nothing.
    if (fault == Fault::DiskFull || fault == Fault::SyncError)
        QVERIFY(FaultVfs::injected().total() > injectedBefore);
    // Still pending, and the window says so and shows what the user typed.
    QCOMPARE(rs()->state(), DataSetState::Browse);
    QCOMPARE(rs()->pendingCount(), 1);
    QVERIFY(pendingLine()->isVisible());
    QVERIFY(pendingLine()->text().startsWith(QStringLiteral("1 alteração não gravada<br>")));
    QCOMPARE(editorText("edtFornecedor"), QStringLiteral("XYZ"));
    // The file is sound and unchanged.
    QCOMPARE(integrityCheck(fx->other()), QStringLiteral("ok"));
    QCOMPARE(fileRows(fx->other()), before);

    // The fault goes away.
    switch (fault) {
    case Fault::DiskFull:
    case Fault::SyncError:
        FaultVfs::clear();
        break;
    case Fault::ExclusiveLock:
        fx->exec(QStringLiteral("COMMIT"));
        break;
    case Fault::RowDeleted:
        // The example row comes back under Id 3. The save below then finds exactly one row reading
        // XYZ/R2, so this is the row the window's pending update points at.
        fx->exec(QStringLiteral("INSERT INTO calc (Id, %1) VALUES (3, %2)").arg(ExampleColumns, ExampleValues));
        break;
    case Fault::TableDropped:
        // The table has to exist again before the row can be reinserted.
        fx->exec(QString::fromLatin1(CalcSchema::createTableSql()));
        fx->exec(QStringLiteral("INSERT INTO calc (Id, %1) VALUES (3, %2)").arg(ExampleColumns, ExampleValues));
        break;
    }

    // The next save lands both changes, once, without a new warning.
    typeKey(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("edtReferencia"));
    typeText(QStringLiteral("R2"));
    typeKey(Qt::Key_S, Qt::ControlModifier);
    // Still one message: the second save, which carries both the pending XYZ and the new R2,
    // raised no new warning.
    QCOMPARE(fx->messages.size(), 1);
    QCOMPARE(rs()->pendingCount(), 0);
    QVERIFY(!pendingLine()->isVisible());
    QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt(), 1);
    QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor || '/' || Referencia FROM calc")).toString(),
             QStringLiteral("XYZ/R2"));
    QCOMPARE(integrityCheck(fx->other()), QStringLiteral("ok"));

    // Nothing pending: the window closes without asking.
    typeKey(Qt::Key_Escape);
    QCOMPARE(fx->messages.size(), 1);
    QVERIFY(!win->isVisible());
}

void TestWindowFaults::brokenFileOpensAnEmptyWindowWithTheEngineMessage_data()
{
    QTest::addColumn<bool>("truncated");
    QTest::newRow("not a database") << false;
    QTest::newRow("truncated database") << true;
}

// A calc.db that is not a database or was cut short: the window opens empty
// with the engine's message, and the file keeps every byte.
void TestWindowFaults::brokenFileOpensAnEmptyWindowWithTheEngineMessage()
{
    QFETCH(bool, truncated);

    fx->seed();
    QByteArray content = "Isto não é um banco de dados, é uma planilha.\n";
    if (truncated) {
        fx->exec(QStringLiteral("BEGIN"));
        // All 200 inserts commit as one transaction, making a file large enough that cutting it in
        // half leaves the image the engine calls malformed rather than a file it refuses outright.
        for (int i = 0; i < 200; ++i)
            fx->insertRow(ExampleColumns, ExampleValues);
        fx->exec(QStringLiteral("COMMIT"));
        // The connection is closed before reading, so the bytes read are the committed file.
        fx->closeOther();
        content = fileBytes(fx->databasePath());
        content.truncate(content.size() / 2);
    }
    fx->closeOther();
    {
        QFile f(fx->databasePath());
        // The broken content replaces calc.db byte for byte before the window first opens it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    win = fx->openWindow();
    QCOMPARE(fx->messages.size(), 1);
    QCOMPARE(fx->messages.first().icon, MessageIcon::Error);
    const QString expected = truncated ? QStringLiteral("database disk image is malformed")
                                       : QStringLiteral("file is not a database");
    // The engine's text goes through Failure::displayText, so the expected message is built the
    // same way rather than written out.
    QCOMPARE(fx->messages.first().text, Failure::displayText(expected));
    QVERIFY(win->isVisible());
    QVERIFY(!rs()->active());
    QVERIFY(!pendingLine()->isVisible());
    typeKey(Qt::Key_Escape);
    QVERIFY(!win->isVisible());
    win.reset();
    // Compared after the window is gone, so neither opening nor closing wrote to the broken file.
    QCOMPARE(fileBytes(fx->databasePath()), content);
}

QTEST_MAIN(TestWindowFaults)
#include "tst_windowfaults.moc"
