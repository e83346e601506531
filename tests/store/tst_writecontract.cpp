// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches the file and how: the statements sent for each change, the
// row condition over all nineteen columns, and the record that is current
// after a delete.

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/StoreFixture.h"

#include <QTest>

#include <sqlite3.h>

#include <memory>

Q_DECLARE_METATYPE(WriteFailure::Reason)
Q_DECLARE_METATYPE(Backend)

namespace {

// The record set as the cost window wires it, on calc.db or on the server,
// with every statement a calc.db connection runs recorded (bound values
// expanded into the text).
struct Fixture {
    StoreFixture db;
    std::unique_ptr<RecordSet> &rs;
    QList<WriteFailure> &failures;
    QStringList statements;

    explicit Fixture(Backend backend = Backend::Sqlite)
        : db(backend)
        , rs(db.rs)
        , failures(db.failures)
    {
        trace();
    }

    void reopen()
    {
        db.reopen();
        trace();
    }

    // The load is not part of what is checked here.
    void trace()
    {
        if (SqliteConnection *c = db.sqliteConnection())
            sqlite3_trace_v2(c->handle(), SQLITE_TRACE_STMT, &Fixture::traced, this);
        statements.clear();
    }

    static int traced(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<Fixture *>(context);
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        self->statements << QString::fromUtf8(sql ? sql : "?");
        sqlite3_free(sql);
        return 0;
    }

    bool go(const QString &fornecedor) { return db.go(fornecedor); }
};

// A row with every column set, each to a value of its own.
const char FullColumns[] = "Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, PesoPeca, "
                           "PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, VendaOuro, VendaPrata, VendaRodio";
const char FullValues[] = "'Ourivesaria Conceição', 'AN-750', '2026-03-05', 690.5, 8.75, 1450, 750, 50, 22.4, "
                          "180.9, 12.3, 2.1, 12600.5, 389.2, 32660, 26461.05, 817.32, 68586";

QString otherValue(Field f)
{
    switch (fieldType(f)) {
    case FieldType::Integer:
        return QStringLiteral("Id + 100");
    case FieldType::Text:
        return QStringLiteral("'Outro'");
    case FieldType::Date:
        return QStringLiteral("'2026-03-06'");
    case FieldType::Number:
        return QStringLiteral("1.25");
    }
    return QString();
}

// The row condition of the full row above with Id 3, as it reaches the file.
QString fullRowCondition(const QString &pesoPeca)
{
    return QStringLiteral(
               " WHERE \"Id\" = 3 AND \"Fornecedor\" = 'Ourivesaria Conceição' AND \"Referencia\" = 'AN-750'"
               " AND \"DataCad\" = '2026-03-05' AND \"CotacaoOuro\" = 690.5 AND \"CotacaoPrata\" = 8.75"
               " AND \"CotacaoRodio\" = 1450.0 AND \"Milesimo\" = 750.0 AND \"MaoObra\" = 50.0"
               " AND \"PesoPeca\" = %1 AND \"PrecoPeca\" = 180.9 AND \"ValorAdicional\" = 12.3"
               " AND \"MargemLucro\" = 2.1 AND \"CustoOuro\" = 12600.5 AND \"CustoPrata\" = 389.2"
               " AND \"CustoRodio\" = 32660.0 AND \"VendaOuro\" = 26461.05 AND \"VendaPrata\" = 817.32"
               " AND \"VendaRodio\" = 68586.0")
        .arg(pesoPeca);
}

// Every column of every row, as stored.
QString fileText(StoreFixture &db)
{
    return db.tableText();
}

const char *backendName(Backend b)
{
    return b == Backend::Sqlite ? "calc.db" : "server";
}

#define SKIP_WITHOUT_SERVER(backend)                                  \
    if ((backend) == Backend::Postgres && !PgTestServer::available()) \
    QSKIP(qPrintable(PgTestServer::skipMessage()))

} // namespace

class TestWriteContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }

    void rowConditionFindsOnlyTheRowAsLoaded_data();
    void rowConditionFindsOnlyTheRowAsLoaded();
    void oneStatementPerChangeAndNothingElse();
    void rowNotFoundIsExplainedByOneLookAtTheRow();
    void currentRecordAfterDelete_data();
    void currentRecordAfterDelete();
};

void TestWriteContract::rowConditionFindsOnlyTheRowAsLoaded_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("fullRow");   // the record has every field set, or none but Id
    QTest::addColumn<QString>("column"); // what another program changes; "" for nothing
    QTest::addColumn<QString>("value");  // its new value
    QTest::addColumn<bool>("deleteInWindow");

    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        const char *on = backendName(b);
        for (bool del : {false, true}) {
            const char *change = del ? "delete" : "edit";
            QTest::addRow("%s: full row unchanged, %s", on, change) << b << true << QString() << QString() << del;
            QTest::addRow("%s: empty row unchanged, %s", on, change) << b << false << QString() << QString() << del;
            for (int i = 0; i < FieldCount; ++i) {
                const Field f = fieldAt(i);
                const QString name = fieldName(f);
                QTest::addRow("%s: %s: value to another, %s", on, qPrintable(name), change)
                    << b << true << name << otherValue(f) << del;
                if (f == Field::Id)
                    continue;
                QTest::addRow("%s: %s: value to NULL, %s", on, qPrintable(name), change)
                    << b << true << name << QStringLiteral("NULL") << del;
                QTest::addRow("%s: %s: NULL to value, %s", on, qPrintable(name), change)
                    << b << false << name << otherValue(f) << del;
            }
        }
    }
}

