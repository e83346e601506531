// SPDX-License-Identifier: GPL-3.0-or-later
// The calc table on the shop's server: what an empty database gets, what
// is refused, values that come back as themselves and still find their
// row, and the faults of a shared server: a row held by another computer,
// a connection the server ended, a server that cannot be reached.

#include "format/FormatSettings.h"
#include "store/ChangeWatcher.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgStorage.h"
#include "store/pg/SendRecords.h"
#include "tests/support/CutProxy.h"
#include "tests/support/MessageOf.h"
#include "tests/support/PgTestSettings.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/WriteThrough.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(WriteFailure::Reason)

namespace {

// What connecting says, or "" when it connects.
QString connectMessage(const PgSettings &s)
{
    PgConnection c;
    c.setSettings(s);
    return messageOf([&] { c.connect(); });
}

// A record set on the fixture's database through a proxy listening on
// `port`, wired as the cost window wires it.
struct ProxiedRecordSet {
    PgConnection connection;
    PgStorage storage{&connection};
    RecordSet rs;
    QList<WriteFailure> failures;

    ProxiedRecordSet(const QString &dbname, quint16 port)
    {
        PgSettings settings = settingsFor(dbname);
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = QString::number(port);
        connection.setSettings(settings);
        connection.connect();
        rs.setStorage(&storage);
        writeThrough(rs, &failures);
        rs.open();
    }
};

} // namespace

class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        // No password file of the machine's may answer for the tests.
        qputenv("PGPASSFILE", "/nonexistent");
    }

    void emptyDatabaseGetsCalcAndIdsFromThree();
    void unfamiliarCalcIsRefusedUnchanged_data();
    void unfamiliarCalcIsRefusedUnchanged();
    void writtenValuesReadBackAndFindTheirRow_data();
    void writtenValuesReadBackAndFindTheirRow();
    void foreignValuesAreToldApart_data();
    void foreignValuesAreToldApart();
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
    void sendingThisComputersRecordsKeepsTheirIds();
    void sendingRefusesAServerWithRecords();
    void connectFailuresSayWhy_data();
    void connectFailuresSayWhy();
};

void TestServerStore::emptyDatabaseGetsCalcAndIdsFromThree()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    QCOMPARE(s.scalar(QStringLiteral("SELECT value FROM calc_meta WHERE key = 'schema_version'")).toString(),
             QStringLiteral("1"));
    QCOMPARE(s.scalar(QStringLiteral("SELECT string_agg(format_type(atttypid, NULL), ',' ORDER BY attnum) "
                                     "FROM pg_attribute WHERE attrelid = 'calc'::regclass AND attnum > 0"))
                 .toString(),
             QStringLiteral("integer,text,text,date") + QStringLiteral(",double precision").repeated(15));

    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Primeiro"));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.rs->asInteger(), 3);
    s.rs->deleteRecord();
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Segundo"));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    // Never reused, also after a reconnect.
    QCOMPARE(s.rs->asInteger(), 4);
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    QCOMPARE(s.rs->asInteger(), 4);
}

void TestServerStore::unfamiliarCalcIsRefusedUnchanged_data()
{
    QTest::addColumn<QString>("change");    // made to our calc by someone else
    QTest::addColumn<QString>("reason");    // part of the message

    QTest::newRow("a column missing") << QStringLiteral("ALTER TABLE calc DROP COLUMN VendaRodio")
                                      << QStringLiteral("18 colunas");
    QTest::newRow("a column more") << QStringLiteral("ALTER TABLE calc ADD COLUMN extra text")
                                   << QStringLiteral("20 colunas");
    QTest::newRow("a number as text") << QStringLiteral("ALTER TABLE calc ALTER COLUMN PesoPeca TYPE text")
                                      << QStringLiteral("PesoPeca é text, e não double precision");
    QTest::newRow("a date as text") << QStringLiteral("ALTER TABLE calc ALTER COLUMN DataCad TYPE text")
                                    << QStringLiteral("DataCad é text, e não date");
    QTest::newRow("Id not generated") << QStringLiteral("ALTER TABLE calc ALTER COLUMN Id DROP IDENTITY")
                                      << QStringLiteral("Id não é gerado");
    QTest::newRow("a column renamed") << QStringLiteral("ALTER TABLE calc RENAME COLUMN MaoObra TO maoobra")
                                      << QStringLiteral("coluna maoobra desconhecida");
}

