// SPDX-License-Identifier: GPL-3.0-or-later
#include "costing/CarryOver.h"
#include "tests/costing/OpenRecordSet.h"

#include <QTest>

namespace {

// A default-built QVariant, the invalid value that allNullBut gives every field before the case's
// own values replace it.
const QVariant null;

// Every field a new record may hold, null unless the case says otherwise.
QVariantMap allNullBut(const QVariantMap &set)
{
    QVariantMap m;
    // Starts at index 1, so the field at index 0 gets no key and the expectation says nothing
    // about it; that is the column readCalcServer reads as the row's Id.
    for (int i = 1; i < FieldCount; ++i)
        m.insert(fieldName(fieldAt(i)), null);
    // QMap::insert on an existing key replaces its value, so each entry of set overrides the null
    // from the first loop, and a key that is not a field name is added as well.
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

} // namespace

class TestCarryOver : public QObject {
    Q_OBJECT
private slots:
    void newRecord_data();
    void newRecord();
    void remembersTheCurrentRecord();
    void insertDuringModifiedEditSavesFirst();
    void insertAgain_data();
    void insertAgain();
};

void TestCarryOver::newRecord_data()
{
    QTest::addColumn<QString>("columns");  // the row the cursor stands on;
    QTest::addColumn<QString>("literals"); // none: an empty database
    // Every field of the new record as mismatches should find it; a null entry means the field
    // must stay empty.
    QTest::addColumn<QVariantMap>("expected");
    // Whether the record set reports the new record as changed right after insert.
    QTest::addColumn<bool>("modified");

    // With no row there is nothing to carry: every field stays null and nothing counts as a
    // change.
    QTest::newRow("empty database") << QString() << QString() << allNullBut({}) << false;
    // CotacaoPrata is NULL in the row and stays null in the new record, while the other four carry
    // over: the text '2013-02-01' arrives as QDate(2013, 2, 1) and the integers 100 and 2 arrive
    // as doubles.
    QTest::newRow("supplier, date, gold quote and margin")
        << QStringLiteral("Fornecedor, DataCad, CotacaoOuro, CotacaoPrata, MargemLucro")
        << QStringLiteral("'ABC', '2013-02-01', 100, NULL, 2")
        << allNullBut({{QStringLiteral("Fornecedor"), QStringLiteral("ABC")},
                       {QStringLiteral("DataCad"), QDate(2013, 2, 1)},
                       {QStringLiteral("CotacaoOuro"), 100.0},
                       {QStringLiteral("MargemLucro"), 2.0}})
        << true;
    // The gold quote of 0 comes out null while 900 carries, so a zero quote is treated like no
    // quote at all.
    QTest::newRow("a quote of exactly 0 is not passed on")
        << QStringLiteral("CotacaoOuro, CotacaoPrata") << QStringLiteral("0, 900")
        << allNullBut({{QStringLiteral("CotacaoPrata"), 900.0}}) << true;
    // Of the 18 columns set here, only eight reach the new record, and the expected map names
    // them; Referencia, PesoPeca, PrecoPeca, ValorAdicional and the Custo and Venda columns stay
    // null. The doubled quote in 'D''Ouro' is SQL escaping, stored as D'Ouro, and the negative
    // -250 carries like any other value.
    QTest::newRow("the eight values and nothing else")
        << QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, "
                          "MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, "
                          "CustoRodio, VendaOuro, VendaPrata, VendaRodio")
        << QStringLiteral("'D''Ouro', 'R-1', '2013-03-05', 100.5, 900, -250, 750, 50, 2, 10, 5, 2.2, "
                          "1, 2, 3, 4, 5, 6")
        << allNullBut({{QStringLiteral("Fornecedor"), QStringLiteral("D'Ouro")},
                       {QStringLiteral("DataCad"), QDate(2013, 3, 5)},
                       {QStringLiteral("CotacaoOuro"), 100.5},
                       {QStringLiteral("CotacaoPrata"), 900.0},
                       {QStringLiteral("CotacaoRodio"), -250.0},
                       {QStringLiteral("Milesimo"), 750.0},
                       {QStringLiteral("MaoObra"), 50.0},
                       {QStringLiteral("MargemLucro"), 2.2}})
        << true;
    // An empty supplier and a null date carry nothing, and Referencia is not carried at all, so
    // the record is all null and unmodified.
    QTest::newRow("no date and an empty supplier stay null")
        << QStringLiteral("Fornecedor, DataCad, Referencia") << QStringLiteral("'', NULL, 'X'")
        << allNullBut({}) << false;
}

