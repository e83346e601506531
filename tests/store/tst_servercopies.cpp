// SPDX-License-Identifier: GPL-3.0-or-later
// Copies in server mode: the server's records kept as a calc.db that the
// copies' folder lists like any other, and a copy put back on the server
// in one transaction, which the other computers see at once.

#include "format/FormatSettings.h"
#include "store/BackupRestore.h"
#include "store/ChangeWatcher.h"
#include "store/DailyBackup.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "store/pg/ServerCopies.h"
#include "store/sqlite/SqliteStorage.h"
#include "tests/support/MessageOf.h"
#include "tests/support/PgTestSettings.h"
#include "tests/support/StoreFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <vector>

namespace {

// A calc.db's records as the program reads them, and its sequence.
std::vector<CostRecord> recordsOf(const QString &path, qint64 *sequence = nullptr)
{
    std::vector<CostRecord> records;
    SqliteConnection c;
    c.setDatabase(path);
    c.connect();
    SqliteStorage storage(&c);
    storage.loadAll([&records]() -> CostRecord & {
        records.emplace_back();
        return records.back();
    });
    if (sequence)
        *sequence = storage.highestIdEverUsed();
    return records;
}

std::vector<CostRecord> recordsOf(RecordSet &rs)
{
    std::vector<CostRecord> records;
    for (int i = 0; i < rs.recordCount(); ++i)
        records.push_back(rs.recordAt(i));
    return records;
}

QStringList suppliersOf(RecordSet &rs)
{
    QStringList names;
    for (int i = 0; i < rs.recordCount(); ++i)
        names << rs.recordAt(i).text(Field::Fornecedor);
    names.sort();
    return names;
}

} // namespace

class TestServerCopies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        qputenv("PGPASSFILE", "/nonexistent");
    }

    void snapshotIsTheServersRecordsAsACalcDb();
    void restoreReplacesTheServersRecordsForEveryComputer();
    void restoreFailingMidwayChangesNothing();
};

// Today's copy in server mode is a calc.db holding exactly the records the
// program reads from the server, with a sequence past every Id the server
// gave; the copies' folder lists it as sound.
void TestServerCopies::snapshotIsTheServersRecordsAsACalcDb()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, PesoPeca, VendaOuro"),
                QStringLiteral("'D''Ouro', 'Referência', '2013-03-05', 22.4, 0.333333333333333"));
    s.insertRow(QStringLiteral("Fornecedor, MaoObra"), QStringLiteral("'\xF0\x9F\x92\x8D anel', 1e15"));
    s.exec(QStringLiteral("INSERT INTO calc DEFAULT VALUES")); // every field null
    const qint64 gone = s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Excluído'"));
    s.exec(QStringLiteral("DELETE FROM calc WHERE Id = %1").arg(gone));
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 3);

    QTemporaryDir data;
    DailyBackup daily(data.path(), QDate(2026, 3, 5));
    daily.setMaker(ServerCopies::snapshotMaker(settingsFor(s.dbname())));
    QCOMPARE(daily.runNow(), QString());
    const QString copy = daily.todaysCopy();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("calc-2026-03-05.db"));
    QCOMPARE(checkCalcDatabase(copy), QString());

    qint64 sequence = 0;
    const std::vector<CostRecord> copied = recordsOf(copy, &sequence);
    QCOMPARE(copied.size(), size_t(3));
    const std::vector<CostRecord> onServer = recordsOf(*s.rs);
    for (size_t i = 0; i < copied.size(); ++i)
        QVERIFY2(copied[i] == onServer[i], qPrintable(QString::number(i)));
    // The deleted record's Id is not given again if the copy is ever used.
    QCOMPARE(sequence, gone);

    const QList<CopyInfo> listed = Backup::listCopies(daily.copiesFolder());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().kind, CopyInfo::Kind::Daily);
    QVERIFY(listed.first().restorable());
    QCOMPARE(listed.first().records, 3);
    // Made once a day.
    QVERIFY(!daily.due());
}