void TestServerStore::unfamiliarCalcIsRefusedUnchanged()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.exec(QStringLiteral("DROP TABLE calc_meta; DROP TABLE calc_changes"));
    s.exec(change);
    s.exec(QStringLiteral("INSERT INTO calc (Id, Fornecedor) VALUES (7, 'dela')"));
    const QString before = s.tableText();

    const QString message = connectMessage(settingsFor(s.dbname()));
    QVERIFY2(message.startsWith(QStringLiteral("A tabela calc deste banco de dados não é do Programa de Custos")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Nada foi alterado.")), qPrintable(message));
    QCOMPARE(s.tableText(), before);
    QVERIFY(s.scalar(QStringLiteral("SELECT to_regclass('calc_meta')")).isNull());
}

void TestServerStore::writtenValuesReadBackAndFindTheirRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    const double third = 1.0 / 3.0;
    struct Case {
        const char *name;
        double number;
        const char *text;
    } cases[] = {
        {"a third", third, "D'Ouro"},
        {"0.1 + 0.2", 0.1 + 0.2, "Referência ção"},
        {"1E-5", 1e-5, "  blanks kept  "},
        {"1E15", 1e15, "\xF0\x9F\x92\x8D anel"},
        {"2.5E20", 2.5e20, "'; DROP TABLE calc; --"},
        {"17 digits", 123456789.12345678, "$1 ? :a"},
        {"negative", -2.5, ""},
        {"largest", std::numeric_limits<double>::max(), "x"},
        {"smallest", std::numeric_limits<double>::denorm_min(), "y"},
        {"minus zero", -0.0, "z"},
    };
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", b == Backend::Sqlite ? "calc.db" : "server", c.name)
                << b << c.number << QString::fromUtf8(c.text);
        }
    }
}

// Every number field, the date and both texts written by the program read
// back as their 15-digit selves, and the row condition made from what was
// read finds the row: an edit and then a delete land at once.
void TestServerStore::writtenValuesReadBackAndFindTheirRow()
{
    QFETCH(Backend, backend);
    QFETCH(double, number);
    QFETCH(QString, text);
    if (backend == Backend::Postgres)
        SKIP_WITHOUT_SERVER();

    StoreFixture s(backend);
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, text);
    s.rs->setString(Field::Referencia, text + text);
    s.rs->setDate(QDate(2013, 3, 5));
    for (int i = 4; i < FieldCount; ++i)
        s.rs->setFloat(fieldAt(i), number * i);
    s.rs->post();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));

    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    QCOMPARE(s.rs->asString(Field::Fornecedor), text);
    QCOMPARE(s.rs->asString(Field::Referencia), text + text);
    QCOMPARE(s.rs->asDate(), QDate(2013, 3, 5));
    for (int i = 4; i < FieldCount; ++i) {
        const double want = ValueCodec::round15(number * i);
        QVERIFY2(std::isinf(number * i) ? true : s.rs->asFloat(fieldAt(i)) == want,
                 qPrintable(QStringLiteral("%1: %2 != %3").arg(fieldName(fieldAt(i))).arg(s.rs->asFloat(fieldAt(i)), 0, 'g', 17)
                                .arg(want, 0, 'g', 17)));
    }

    s.rs->edit();
    s.rs->setString(Field::Referencia, QStringLiteral("editada"));
    s.rs->post();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    s.rs->deleteRecord();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    QCOMPARE(s.rowCount(), 0);
}

void TestServerStore::foreignValuesAreToldApart_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<WriteFailure::Reason>("reason");

    QTest::newRow("17 digits stored by another program")
        << QStringLiteral("UPDATE calc SET PesoPeca = 22.400000000000002") << WriteFailure::Reason::ForeignValues;
    QTest::newRow("a date before Christ") << QStringLiteral("UPDATE calc SET DataCad = '2013-03-05 BC'")
                                          << WriteFailure::Reason::ForeignValues;
    QTest::newRow("a truly other value") << QStringLiteral("UPDATE calc SET PesoPeca = 30")
                                         << WriteFailure::Reason::RowChanged;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM calc") << WriteFailure::Reason::RowChanged;
}

void TestServerStore::foreignValuesAreToldApart()
{
    QFETCH(QString, change);
    QFETCH(WriteFailure::Reason, reason);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor, DataCad, PesoPeca"), QStringLiteral("'A', '2013-03-05', 22.4"));
    s.reopen();
    s.exec(change);
    s.rs->edit();
    s.rs->setFloat(Field::MargemLucro, 3);
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, reason);
    QCOMPARE(s.rs->pendingCount(), 1);
}

