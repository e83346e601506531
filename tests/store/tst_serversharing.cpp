// SPDX-License-Identifier: GPL-3.0-or-later
// The faults of a shared server: a row held by another computer, a connection
// the server ended, a reply lost after the commit, and other computers'
// changes heard of live or after a reconnect.

#include "tests/store/ServerStoreTest.h"

class TestServerSharing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        // No password file of the machine's may answer for the tests.
        qputenv("PGPASSFILE", "/nonexistent");
    }

    void twoComputersOneTable();
    void rowHeldByAnotherComputerStaysPending();
    void terminatedConnectionStaysPendingThenLandsOnce_data();
    void terminatedConnectionStaysPendingThenLandsOnce();
    void otherComputersChangesAppearLive();
    void changesMissedWhileAwayAppearAfterReconnect();
    void lostReplyAfterCommitLandsOnce_data();
    void lostReplyAfterCommitLandsOnce();
    void lostInsertTakenInMeanwhileIsShownOnce_data();
    void lostInsertTakenInMeanwhileIsShownOnce();
    void rowThatCannotBeReadNowStays();
};

// Two record sets on two connections: what one saves, the other's stale
// edit cannot overwrite; reopening shows it.
void TestServerSharing::twoComputersOneTable()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'Loja', 1.5"));
    s.reopen();
    std::unique_ptr<RecordSet> office = s.openAnother();
    QCOMPARE(office->recordCount(), 1);

    office->edit();
    office->setFloat(Field::PesoPeca, 2.5);
    office->post();
    QCOMPARE(office->pendingCount(), 0);

    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 9);
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowChanged);
    QCOMPARE(s.scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 2.5);

    // A new record on each computer: both land, with Ids of their own.
    office->insert();
    office->setString(Field::Fornecedor, QStringLiteral("Escritório"));
    office->post();
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Balcão"));
    s.rs->post();
    QCOMPARE(s.rowCount(), 3);
    QVERIFY(office->asInteger() != s.rs->asInteger());
}

// SELECT … FOR UPDATE on another computer: the save gives up after the
// lock timeout, stays pending with its reason, and lands once the other
// computer lets go.
void TestServerSharing::rowHeldByAnotherComputerStaysPending()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    s.reopen();
    s.exec(QStringLiteral("BEGIN"));
    s.exec(QStringLiteral("SELECT * FROM calc FOR UPDATE"));

    s.rs->edit();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Minha"));
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowInUse);
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Minha"));

    s.exec(QStringLiteral("COMMIT"));
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    QCOMPARE(s.scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("Minha"));
}

void TestServerSharing::terminatedConnectionStaysPendingThenLandsOnce_data()
{
    QTest::addColumn<WriteFailure::Change>("change");
    QTest::newRow("insert") << WriteFailure::Change::Insert;
    QTest::newRow("update") << WriteFailure::Change::Update;
    QTest::newRow("delete") << WriteFailure::Change::Delete;
}

// The server ends the connection (a restart, pg_terminate_backend): a
// change that meets the dead connection stays pending as "servidor
// indisponível"; the next write-through reconnects by itself, and the
// change lands once either way.
void TestServerSharing::terminatedConnectionStaysPendingThenLandsOnce()
{
    QFETCH(WriteFailure::Change, change);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    s.reopen();
    s.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    QTest::qWait(200);

    switch (change) {
    case WriteFailure::Change::Insert:
        s.rs->insert();
        s.rs->setString(Field::Fornecedor, QStringLiteral("Nova"));
        s.rs->post();
        break;
    case WriteFailure::Change::Update:
        s.rs->edit();
        s.rs->setString(Field::Fornecedor, QStringLiteral("Nova"));
        s.rs->post();
        break;
    case WriteFailure::Change::Delete:
        s.rs->deleteRecord();
        break;
    }
    // libpq may already have read the server's farewell and reconnected
    // before sending; otherwise the change met the dead connection.
    if (!s.failures.isEmpty()) {
        QCOMPARE(s.failures.size(), 1);
        QCOMPARE(s.failures.first().reason, WriteFailure::Reason::ServerUnreachable);
        QCOMPARE(s.rs->pendingCount(), 1);
    }
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    QCOMPARE(s.rs->pendingCount(), 0);
    QCOMPARE(s.rowCount(), change == WriteFailure::Change::Insert ? 2 : change == WriteFailure::Change::Delete ? 0
                                                                                                               : 1);
    if (change != WriteFailure::Change::Delete)
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'Nova'")).toInt(), 1);
}