// Each column takes part in the condition, with IS NULL for a null one: a
// change by another program to any single column, derived ones included,
// makes an edit and a delete of the record fail as a row changed elsewhere,
// and leaves the other program's row as it is.
void TestWriteContract::rowConditionFindsOnlyTheRowAsLoaded()
{
    QFETCH(Backend, backend);
    QFETCH(bool, fullRow);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, deleteInWindow);
    SKIP_WITHOUT_SERVER(backend);

    Fixture s(backend);
    s.db.insertRow(QLatin1String(FullColumns), QString::fromUtf8(FullValues));
    s.db.exec(QStringLiteral("INSERT INTO calc DEFAULT VALUES"));
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 2);
    const int target = fullRow ? 3 : 4;
    if (!column.isEmpty())
        s.db.exec(QStringLiteral("UPDATE calc SET %1 = %2 WHERE Id = %3").arg(column, value).arg(target));
    const QString before = fileText(s.db);

    s.rs->moveTo(fullRow ? 0 : 1);
    QCOMPARE(s.rs->asInteger(), qint32(target));
    if (deleteInWindow) {
        s.rs->deleteRecord();
    } else {
        s.rs->edit();
        s.rs->setString(Field::Referencia, QStringLiteral("minha"));
        s.rs->setFloat(Field::MargemLucro, 3.5);
        s.rs->post();
    }

    if (column.isEmpty()) {
        QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
        QCOMPARE(s.rs->pendingCount(), 0);
        if (deleteInWindow) {
            QCOMPARE(s.db.rowCount(), 1);
        } else {
            QCOMPARE(s.db.scalar(QStringLiteral("SELECT Referencia || ' ' || CAST(MargemLucro AS TEXT) FROM calc WHERE Id = %1")
                                     .arg(target))
                         .toString(),
                     QStringLiteral("minha 3.5"));
        }
        return;
    }
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowChanged);
    QCOMPARE(s.failures.first().change, deleteInWindow ? WriteFailure::Change::Delete : WriteFailure::Change::Update);
    QCOMPARE(s.rs->pendingCount(), 1);
    QCOMPARE(s.db.rowCount(), 2);
    QCOMPARE(fileText(s.db), before);
}

// Each change reaches the file as one statement of the stated form, with
// quoted names and the values as their literals, committed on its own: no
// BEGIN, COMMIT or SELECT around it. A save that changed nothing sends none.
void TestWriteContract::oneStatementPerChangeAndNothingElse()
{
    Fixture s;
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("D'Ouro"));
    s.rs->setDate(QDate(2026, 3, 5));
    s.rs->setFloat(Field::PesoPeca, 22.4);
    s.rs->clearField(Field::MargemLucro);
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.statements,
             QStringList{QStringLiteral("INSERT INTO \"calc\" ( \"Fornecedor\", \"DataCad\", \"PesoPeca\", \"MargemLucro\" ) "
                                        "VALUES ( 'D''Ouro', '2026-03-05', 22.4, NULL )")});

    const QString condition = QStringLiteral(
        " WHERE \"Id\" = 3 AND \"Fornecedor\" = 'D''Ouro' AND \"Referencia\" IS NULL AND \"DataCad\" = '2026-03-05'"
        " AND \"CotacaoOuro\" IS NULL AND \"CotacaoPrata\" IS NULL AND \"CotacaoRodio\" IS NULL"
        " AND \"Milesimo\" IS NULL AND \"MaoObra\" IS NULL AND \"PesoPeca\" = %1 AND \"PrecoPeca\" IS NULL"
        " AND \"ValorAdicional\" IS NULL AND \"MargemLucro\" IS NULL AND \"CustoOuro\" IS NULL"
        " AND \"CustoPrata\" IS NULL AND \"CustoRodio\" IS NULL AND \"VendaOuro\" IS NULL"
        " AND \"VendaPrata\" IS NULL AND \"VendaRodio\" IS NULL");

    s.statements.clear();
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 23.1);
    s.rs->setString(Field::Referencia, QString(QLatin1String("")));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.statements,
             QStringList{QStringLiteral("UPDATE \"calc\" SET \"Referencia\" = '', \"PesoPeca\" = 23.1")
                         + condition.arg(QStringLiteral("22.4"))});

    // Nothing changed: nothing sent.
    s.statements.clear();
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 23.1);
    s.rs->post();
    QVERIFY(s.statements.isEmpty());

    s.statements.clear();
    s.rs->deleteRecord();
    QVERIFY(s.failures.isEmpty());
    QString deleted = condition.arg(QStringLiteral("23.1"));
    deleted.replace(QStringLiteral("\"Referencia\" IS NULL"), QStringLiteral("\"Referencia\" = ''"));
    QCOMPARE(s.statements, QStringList{QStringLiteral("DELETE FROM \"calc\"") + deleted});
    QCOMPARE(s.db.rowCount(), 0);
}