// The server's records become the copy's, in one transaction; the ones
// there before are kept first; Ids continue past every Id given; another
// computer's open record set shows the restored records by itself.
void TestServerCopies::restoreReplacesTheServersRecordsForEveryComputer()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture copy(Backend::Sqlite);
    copy.insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'Da cópia', 1.5"));
    copy.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Também da cópia'"));
    copy.reopen();

    StoreFixture s(Backend::Postgres);
    for (const char *name : {"Antes 1", "Antes 2", "Antes 3", "Antes 4"})
        s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'%1'").arg(QLatin1String(name)));
    const qint64 serverHighest = s.scalar(QStringLiteral("SELECT max(Id) FROM calc")).toLongLong();
    std::unique_ptr<RecordSet> other = s.openAnother();
    ChangeWatcher watcher(other.get(), other->storage());
    QCOMPARE(other->recordCount(), 4);

    QTemporaryDir data;
    PgConnection server;
    server.setSettings(settingsFor(s.dbname()));
    const QString before = ServerCopies::restore(server, copy.sqlitePath(), data.path(), QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(QFileInfo(before).fileName(), QStringLiteral("antes-de-restaurar-2026-03-05-140709.db"));
    QCOMPARE(QFileInfo(before).absolutePath(), QDir(Backup::folder(data.path())).absolutePath());
    QCOMPARE(recordsOf(before).size(), size_t(4));

    s.reopen();
    const std::vector<CostRecord> restored = recordsOf(*s.rs);
    const std::vector<CostRecord> fromCopy = recordsOf(*copy.rs);
    QCOMPARE(restored.size(), fromCopy.size());
    for (size_t i = 0; i < restored.size(); ++i)
        QVERIFY2(restored[i] == fromCopy[i], qPrintable(QString::number(i)));
    // The trigger that tells the other computers is on again.
    QCOMPARE(s.scalar(QStringLiteral("SELECT tgenabled FROM pg_trigger WHERE tgname = 'calc_notify'")).toString(),
             QStringLiteral("O"));

    QTRY_COMPARE_WITH_TIMEOUT(suppliersOf(*other),
                              (QStringList{QStringLiteral("Da cópia"), QStringLiteral("Também da cópia")}), 3000);

    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Depois"));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.rs->asInteger(), serverHighest + 1);
}

// A restore the server refuses halfway (after the old rows went and some of
// the copy's came in) leaves the server's records, its Ids and its trigger
// as they were.
void TestServerCopies::restoreFailingMidwayChangesNothing()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture copy(Backend::Sqlite);
    copy.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Primeiro'"));
    copy.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Quebra'"));
    copy.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Último'"));
    for (int i = 0; i < 20; ++i)
        copy.exec(QStringLiteral("INSERT INTO calc DEFAULT VALUES"));

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'Fica', 2.5"));
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Também fica'"));
    s.exec(QStringLiteral("CREATE FUNCTION quebra() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF NEW.Fornecedor = 'Quebra' THEN RAISE EXCEPTION 'recusado no meio'; END IF; "
                          "RETURN NEW; END $$"));
    s.exec(QStringLiteral("CREATE TRIGGER quebra BEFORE INSERT ON calc FOR EACH ROW EXECUTE FUNCTION quebra()"));
    const QString table = s.tableText();
    const QString identity = s.scalar(QStringLiteral("SELECT last_value FROM \"calc_Id_seq\"")).toString();

    QTemporaryDir data;
    PgConnection server;
    server.setSettings(settingsFor(s.dbname()));
    const QString message = messageOf([&] { ServerCopies::restore(server, copy.sqlitePath(), data.path()); });
    QVERIFY2(message.startsWith(QStringLiteral("A cópia não foi restaurada: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("recusado no meio")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Os registros do servidor continuam como estavam.")), qPrintable(message));
    QCOMPARE(s.tableText(), table);
    QCOMPARE(s.scalar(QStringLiteral("SELECT last_value FROM \"calc_Id_seq\"")).toString(), identity);
    QCOMPARE(s.scalar(QStringLiteral("SELECT tgenabled FROM pg_trigger WHERE tgname = 'calc_notify'")).toString(),
             QStringLiteral("O"));
    // The connection is fit for the next attempt.
    QVERIFY(server.ensureConnected());
}

QTEST_GUILESS_MAIN(TestServerCopies)
#include "tst_servercopies.moc"