// What another computer saves or deletes appears in an open record set
// without reopening; the current record, the sort order and a record being
// edited stay where they are.
void TestServerSharing::otherComputersChangesAppearLive()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    for (const char *name : {"Beta", "Delta", "Gama"})
        s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'%1'").arg(QLatin1String(name)));
    s.reopen();
    ChangeWatcher watcher(s.rs.get(), s.rs->storage());
    s.rs->setIndexFieldNames(QStringLiteral("Fornecedor"));
    s.rs->moveTo(1);
    QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Delta"));

    std::unique_ptr<RecordSet> other = s.openAnother();
    const auto supplierAt = [&](int i) { return s.rs->recordAt(i).text(Field::Fornecedor); };
    // A new record takes its place in the sort; the current one stays current.
    other->insert();
    other->setString(Field::Fornecedor, QStringLiteral("Alfa"));
    other->post();
    QTRY_COMPARE_WITH_TIMEOUT(s.rs->recordCount(), 4, 3000);
    QCOMPARE(supplierAt(0), QStringLiteral("Alfa"));
    QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Delta"));

    // A changed record moves to its new place.
    other->first();
    QVERIFY(other->locate(Field::Fornecedor, QStringLiteral("Gama")));
    other->edit();
    other->setString(Field::Fornecedor, QStringLiteral("Aaa"));
    other->post();
    QTRY_COMPARE_WITH_TIMEOUT(supplierAt(0), QStringLiteral("Aaa"), 3000);
    QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Delta"));

    // The record being edited here is left alone; its save then meets the
    // row condition instead of overwriting the other computer's work.
    s.rs->edit();
    s.rs->setString(Field::Referencia, QStringLiteral("minha"));
    QVERIFY(other->locate(Field::Fornecedor, QStringLiteral("Delta")));
    other->edit();
    other->setString(Field::Referencia, QStringLiteral("dela"));
    other->post();
    QTest::qWait(1200);
    QCOMPARE(s.rs->state(), DataSetState::Edit);
    QCOMPARE(s.rs->asString(Field::Referencia), QStringLiteral("minha"));
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowChanged);
    QCOMPARE(s.scalar(QStringLiteral("SELECT Referencia FROM calc WHERE Fornecedor = 'Delta'")).toString(),
             QStringLiteral("dela"));
    // Given up, the record shows what the other computer saved.
    QVERIFY(s.rs->discardPending(s.rs->pendingChanges().first().seq));
    QCOMPARE(s.rs->asString(Field::Referencia), QStringLiteral("dela"));

    // A deleted record leaves the list.
    QVERIFY(other->locate(Field::Fornecedor, QStringLiteral("Beta")));
    other->deleteRecord();
    QTRY_COMPARE_WITH_TIMEOUT(s.rs->recordCount(), 3, 3000);
    QCOMPARE(s.rs->asString(Field::Fornecedor), QStringLiteral("Delta"));
}