// An update that finds no row is followed by one look at the row by its Id,
// which tells a row changed elsewhere from one holding values another program
// stored in a form this program cannot match. Nothing else is sent.
void TestWriteContract::rowNotFoundIsExplainedByOneLookAtTheRow()
{
    Fixture s;
    s.db.insertRow(QLatin1String(FullColumns), QString::fromUtf8(FullValues));
    s.reopen();

    // Stored as text by another program: reads as 22.4, but is no REAL 22.4.
    s.db.exec(QStringLiteral("UPDATE calc SET PesoPeca = 'R$ 22,4'"));
    s.rs->edit();
    s.rs->setFloat(Field::MargemLucro, 3);
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::ForeignValues);
    QCOMPARE(s.statements.size(), 2);
    QVERIFY(s.statements.at(0).startsWith(QLatin1String("UPDATE \"calc\" SET \"MargemLucro\" = 3.0 WHERE ")));
    QCOMPARE(s.statements.at(1), QStringLiteral("SELECT * FROM \"calc\" WHERE \"Id\" = 3"));

    // Now truly changed: told as such.
    s.failures.clear();
    s.statements.clear();
    s.db.exec(QStringLiteral("UPDATE calc SET PesoPeca = 30"));
    QCOMPARE(s.rs->applyUpdates(-1), 1);
    QCOMPARE(s.failures.first().reason, WriteFailure::Reason::RowChanged);
    QCOMPARE(s.statements.size(), 2);

    // Put back as the program wrote it: the retry lands, one statement.
    s.failures.clear();
    s.statements.clear();
    s.db.exec(QStringLiteral("UPDATE calc SET PesoPeca = 22.4"));
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    QCOMPARE(s.statements.size(), 1);
    QCOMPARE(s.statements.first(),
             QStringLiteral("UPDATE \"calc\" SET \"MargemLucro\" = 3.0") + fullRowCondition(QStringLiteral("22.4")));
    QCOMPARE(s.db.scalar(QStringLiteral("SELECT MargemLucro FROM calc")).toDouble(), 3.0);
}

void TestWriteContract::currentRecordAfterDelete_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QStringList>("suppliers"); // inserted in this order
    QTest::addColumn<QString>("sortBy");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("current"); // "" for no record

    const QStringList abc{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")};
    const QStringList shuffled{QStringLiteral("Gama"), QStringLiteral("Alfa"), QStringLiteral("Beta")};
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        const char *on = backendName(b);
        QTest::addRow("%s: first: the next", on) << b << abc << QString() << QStringLiteral("Alfa") << QStringLiteral("Beta");
        QTest::addRow("%s: middle: the next", on) << b << abc << QString() << QStringLiteral("Beta") << QStringLiteral("Gama");
        QTest::addRow("%s: last: the new last", on) << b << abc << QString() << QStringLiteral("Gama") << QStringLiteral("Beta");
        QTest::addRow("%s: the only one: none", on) << b << QStringList{QStringLiteral("Alfa")} << QString()
                                                    << QStringLiteral("Alfa") << QString();
        // The next one in the order shown, not by Id.
        QTest::addRow("%s: sorted: the next in the sort", on) << b << shuffled << QStringLiteral("Fornecedor")
                                                              << QStringLiteral("Alfa") << QStringLiteral("Beta");
        QTest::addRow("%s: sorted: the new last", on) << b << shuffled << QStringLiteral("Fornecedor")
                                                      << QStringLiteral("Gama") << QStringLiteral("Beta");
    }
}

void TestWriteContract::currentRecordAfterDelete()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, suppliers);
    QFETCH(QString, sortBy);
    QFETCH(QString, deleted);
    QFETCH(QString, current);
    SKIP_WITHOUT_SERVER(backend);

    Fixture s(backend);
    for (const QString &name : suppliers)
        s.db.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'%1'").arg(name));
    s.reopen();
    if (!sortBy.isEmpty())
        s.rs->setIndexFieldNames(sortBy);
    QVERIFY(s.go(deleted));
    s.rs->deleteRecord();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.rs->state(), DataSetState::Browse);
    QCOMPARE(s.rs->recordCount(), suppliers.size() - 1);
    if (current.isEmpty()) {
        QVERIFY(s.rs->isEmpty());
        QCOMPARE(s.rs->recNo(), -1);
    } else {
        QCOMPARE(s.rs->asString(Field::Fornecedor), current);
    }
    QCOMPARE(s.db.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = '%1'").arg(deleted)).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestWriteContract)
#include "tst_writecontract.moc"
