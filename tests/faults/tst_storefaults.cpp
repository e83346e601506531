// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the disk while the record set writes through: a full disk, a
// failing write or sync, a refused lock, a read-only file. Nothing written is
// lost or corrupted; what did not land is reported, stays pending and lands
// once when the fault is gone.

#include "tests/faults/StoreFaultsTest.h"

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
    QVERIFY(makeChange(s, change));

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
    s.add(QStringLiteral("Gama"), 3); // insert
    QVERIFY(s.go(QStringLiteral("Alfa")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 11); // update
    s.rs->post();
    QVERIFY(s.go(QStringLiteral("Beta")));
    s.rs->deleteRecord(); // delete
    QVERIFY(s.go(QStringLiteral("Gama")));
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 33); // folded into Gama's insert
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

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