void TestCarryOver::newRecord()
{
    QFETCH(QString, columns);
    QFETCH(QString, literals);
    QFETCH(QVariantMap, expected);
    QFETCH(bool, modified);

    OpenRecordSet s;
    // An empty column list stands for an empty database, so no row is written.
    if (!columns.isEmpty())
        s.db.insertRow(columns, literals);
    s.open();
    CarryOver carry;
    // attach comes before insert, so the carry-over is in place when the record set inserts.
    carry.attach(s.rs);

    s.rs.insert();
    QCOMPARE(s.rs.state(), DataSetState::Insert);
    // mismatches returns a text listing each difference and is empty when all match; QVERIFY2
    // prints that text on failure.
    const QString diff = mismatches(s.rs, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // What was carried counts as a change, so the record will be saved.
    QCOMPARE(s.rs.modified(), modified);
}

void TestCarryOver::remembersTheCurrentRecord()
{
    OpenRecordSet s;
    s.db.insertRow(QStringLiteral("Fornecedor, DataCad, CotacaoOuro, CotacaoRodio, MaoObra, Milesimo, MargemLucro"),
                   QStringLiteral("'ABC', '2013-02-01', 100, 250, 50, 750, 2"));
    // The second row holds only a supplier, so after moving to it the other remembered values must
    // fall back.
    s.db.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Second'"));
    s.open();
    CarryOver carry;
    carry.attach(s.rs);

    s.rs.insert();
    QCOMPARE(carry.DataCad(), 41306.0); // 01/02/2013 counted from 30/12/1899
    QCOMPARE(carry.Fornecedor(), QStringLiteral("ABC"));
    QCOMPARE(carry.CotacaoOuro(), 100.0);
    // CotacaoPrata is absent from the first row and reads back as 0.0, so a null and a zero look
    // the same through these getters.
    QCOMPARE(carry.CotacaoPrata(), 0.0);
    QCOMPARE(carry.CotacaoRodio(), 250.0);
    QCOMPARE(carry.MaoDeObra(), 50.0);
    QCOMPARE(carry.Milesimo(), 750.0);
    QCOMPARE(carry.MargemLucro(), 2.0);

    // Cancelling keeps them; the next insert takes them from the record then current.
    s.rs.cancel();
    QCOMPARE(carry.Fornecedor(), QStringLiteral("ABC"));
    // After next the second row is current, and the insert replaces every remembered value, not
    // only those the row holds: DataCad and CotacaoOuro drop to 0.
    s.rs.next();
    s.rs.insert();
    QCOMPARE(carry.Fornecedor(), QStringLiteral("Second"));
    QCOMPARE(carry.DataCad(), 0.0);
    QCOMPARE(carry.CotacaoOuro(), 0.0);
}

void TestCarryOver::insertDuringModifiedEditSavesFirst()
{
    OpenRecordSet s;
    const qint64 id = s.db.insertRow(QStringLiteral("Fornecedor, CotacaoOuro"), QStringLiteral("'ABC', 100"));
    s.open();
    // The checks below read the database straight after insert, so the post that insert makes must
    // reach it without a separate apply step.
    s.writeThroughOnPost();
    CarryOver carry;
    carry.attach(s.rs);

    s.rs.edit();
    s.rs.setString(Field::Fornecedor, QStringLiteral("XYZ"));
    s.rs.setFloat(Field::CotacaoOuro, 120.0);
    // Insert is called while the edit holds unsaved changes. The test expects the edit to be
    // posted first, so the carried values are XYZ and 120, not ABC and 100.
    s.rs.insert();

    // Saved to the file before the values were taken...
    QCOMPARE(s.rs.pendingCount(), 0);
    // The Id returned by insertRow picks out the edited row.
    QCOMPARE(s.db.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = %1").arg(id)).toString(),
             QStringLiteral("XYZ"));
    QCOMPARE(s.db.scalar(QStringLiteral("SELECT CotacaoOuro FROM calc WHERE Id = %1").arg(id)).toDouble(), 120.0);
    // ...and the new record carries the saved values.
    const QString diff = mismatches(s.rs, {{QStringLiteral("Fornecedor"), QStringLiteral("XYZ")}, {QStringLiteral("CotacaoOuro"), 120.0}});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// In the first case the file holds the original row plus the saved new one (2), and the record set
// shows those two and the second new record (3). In the empty case the first new record is
// discarded, leaving 0 rows and only the second new record.
void TestCarryOver::insertAgain_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("literals");
    QTest::addColumn<int>("rowsInFile"); // after the second insert
    QTest::addColumn<int>("records");    // in the record set, the new one included

    // A new record that received carried values counts as modified: saved.
    QTest::newRow("carried values: saved first")
        << QStringLiteral("Fornecedor, CotacaoOuro") << QStringLiteral("'ABC', 100") << 2 << 3;
    // Nothing carried, nothing typed: the first new record is dropped.
    QTest::newRow("nothing written: dropped") << QString() << QString() << 0 << 1;
}

void TestCarryOver::insertAgain()
{
    QFETCH(QString, columns);
    QFETCH(QString, literals);
    QFETCH(int, rowsInFile);
    QFETCH(int, records);

    OpenRecordSet s;
    if (!columns.isEmpty())
        s.db.insertRow(columns, literals);
    s.open();
    s.writeThroughOnPost();
    CarryOver carry;
    carry.attach(s.rs);

    // Two inserts in a row: the second finds the first new record still in insert state, untouched
    // by the user.
    s.rs.insert();
    s.rs.insert();
    QCOMPARE(s.db.rowCount(), rowsInFile);
    QCOMPARE(s.rs.recordCount(), records);
    QCOMPARE(s.rs.pendingCount(), 0);
    if (!columns.isEmpty()) {
        // The saved new record got the next Id and the carried values; the
        // second new record took them over from it.
        QCOMPARE(s.db.scalar(QStringLiteral("SELECT Fornecedor || '/' || CotacaoOuro FROM calc WHERE Id = 4")).toString(),
                 QStringLiteral("ABC/100.0"));
        // The current record is the second new record, which took its values from the one just
        // saved.
        const QString diff = mismatches(s.rs, {{QStringLiteral("Fornecedor"), QStringLiteral("ABC")}, {QStringLiteral("CotacaoOuro"), 100.0}});
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
}

QTEST_GUILESS_MAIN(TestCarryOver)
#include "tst_carryover.moc"
