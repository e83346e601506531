// SPDX-License-Identifier: GPL-3.0-or-later
// The record set against a failing disk, locks of other programs, rows and
// tables changed behind its back, and broken files at start-up.

#include "format/FormatSettings.h"
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "tests/faults/FaultFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/MessageOf.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

enum class Fault {
    DiskFull,          // every write fails with SQLITE_FULL
    WriteError,        // every write fails with SQLITE_IOERR_WRITE
    DiskFullInDbFile,  // the journal is written, the database file is full
    SyncError,         // the first sync (the journal's) fails
    SyncErrorInDbFile, // journal synced, pages written, the database file's sync fails
    LockRefused,       // the VFS refuses the RESERVED lock
    OtherReserved,     // another program is in BEGIN IMMEDIATE
    OtherExclusive,    // another program is in BEGIN EXCLUSIVE
    OtherReading,      // another program is in the middle of a SELECT
};

enum class Change { Insert, Update, Delete };

QString changeName(Change c)
{
    switch (c) {
    case Change::Insert:
        return QStringLiteral("insert");
    case Change::Update:
        return QStringLiteral("update");
    case Change::Delete:
        return QStringLiteral("delete");
    }
    return QString();
}

WriteFailure::Change failureChange(Change c)
{
    switch (c) {
    case Change::Insert:
        return WriteFailure::Change::Insert;
    case Change::Update:
        return WriteFailure::Change::Update;
    case Change::Delete:
        return WriteFailure::Change::Delete;
    }
    return WriteFailure::Change::Update;
}

// Tally for the closing summary.
int g_faultCases = 0;

// The fault gone, the next write-through lands everything pending: no
// failure, nothing left over.
void retryLands(StoreUnderTest &s)
{
    FaultVfs::clear();
    s.failures.clear();
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    QCOMPARE(s.rs->pendingCount(), 0);
}

// What landed: `rows` rows, exactly one of them matching `where` (when
// given), in a sound file.
void checkLanded(StoreUnderTest &s, int rows, const char *where = nullptr)
{
    QCOMPARE(s.testDb().rowCount(), rows);
    if (where) {
        const QString sql = QStringLiteral("SELECT count(*) FROM calc WHERE %1").arg(QLatin1String(where));
        QCOMPARE(s.testDb().scalar(sql).toInt(), 1);
    }
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(WriteFailure::Reason)

class TestStoreFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }
    void cleanupTestCase();
    void cleanup() { FaultVfs::clear(); }

    void failedWriteStaysPendingAndLandsOnce_data();
    void failedWriteStaysPendingAndLandsOnce();
    void faultPassingThePoolOfPendingChanges();
    void readOnlyFileIsReportedAndLeftUntouched();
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

void TestStoreFaults::cleanupTestCase()
{
    const FaultVfs::Counters c = FaultVfs::injected();
    qInfo("fault cases survived: %d; faults injected by the VFS: %d writes, %d syncs, %d locks",
          g_faultCases, c.writes, c.syncs, c.locks);
}

void TestStoreFaults::failedWriteStaysPendingAndLandsOnce_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Change>("change");
    QTest::addColumn<WriteFailure::Reason>("reason");

    const struct {
        const char *name;
        Fault fault;
        WriteFailure::Reason reason;
    } faults[] = {
        {"disk full", Fault::DiskFull, WriteFailure::Reason::DiskFull},
        {"write error", Fault::WriteError, WriteFailure::Reason::IoError},
        {"disk full at the database file", Fault::DiskFullInDbFile, WriteFailure::Reason::DiskFull},
        {"sync error", Fault::SyncError, WriteFailure::Reason::IoError},
        {"sync error at the database file", Fault::SyncErrorInDbFile, WriteFailure::Reason::IoError},
        {"lock refused", Fault::LockRefused, WriteFailure::Reason::Locked},
        {"RESERVED lock elsewhere", Fault::OtherReserved, WriteFailure::Reason::Locked},
        {"EXCLUSIVE lock elsewhere", Fault::OtherExclusive, WriteFailure::Reason::Locked},
        {"reader elsewhere", Fault::OtherReading, WriteFailure::Reason::Locked},
    };
    for (const auto &f : faults) {
        for (Change c : {Change::Insert, Change::Update, Change::Delete}) {
            QTest::addRow("%s, %s", f.name, qPrintable(changeName(c))) << f.fault << c << f.reason;
        }
    }
}

