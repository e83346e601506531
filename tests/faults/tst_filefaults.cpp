// SPDX-License-Identifier: GPL-3.0-or-later
// The file as other programs leave it: rows changed or deleted elsewhere, a
// table dropped or lacking a column, a folder where no journal can be made, a
// locked or broken file at start-up.

#include "tests/faults/StoreFaultsTest.h"

class TestFileFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }
    void cleanupTestCase();
    void cleanup() { FaultVfs::clear(); }

    void rowChangedOrDeletedElsewhereIsReportedUntilRestored_data();
    void rowChangedOrDeletedElsewhereIsReportedUntilRestored();
    void tableDroppedWhileOpenIsReported_data();
    void tableDroppedWhileOpenIsReported();
    void tableLackingAColumnGivesTheEngineMessage_data();
    void tableLackingAColumnGivesTheEngineMessage();
    void journalThatCannotBeCreatedIsAFolderNotWritable_data();
    void journalThatCannotBeCreatedIsAFolderNotWritable();
    void lockedFileAtOpenRaisesTheEngineMessage();
    void brokenFileAtStartupRaisesAndStaysUntouched_data();
    void brokenFileAtStartupRaisesAndStaysUntouched();
};

void TestFileFaults::cleanupTestCase()
{
    const FaultVfs::Counters c = FaultVfs::injected();
    qInfo("fault cases survived: %d; faults injected by the VFS: %d writes, %d syncs, %d locks",
          g_faultCases, c.writes, c.syncs, c.locks);
}

void TestFileFaults::rowChangedOrDeletedElsewhereIsReportedUntilRestored_data()
{
    QTest::addColumn<QString>("otherProgram");
    QTest::addColumn<QString>("restore");
    QTest::addColumn<bool>("deleteInWindow");

    const QString changed = QStringLiteral("UPDATE calc SET PesoPeca = 99 WHERE Fornecedor = 'Alfa'");
    const QString changedBack = QStringLiteral("UPDATE calc SET PesoPeca = 1 WHERE Fornecedor = 'Alfa'");
    const QString deleted = QStringLiteral("DELETE FROM calc WHERE Fornecedor = 'Alfa'");
    const QString putBack = QStringLiteral("INSERT INTO calc (Id, Fornecedor, PesoPeca) VALUES (3, 'Alfa', 1)");
    QTest::newRow("changed, edited") << changed << changedBack << false;
    QTest::newRow("changed, deleted") << changed << changedBack << true;
    QTest::newRow("deleted, edited") << deleted << putBack << false;
    QTest::newRow("deleted, deleted") << deleted << putBack << true;
}

void TestFileFaults::rowChangedOrDeletedElsewhereIsReportedUntilRestored()
{
    QFETCH(QString, otherProgram);
    QFETCH(QString, restore);
    QFETCH(bool, deleteInWindow);

    StoreUnderTest s(false);
    s.add(QStringLiteral("Alfa"), 1);
    s.add(QStringLiteral("Beta"), 2);
    s.testDb().exec(otherProgram);
    const QStringList theirs = fileRows(s.testDb().other());

    QVERIFY(s.go(QStringLiteral("Alfa")));
    if (deleteInWindow) {
        s.rs->deleteRecord();
    } else {
        s.rs->edit();
        s.rs->setString(Field::Referencia, QStringLiteral("mine"));
        s.rs->post();
    }
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowChanged);
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    QCOMPARE(fileRows(s.testDb().other()), theirs); // the other program's change stands

    s.testDb().exec(restore);
    s.failures.clear();
    QVERIFY(s.go(QStringLiteral("Beta")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 20);
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.rs->pendingCount(), 0);
    if (deleteInWindow) {
        QCOMPARE(s.testDb().rowCount(), 1);
    } else {
        QCOMPARE(s.testDb().rowCount(), 2);
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Referencia = 'mine' AND PesoPeca = 1")).toInt(), 1);
    }
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'Beta' AND PesoPeca = 20")).toInt(), 1);
    ++g_faultCases;
}