// The server was out of reach for a while and other computers worked on:
// their notices never came. Once the next save has connected again, the
// whole table is compared and their work appears.
void TestServerSharing::changesMissedWhileAwayAppearAfterReconnect()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Vai sair'"));
    const quint16 serverPort = quint16(PgTestServer::address(QString()).port.toUInt());
    auto proxy = std::make_unique<CutProxy>(serverPort);
    const quint16 port = proxy->port();
    ProxiedRecordSet proxied(s.dbname(), port);
    RecordSet &rs = proxied.rs;
    PgStorage &storage = proxied.storage;
    ChangeWatcher watcher(&rs, &storage);
    QCOMPARE(rs.recordCount(), 2);

    proxy.reset(); // away
    QTest::qWait(700);
    s.exec(QStringLiteral("UPDATE calc SET PesoPeca = 7.5 WHERE Fornecedor = 'Loja'"));
    s.exec(QStringLiteral("DELETE FROM calc WHERE Fornecedor = 'Vai sair'"));
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Nova'"));
    QTest::qWait(700);
    QCOMPARE(rs.recordCount(), 2);

    proxy = std::make_unique<CutProxy>(serverPort, port); // back
    rs.insert();
    rs.setString(Field::Fornecedor, QStringLiteral("Minha"));
    rs.post();
    QCOMPARE(rs.pendingCount(), 0);
    const auto suppliers = [&rs] {
        QStringList names;
        for (int i = 0; i < rs.recordCount(); ++i)
            names << rs.recordAt(i).text(Field::Fornecedor);
        names.sort();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(suppliers(),
                              (QStringList{QStringLiteral("Loja"), QStringLiteral("Minha"), QStringLiteral("Nova")}),
                              3000);
    QVERIFY(rs.locate(Field::Fornecedor, QStringLiteral("Loja")));
    QCOMPARE(rs.asFloat(Field::PesoPeca), 7.5);
}

void TestServerSharing::lostReplyAfterCommitLandsOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("beforeRetry"); // what the user does before it is sent again
    QTest::addColumn<int>("rows");            // rows in the end
    QTest::addColumn<QString>("supplier");    // the supplier of the record in the end

    QTest::newRow("insert") << QStringLiteral("insert") << QString() << 2 << QStringLiteral("Nova");
    QTest::newRow("update") << QStringLiteral("update") << QString() << 1 << QStringLiteral("Nova");
    QTest::newRow("delete") << QStringLiteral("delete") << QString() << 0 << QString();
    QTest::newRow("insert, then edited") << QStringLiteral("insert") << QStringLiteral("edit") << 2
                                         << QStringLiteral("Editada");
    QTest::newRow("update, then edited") << QStringLiteral("update") << QStringLiteral("edit") << 1
                                         << QStringLiteral("Editada");
    QTest::newRow("insert, then deleted") << QStringLiteral("insert") << QStringLiteral("delete") << 1 << QString();
    QTest::newRow("update, then deleted") << QStringLiteral("update") << QStringLiteral("delete") << 0 << QString();
}

// The server commits, and the connection breaks before its answer arrives.
// The change stays pending as "servidor indisponível"; the retry asks the
// server whether that attempt landed (its id was recorded with it) and
// never sends it twice, even when the record changed again meanwhile.
void TestServerSharing::lostReplyAfterCommitLandsOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, beforeRetry);
    QFETCH(int, rows);
    QFETCH(QString, supplier);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    CutProxy proxy(quint16(PgTestServer::address(QString()).port.toUInt()));
    ProxiedRecordSet proxied(s.dbname(), proxy.port());
    RecordSet &rs = proxied.rs;
    QList<WriteFailure> &failures = proxied.failures;

    proxy.cutNextReply();
    if (change == QLatin1String("insert")) {
        rs.insert();
        rs.setString(Field::Fornecedor, QStringLiteral("Nova"));
        rs.post();
    } else if (change == QLatin1String("update")) {
        rs.edit();
        rs.setString(Field::Fornecedor, QStringLiteral("Nova"));
        rs.post();
    } else {
        rs.deleteRecord();
    }
    QVERIFY(proxy.cutDone());
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().reason, WriteFailure::Reason::ServerUnreachable);
    QCOMPARE(rs.pendingCount(), 1);
    // It did land.
    QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM calc_changes")).toInt(), 1);

    failures.clear();
    if (beforeRetry == QLatin1String("edit")) {
        rs.edit();
        rs.setString(Field::Fornecedor, QStringLiteral("Editada"));
        rs.post();
    } else if (beforeRetry == QLatin1String("delete")) {
        rs.deleteRecord();
    } else {
        QCOMPARE(rs.applyUpdates(-1), 0);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0).engineMessage));
    QCOMPARE(rs.pendingCount(), 0);
    QCOMPARE(s.rowCount(), rows);
    if (!supplier.isEmpty()) {
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = '%1'").arg(supplier)).toInt(), 1);
        QCOMPARE(rs.asString(Field::Fornecedor), supplier);
        // The record knows its row: one more edit lands.
        rs.edit();
        rs.setFloat(Field::PesoPeca, 1.5);
        rs.post();
        QVERIFY(failures.isEmpty());
        QCOMPARE(s.scalar(QStringLiteral("SELECT PesoPeca FROM calc WHERE Fornecedor = '%1'").arg(supplier)).toDouble(),
                 1.5);
    }
}