// The four promises for one fault: the failure is reported, the change is
// still pending in memory, the file is intact and unchanged, and once the
// fault is gone the next save lands the change exactly once.
void TestStoreFaults::failedWriteStaysPendingAndLandsOnce()
{
    QFETCH(Fault, fault);
    QFETCH(Change, change);
    QFETCH(WriteFailure::Reason, reason);

    StoreUnderTest s;
    s.add(QStringLiteral("Alfa"), 1);
    s.add(QStringLiteral("Beta"), 2);
    QVERIFY(s.failures.isEmpty());
    const QStringList before = fileRows(s.testDb().other());
    QCOMPARE(before.size(), 3);

    const int injectedBefore = FaultVfs::injected().total();
    sqlite3_stmt *reader = nullptr;
    switch (fault) {
    case Fault::DiskFull:
        FaultVfs::failWrites(SQLITE_FULL);
        break;
    case Fault::WriteError:
        FaultVfs::failWrites(SQLITE_IOERR_WRITE);
        break;
    case Fault::DiskFullInDbFile:
        FaultVfs::failWrites(SQLITE_FULL, FaultVfs::MainDb);
        break;
    case Fault::SyncError:
        FaultVfs::failSync();
        break;
    case Fault::SyncErrorInDbFile:
        FaultVfs::failSync(FaultVfs::MainDb);
        break;
    case Fault::LockRefused:
        FaultVfs::failLock(SQLITE_LOCK_RESERVED);
        break;
    case Fault::OtherReserved:
        s.testDb().exec(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case Fault::OtherExclusive:
        s.testDb().exec(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    case Fault::OtherReading:
        QCOMPARE(sqlite3_prepare_v2(s.testDb().other(), "SELECT * FROM calc", -1, &reader, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(reader), SQLITE_ROW);
        break;
    }

    const int rowsBefore = s.rs->recordCount();
    switch (change) {
    case Change::Insert:
        s.add(QStringLiteral("Gama"), 3);
        break;
    case Change::Update:
        QVERIFY(s.go(QStringLiteral("Alfa")));
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 10);
        s.rs->post();
        break;
    case Change::Delete:
        QVERIFY(s.go(QStringLiteral("Alfa")));
        s.rs->deleteRecord();
        break;
    }

    // 1. Reported, with the right reason.
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, reason);
    QCOMPARE(s.failures.first().change, failureChange(change));
    QVERIFY(!s.failures.first().engineMessage.isEmpty());
    if (FaultVfs::faultActive())
        QVERIFY(FaultVfs::injected().total() > injectedBefore);

    // 2. Still pending, and memory shows what the user did.
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(s.rs->state(), DataSetState::Browse);
    switch (change) {
    case Change::Insert:
        QCOMPARE(s.rs->recordCount(), rowsBefore + 1);
        QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Gama"));
        QCOMPARE(s.rs->asFloat(Field::PesoPeca), 3.0);
        QVERIFY(s.rs->isNull(Field::Id));
        break;
    case Change::Update:
        QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Alfa"));
        QCOMPARE(s.rs->asFloat(Field::PesoPeca), 10.0);
        break;
    case Change::Delete:
        QCOMPARE(s.rs->recordCount(), rowsBefore - 1);
        QVERIFY(!s.go(QStringLiteral("Alfa")));
        break;
    }

    // 3. The file is sound and holds exactly what it held before.
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    QCOMPARE(fileRows(s.testDb().other()), before);

    // A second failing write-through reports the change again, still once.
    s.failures.clear();
    QCOMPARE(s.rs->applyUpdates(-1), 1);
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.rs->pendingCount(), 1);

    // 4. The fault goes; the next save lands the change, exactly once.
    FaultVfs::clear();
    if (reader) {
        sqlite3_finalize(reader);
        reader = nullptr;
    }
    if (fault == Fault::OtherReserved || fault == Fault::OtherExclusive)
        s.testDb().exec(QStringLiteral("COMMIT"));
    s.failures.clear();
    QVERIFY(s.go(QStringLiteral("Beta")));
    s.rs->edit();
    s.rs->setString(Field::Referencia, QStringLiteral("next"));
    s.rs->post();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    QCOMPARE(s.rs->pendingCount(), 0);

    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    auto count = [&](const char *where) {
        return s.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE %1").arg(QLatin1String(where))).toInt();
    };
    QCOMPARE(count("Fornecedor = 'Beta' AND Referencia = 'next'"), 1);
    switch (change) {
    case Change::Insert:
        QCOMPARE(s.testDb().rowCount(), 3);
        QCOMPARE(count("Fornecedor = 'Gama' AND PesoPeca = 3"), 1);
        // One insert, one Id used.
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'calc'")).toInt(), 5);
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT Id FROM calc WHERE Fornecedor = 'Gama'")).toInt(), 5);
        break;
    case Change::Update:
        QCOMPARE(s.testDb().rowCount(), 2);
        QCOMPARE(count("Fornecedor = 'Alfa' AND PesoPeca = 10"), 1);
        break;
    case Change::Delete:
        QCOMPARE(s.testDb().rowCount(), 1);
        QCOMPARE(count("Fornecedor = 'Alfa'"), 0);
        break;
    }
    // Nothing more goes out: the change is sent once.
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    const QStringList landed = fileRows(s.testDb().other());

    // What the window showed is what the next opening loads.
    const int shown = s.rs->recordCount();
    s.reopen();
    QCOMPARE(s.rs->recordCount(), shown);
    QCOMPARE(fileRows(s.testDb().other()), landed);
    ++g_faultCases;
}