void TestFileFaults::tableDroppedWhileOpenIsReported_data()
{
    QTest::addColumn<Change>("change");
    for (Change c : {Change::Insert, Change::Update, Change::Delete})
        QTest::newRow(qPrintable(changeName(c))) << c;
}

void TestFileFaults::tableDroppedWhileOpenIsReported()
{
    QFETCH(Change, change);

    StoreUnderTest s(false);
    s.add(QStringLiteral("Alfa"), 1);
    s.testDb().exec(QStringLiteral("CREATE TABLE keep AS SELECT * FROM calc; DROP TABLE calc"));

    switch (change) {
    case Change::Insert:
        s.add(QStringLiteral("Beta"), 2);
        break;
    case Change::Update:
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 7);
        s.rs->post();
        break;
    case Change::Delete:
        s.rs->deleteRecord();
        break;
    }
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::Other);
    QCOMPARE(s.failures.first().change, failureChange(change));
    QCOMPARE(s.failures.first().engineMessage, QStringLiteral("no such table: calc"));
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'calc'")).toInt(), 0);

    // The other program puts the table back as it was.
    s.testDb().exec(QString::fromLatin1(CalcSchema::createTableSql()));
    s.testDb().exec(QStringLiteral("INSERT INTO calc SELECT * FROM keep; DROP TABLE keep"));
    retryLands(s);
    switch (change) {
    case Change::Insert:
        checkLanded(s, 2, "Fornecedor = 'Beta'");
        break;
    case Change::Update:
        checkLanded(s, 1, "PesoPeca = 7");
        break;
    case Change::Delete:
        checkLanded(s, 0);
        break;
    }
    if (!QTest::currentTestFailed())
        ++g_faultCases;
}

void TestFileFaults::tableLackingAColumnGivesTheEngineMessage_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("update") << Change::Update;
    QTest::newRow("delete") << Change::Delete;
}

// A calc table without one of the columns (another program rebuilt it): the
// row condition names the missing column, and the engine says so. It is not
// taken for a row changed by another program.
void TestFileFaults::tableLackingAColumnGivesTheEngineMessage()
{
    QFETCH(Change, change);

    StoreUnderTest s(false);
    s.add(QStringLiteral("Alfa"), 1);
    s.close();
    s.testDb().exec(QStringLiteral("ALTER TABLE calc DROP COLUMN ValorAdicional"));
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    const QStringList before = fileRows(s.testDb().other());

    if (change == Change::Update) {
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 5);
        s.rs->post();
    } else {
        s.rs->deleteRecord();
    }
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().change, failureChange(change));
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::Other);
    QCOMPARE(s.failures.first().engineMessage, QStringLiteral("no such column: ValorAdicional"));
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(fileRows(s.testDb().other()), before);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    ++g_faultCases;
}

void TestFileFaults::journalThatCannotBeCreatedIsAFolderNotWritable_data()
{
    QTest::addColumn<Change>("change");
    for (Change c : {Change::Insert, Change::Update, Change::Delete})
        QTest::newRow(qPrintable(changeName(c))) << c;
}

// The file may be written but its folder may not, so the rollback journal
// cannot be created: that is a folder that cannot be written, not a full
// disk. Root ignores the folder's permissions, so there the VFS refuses the
// journal as the system would. Once the folder may be written, the change
// lands once.
void TestFileFaults::journalThatCannotBeCreatedIsAFolderNotWritable()
{
    QFETCH(Change, change);

    StoreUnderTest s;
    s.add(QStringLiteral("Alfa"), 1);
    s.add(QStringLiteral("Beta"), 2);
    const QStringList before = fileRows(s.testDb().other());

    const QString folder = s.testDb().dir();
    const QFile::Permissions open = QFile::permissions(folder);
    auto restore = qScopeGuard([&] { QFile::setPermissions(folder, open); });
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    // Where the system still lets a file be made there (root), the VFS
    // refuses the journal as the system would.
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        FaultVfs::refuseNewJournal(true);
    }

    QVERIFY(makeChange(s, change));
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().change, failureChange(change));
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::FolderNotWritable);
    QCOMPARE(s.failures.first().engineCode, SQLITE_READONLY_DIRECTORY);
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(fileRows(s.testDb().other()), before);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));

    restore.dismiss();
    QVERIFY(QFile::setPermissions(folder, open));
    retryLands(s);
    switch (change) {
    case Change::Insert:
        checkLanded(s, 3, "Fornecedor = 'Gama'");
        break;
    case Change::Update:
        checkLanded(s, 2, "Fornecedor = 'Alfa' AND PesoPeca = 10");
        break;
    case Change::Delete:
        checkLanded(s, 1);
        break;
    }
    if (!QTest::currentTestFailed())
        ++g_faultCases;
}