// Two record sets on two connections: what one saves, the other's stale
// edit cannot overwrite; reopening shows it.
void TestServerStore::twoComputersOneTable()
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
void TestServerStore::rowHeldByAnotherComputerStaysPending()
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

void TestServerStore::terminatedConnectionStaysPendingThenLandsOnce_data()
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
void TestServerStore::terminatedConnectionStaysPendingThenLandsOnce()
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
    QCOMPARE(s.rowCount(), change == WriteFailure::Change::Insert ? 2 : change == WriteFailure::Change::Delete ? 0 : 1);
    if (change != WriteFailure::Change::Delete)
        QCOMPARE(s.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'Nova'")).toInt(), 1);
}

// What another computer saves or deletes appears in an open record set
// without reopening; the current record, the sort order and a record being
// edited stay where they are.
void TestServerStore::otherComputersChangesAppearLive()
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
void TestServerStore::changesMissedWhileAwayAppearAfterReconnect()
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

    proxy.reset();   // away
    QTest::qWait(700);
    s.exec(QStringLiteral("UPDATE calc SET PesoPeca = 7.5 WHERE Fornecedor = 'Loja'"));
    s.exec(QStringLiteral("DELETE FROM calc WHERE Fornecedor = 'Vai sair'"));
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Nova'"));
    QTest::qWait(700);
    QCOMPARE(rs.recordCount(), 2);

    proxy = std::make_unique<CutProxy>(serverPort, port);   // back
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

void TestServerStore::lostReplyAfterCommitLandsOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("beforeRetry");   // what the user does before it is sent again
    QTest::addColumn<int>("rows");              // rows in the end
    QTest::addColumn<QString>("supplier");      // the supplier of the record in the end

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
void TestServerStore::lostReplyAfterCommitLandsOnce()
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

void TestServerStore::lostInsertTakenInMeanwhileIsShownOnce_data()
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
void TestServerStore::lostInsertTakenInMeanwhileIsShownOnce()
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
void TestServerStore::rowThatCannotBeReadNowStays()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    CutProxy proxy(quint16(PgTestServer::address(QString()).port.toUInt()));
    ProxiedRecordSet proxied(s.dbname(), proxy.port());
    RecordSet &rs = proxied.rs;
    PgStorage &storage = proxied.storage;

    s.exec(QStringLiteral("UPDATE calc SET PesoPeca = 7.5"));
    QTest::qWait(300);   // the notice has come through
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

// calc.db's records go to the empty server table as the program reads
// them, with their Ids; the next record on the server gets an Id calc.db
// never gave. calc.db keeps everything.
void TestServerStore::sendingThisComputersRecordsKeepsTheirIds()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture local(Backend::Sqlite);
    local.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, PesoPeca, VendaOuro"),
                    QStringLiteral("'D''Ouro', 'Referência', '2013-03-05', 22.4, 0.333333333333333"));
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("''"));
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Excluído'"));
    local.exec(QStringLiteral("DELETE FROM calc WHERE Id = 5"));
    local.exec(QStringLiteral("INSERT INTO calc DEFAULT VALUES"));   // Id 6, every field null
    local.reopen();

    StoreFixture server(Backend::Postgres);
    PgConnection connection;
    connection.setSettings(settingsFor(server.dbname()));
    int lastDone = 0, lastTotal = 0;
    QCOMPARE(sendLocalRecords(local.sqlitePath(), connection,
                              [&](int done, int total) {
                                  lastDone = done;
                                  lastTotal = total;
                                  return true;
                              }),
             QString());
    QCOMPARE(lastDone, 3);
    QCOMPARE(lastTotal, 3);
    QCOMPARE(local.rowCount(), 3);

    server.reopen();
    QCOMPARE(server.rs->recordCount(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(server.rs->recordAt(i) == local.rs->recordAt(i), qPrintable(QString::number(i)));
    server.rs->last();
    server.rs->insert();
    server.rs->setString(Field::Fornecedor, QStringLiteral("Primeiro no servidor"));
    server.rs->post();
    QVERIFY(server.failures.isEmpty());
    QCOMPARE(server.rs->asInteger(), 7);
}

void TestServerStore::sendingRefusesAServerWithRecords()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture local(Backend::Sqlite);
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Daqui'"));
    StoreFixture server(Backend::Postgres);
    server.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Já estava'"));
    const QString before = server.tableText();
    PgConnection connection;
    connection.setSettings(settingsFor(server.dbname()));
    const QString why = sendLocalRecords(local.sqlitePath(), connection);
    QVERIFY2(why.contains(QStringLiteral("já tem 1 registros")), qPrintable(why));
    QVERIFY(why.contains(QStringLiteral("nada foi enviado")));
    QCOMPARE(server.tableText(), before);
    QCOMPARE(local.rowCount(), 1);
}