void TestServerSharing::lostInsertTakenInMeanwhileIsShownOnce_data()
{
    QTest::addColumn<bool>("thenDeleted");
    QTest::newRow("sent again") << false;
    QTest::newRow("deleted") << true;
}

// A new record's reply is lost after the commit, and before it is sent
// again a notice makes the record set reconnect and compare the whole
// table, which takes the row in as another computer's. Once the attempt is
// known to have landed, the record is shown once, and a deletion leaves
// nothing behind.
void TestServerSharing::lostInsertTakenInMeanwhileIsShownOnce()
{
    QFETCH(bool, thenDeleted);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    CutProxy proxy(quint16(PgTestServer::address(QString()).port.toUInt()));
    ProxiedRecordSet proxied(s.dbname(), proxy.port());
    RecordSet &rs = proxied.rs;
    PgStorage &storage = proxied.storage;

    proxy.cutNextReply();
    rs.insert();
    rs.setString(Field::Fornecedor, QStringLiteral("Nova"));
    rs.post();
    QVERIFY(proxy.cutDone());
    QCOMPARE(rs.pendingCount(), 1);
    ChangeWatcher watcher(&rs, &storage);
    watcher.poll();

    if (thenDeleted)
        rs.deleteRecord();
    else
        QCOMPARE(rs.applyUpdates(-1), 0);
    QCOMPARE(rs.pendingCount(), 0);
    QCOMPARE(s.rowCount(), thenDeleted ? 1 : 2);
    QCOMPARE(rs.recordCount(), s.rowCount());
    QStringList shown;
    for (int i = 0; i < rs.recordCount(); ++i)
        shown << QString::number(rs.recordAt(i).id());
    shown.sort();
    QCOMPARE(shown.join(QLatin1Char(',')),
             s.scalar(QStringLiteral("SELECT string_agg(Id::text, ',' ORDER BY Id::text) FROM calc")).toString());
    if (!thenDeleted)
        QCOMPARE(rs.asString(Field::Fornecedor), QStringLiteral("Nova"));
}

// Another computer's change is heard of, and the connection breaks while
// its row is read: that row is not taken for deleted. It stays, and shows
// the change once the record set has connected again.
void TestServerSharing::rowThatCannotBeReadNowStays()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    CutProxy proxy(quint16(PgTestServer::address(QString()).port.toUInt()));
    ProxiedRecordSet proxied(s.dbname(), proxy.port());
    RecordSet &rs = proxied.rs;
    PgStorage &storage = proxied.storage;

    s.exec(QStringLiteral("UPDATE calc SET PesoPeca = 7.5"));
    QTest::qWait(300); // the notice has come through
    const QList<qint32> ids = storage.takeChangedIds();
    QCOMPARE(ids.size(), 1);
    proxy.cutNextReply();
    rs.refreshRows(ids);
    QVERIFY(proxy.cutDone());
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.asString(Field::Fornecedor), QStringLiteral("Loja"));

    ChangeWatcher watcher(&rs, &storage);
    watcher.poll();
    QTRY_COMPARE_WITH_TIMEOUT(rs.asFloat(Field::PesoPeca), 7.5, 3000);
    QCOMPARE(rs.recordCount(), 1);
}

QTEST_GUILESS_MAIN(TestServerSharing)
#include "tst_serversharing.moc"