// Another program holding an exclusive lock when the window opens: the
// load fails with the engine's message and the record set stays closed.
void TestFileFaults::lockedFileAtOpenRaisesTheEngineMessage()
{
    StoreUnderTest s;
    s.add(QStringLiteral("Alfa"), 1);
    s.close();
    s.testDb().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const QString message = messageOf([&] { s.reopen(); });
    QCOMPARE(message, QStringLiteral("database is locked"));
    QVERIFY(!s.rs->active());
    s.testDb().exec(QStringLiteral("COMMIT"));
    s.rs->open();
    QCOMPARE(s.rs->recordCount(), 1);
    ++g_faultCases;
}

void TestFileFaults::brokenFileAtStartupRaisesAndStaysUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("random bytes") << QStringLiteral("random");
    QTest::newRow("header only") << QStringLiteral("header");
    QTest::newRow("first page only") << QStringLiteral("page");
    QTest::newRow("cut in half") << QStringLiteral("half");
}

// A calc.db that is not a database, or a truncated one: start-up raises the
// engine's own message, the record set stays closed, and the file keeps
// every byte (nothing seeds over it, nothing repairs it).
void TestFileFaults::brokenFileAtStartupRaisesAndStaysUntouched()
{
    QFETCH(QString, kind);

    // A real database of several pages to cut from.
    QByteArray full;
    {
        StoreUnderTest s(false);
        for (int i = 0; i < 200; ++i)
            s.add(QStringLiteral("Fornecedor %1 %2").arg(i).arg(QString(60, QLatin1Char('x'))), i);
        s.close();
        s.testDb().closeOther();
        full = fileBytes(s.testDb().path());
    }
    QVERIFY(full.size() > 20 * 1024);

    QByteArray content;
    if (kind == QLatin1String("text")) {
        content = "Isto não é um banco de dados.\n";
    } else if (kind == QLatin1String("random")) {
        for (int i = 0; i < 4096; ++i)
            content += char((i * 7919 + 13) % 251);
    } else if (kind == QLatin1String("header")) {
        content = full.left(100);
    } else if (kind == QLatin1String("page")) {
        content = full.left(1024);
    } else if (kind == QLatin1String("half")) {
        content = full.left(full.size() / 2);
    }

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/tavrelun/");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("calc.db");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }

    // The engine's own words, from a plain connection on a copy.
    QString expected;
    {
        const QString copy = dir.path() + QStringLiteral("/copy.db");
        QVERIFY(QFile::copy(path, copy));
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            rc = sqlite3_prepare_v2(db, "select * from calc", -1, &stmt, nullptr);
            while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                rc = SQLITE_OK;
            }
            sqlite3_finalize(stmt);
        }
        QVERIFY(rc != SQLITE_DONE && rc != SQLITE_OK);
        expected = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
    }

    SqliteConnection connection;
    RecordSet rs;
    const QString message = messageOf([&] { runStoreStartup(connection, rs, folder); });
    QCOMPARE(message, expected);
    QVERIFY(!rs.active());
    connection.disconnect();
    QCOMPARE(fileBytes(path), content);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("calc.db")});
    ++g_faultCases;
}

QTEST_GUILESS_MAIN(TestFileFaults)
#include "tst_filefaults.moc"