void TestServerStore::connectFailuresSayWhy_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("language");   // of the program's environment
    struct Case {
        const char *name, *what, *reason;
    } cases[] = {
        {"nothing listens", "port", "o servidor não foi encontrado"},
        {"no such socket folder", "socket", "o servidor não foi encontrado"},
        {"wrong password", "password", "a senha está errada"},
        {"no password", "nopassword", "a senha está errada ou não foi informada"},
        {"no such database", "dbname", "o banco de dados “nao_existe” não existe no servidor"},
        {"certificate not the server's", "certificate", "o certificado do servidor não é confiável"},
        {"certificate file missing", "nocertificate", "o certificado do servidor não é confiável"},
    };
    // Brazilian Portuguese is the shop's; German because Debian's libpq has
    // its own German words, so they are seen to play no part either.
    for (const char *language : {"C", "pt_BR", "de"}) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", c.name, language)
                << QString::fromLatin1(c.what) << QString::fromUtf8(c.reason) << QString::fromLatin1(language);
    }
}

// Each refusal is told apart whatever language libpq, the system and the
// server speak.
void TestServerStore::connectFailuresSayWhy()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QFETCH(QString, language);
    SKIP_WITHOUT_SERVER();

    const QByteArray oldLocale = setlocale(LC_ALL, nullptr);
    const QByteArray oldLcAll = qgetenv("LC_ALL"), oldLanguage = qgetenv("LANGUAGE");
    const auto restore = qScopeGuard([&] {
        qputenv("LC_ALL", oldLcAll);
        qputenv("LANGUAGE", oldLanguage);
        setlocale(LC_ALL, oldLocale.constData());
    });
    if (language == QLatin1String("pt_BR")) {
        qputenv("LC_ALL", "pt_BR.UTF-8");
        qputenv("LANGUAGE", "pt_BR");
        if (!setlocale(LC_ALL, ""))
            QSKIP("the pt_BR.UTF-8 locale is not generated here (scripts/install-deps.sh does it)");
    } else if (language == QLatin1String("de")) {
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANGUAGE", "de");
        QVERIFY(setlocale(LC_ALL, ""));
    } else {
        qputenv("LC_ALL", "C");
        qunsetenv("LANGUAGE");
        QVERIFY(setlocale(LC_ALL, ""));
    }
    // The system's words really are translated now.
    const QString refused = QString::fromLocal8Bit(strerror(ECONNREFUSED));
    QCOMPARE(refused == QLatin1String("Connection refused"), language == QLatin1String("C"));

    PgSettings settings = settingsFor(QStringLiteral("postgres"));
    settings.host = QStringLiteral("127.0.0.1");
    if (what == QLatin1String("port")) {
        settings.port = QStringLiteral("1");
    } else if (what == QLatin1String("socket")) {
        settings.host = QDir::temp().filePath(QStringLiteral("nao-existe-%1").arg(QCoreApplication::applicationPid()));
    } else if (what == QLatin1String("password")) {
        settings.user = QStringLiteral("pc_secret");
        settings.password = QStringLiteral("errada");
    } else if (what == QLatin1String("nopassword")) {
        settings.user = QStringLiteral("pc_secret");
    } else if (what == QLatin1String("dbname")) {
        settings.dbname = QStringLiteral("nao_existe");
    } else {
        if (qEnvironmentVariableIsEmpty("PC_TEST_PG_CERT"))
            QSKIP("the test server runs without TLS (no openssl)");
        settings.sslmode = QStringLiteral("verify-full");
        // The system's authorities never signed the test server's own
        // certificate.
        settings.sslrootcert = what == QLatin1String("certificate")
            ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt")
            : QDir::temp().filePath(QStringLiteral("nao-existe.crt"));
        if (what == QLatin1String("certificate") && !QFile::exists(settings.sslrootcert))
            QSKIP("no system certificate bundle here");
    }
    const QString message = connectMessage(settings);
    QVERIFY2(message.startsWith(QStringLiteral("Não foi possível conectar ao servidor ")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The server's code and the source line it came from are for telling
    // failures apart, not for the user.
    static const QRegularExpression extras(QStringLiteral(":  [0-9A-Z]{5}: |\\w+\\.c:\\d+"));
    QVERIFY2(!message.contains(extras), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