// Several changes pile up behind a fault; they land together, in the order
// they were made, once the fault is gone.
void TestStoreFaults::faultPassingThePoolOfPendingChanges()
{
    StoreUnderTest s;
    s.add(QStringLiteral("Alfa"), 1);
    s.add(QStringLiteral("Beta"), 2);
    const QStringList before = fileRows(s.testDb().other());

    FaultVfs::failWrites(SQLITE_FULL);
    s.add(QStringLiteral("Gama"), 3);           // insert
    QVERIFY(s.go(QStringLiteral("Alfa")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 11);        // update
    s.rs->post();
    QVERIFY(s.go(QStringLiteral("Beta")));
    s.rs->deleteRecord();                       // delete
    QVERIFY(s.go(QStringLiteral("Gama")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 33);        // folded into Gama's insert
    s.rs->post();
    QCOMPARE(s.rs->pendingCount(), 3);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    QCOMPARE(fileRows(s.testDb().other()), before);

    retryLands(s);
    QCOMPARE(s.testDb().rowCount(), 2);
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT group_concat(Fornecedor || '=' || PesoPeca, ';') FROM calc")).toString(),
             QStringLiteral("Alfa=11.0;Gama=33.0"));
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    ++g_faultCases;
}

// A write-protected file opens read-only: every save is reported, nothing
// reaches the file (not one byte), and once it may be written again the
// next save lands everything pending. Root (also Wine run by root) ignores
// permissions, so there the VFS opens the file the way a write-protected one opens.
void TestStoreFaults::readOnlyFileIsReportedAndLeftUntouched()
{
    StoreUnderTest s;
    s.add(QStringLiteral("Alfa"), 1);
    s.close();
    const QByteArray bytes = fileBytes(s.testDb().path());
    s.testDb().closeOther();
    QVERIFY(QFile::setPermissions(s.testDb().path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (QFile probe(s.testDb().path()); probe.open(QIODevice::ReadWrite))
        FaultVfs::openReadOnly(true);

    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    s.add(QStringLiteral("Beta"), 2);
    QVERIFY(s.go(QStringLiteral("Alfa")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 5);
    s.rs->post();

    QCOMPARE(s.failures.size(), 3); // the insert twice, the update once
    for (const WriteFailure &f : std::as_const(s.failures)) {
        QCOMPARE(f.reason, WriteFailure::Reason::FileReadOnly);
        QCOMPARE(f.engineCode & 0xff, SQLITE_READONLY);
    }
    QCOMPARE(s.rs->pendingCount(), 2);
    QCOMPARE(s.rs->asFloat(Field::PesoPeca), 5.0);
    QCOMPARE(fileBytes(s.testDb().path()), bytes);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    s.testDb().closeOther();

    // Once the file may be written again, the next write-through opens it
    // afresh and the pending changes land, each once.
    QVERIFY(QFile::setPermissions(s.testDb().path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    retryLands(s);
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT group_concat(Fornecedor || '=' || PesoPeca, ';') FROM calc")).toString(),
             QStringLiteral("Alfa=5.0;Beta=2.0"));

    s.reopen();
    s.add(QStringLiteral("Gama"), 3);
    QCOMPARE(s.rs->pendingCount(), 0);
    QCOMPARE(s.testDb().rowCount(), 3);
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
    ++g_faultCases;
}

void TestStoreFaults::rowChangedOrDeletedElsewhereIsReportedUntilRestored_data()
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

void TestStoreFaults::rowChangedOrDeletedElsewhereIsReportedUntilRestored()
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

void TestStoreFaults::tableDroppedWhileOpenIsReported_data()
{
    QTest::addColumn<Change>("change");
    for (Change c : {Change::Insert, Change::Update, Change::Delete})
        QTest::newRow(qPrintable(changeName(c))) << c;
}

void TestStoreFaults::tableDroppedWhileOpenIsReported()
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

void TestStoreFaults::tableLackingAColumnGivesTheEngineMessage_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("update") << Change::Update;
    QTest::newRow("delete") << Change::Delete;
}

// A calc table without one of the columns (another program rebuilt it): the
// row condition names the missing column, and the engine says so. It is not
// taken for a row changed by another program.
void TestStoreFaults::tableLackingAColumnGivesTheEngineMessage()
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

void TestStoreFaults::journalThatCannotBeCreatedIsAFolderNotWritable_data()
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
void TestStoreFaults::journalThatCannotBeCreatedIsAFolderNotWritable()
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

    switch (change) {
    case Change::Insert:
        s.add(QStringLiteral("Gama"), 3);
        break;
    case Change::Update:
        QVERIFY(s.go(QStringLiteral("Alfa")));
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 10);
        s.rs->post();
        break;
    case Change::Delete:
        QVERIFY(s.go(QStringLiteral("Alfa")));
        s.rs->deleteRecord();
        break;
    }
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
void TestStoreFaults::lockedFileAtOpenRaisesTheEngineMessage()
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

void TestStoreFaults::brokenFileAtStartupRaisesAndStaysUntouched_data()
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
void TestStoreFaults::brokenFileAtStartupRaisesAndStaysUntouched()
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

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
