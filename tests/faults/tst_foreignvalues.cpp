// SPDX-License-Identifier: GPL-3.0-or-later
// Values the program never writes, as another program may have stored them.

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"
#include "tests/faults/FaultFixture.h"

#include <QTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// Quiet NaN used twice: bound as a parameter for the first data row, because SQL text cannot spell
// it, and set directly on a record in the second test.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Everything the windows, the grid and the listings show of a record.
QStringList displayed(const RecordSet &rs)
{
    // Builds its own Brazilian settings rather than reading the global ones, so every rendering
    // uses one fixed locale.
    const FormatSettings fs = FormatSettings::brazilian();
    QStringList out;
    // Walks every field. The switch has no default branch, so a type outside these four adds no
    // entry, and the size check in the test would then fail.
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        switch (fieldType(f)) {
        case FieldType::Integer:
            out << QString::number(rs.asInteger());
            break;
        case FieldType::Text:
            out << rs.asString(f);
            break;
        case FieldType::Date:
            out << Format::shortDate(rs.asDate(), fs);
            break;
        case FieldType::Number: {
            const double v = rs.asFloat(f);
            // Each number goes through all four numeric renderings, so NaN, infinities, subnormals
            // and huge values reach every formatter, not just the one a given window happens to
            // use.
            out << Format::money(v, fs) << Format::decimal(v, fs) << Format::general(v, fs)
                << Format::plain(v, fs);
            break;
        }
        }
    }
    return out;
}

} // namespace

class TestForeignValues : public QObject {
    Q_OBJECT
private slots:
    // Sets the global settings to the same Brazilian rules that displayed() uses, so loading and
    // formatting agree within each test.
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }

    void valuesOfAnotherProgramLoadShowAndNeverVanish_data();
    void valuesOfAnotherProgramLoadShowAndNeverVanish();
    void valuesWithoutAStoredFormCanBeEditedAgain_data();
    void valuesWithoutAStoredFormCanBeEditedAgain();
    void hugeIdIsReportedNotLost();
};

// Each row stores one value in one column of calc and names the type the engine gives it. "reads"
// is the literal of that field after loading. "lands" is true only where an edit and a delete of
// the loaded record are expected to reach the file.
void TestForeignValues::valuesOfAnotherProgramLoadShowAndNeverVanish_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");     // SQL expression; "?nan" binds a NaN
    QTest::addColumn<QString>("storedType"); // typeof() in the file
    QTest::addColumn<QString>("reads");      // the field's literal once loaded
    QTest::addColumn<bool>("lands");         // an edit and a delete find the row

    const QString real = QStringLiteral("CotacaoOuro");
    // The engine stores a bound NaN as NULL, so it reads back as NULL and the row is found again.
    QTest::newRow("NaN") << real << QStringLiteral("?nan") << QStringLiteral("null") << QStringLiteral("NULL") << true;
    // The engine's text for an infinite REAL is "Inf" or "-Inf", no number.
    QTest::newRow("+infinity") << real << QStringLiteral("9e999") << QStringLiteral("real") << QStringLiteral("0") << false;
    QTest::newRow("-infinity") << real << QStringLiteral("-9e999") << QStringLiteral("real") << QStringLiteral("0") << false;
    // This row and the "largest double" row differ in "lands". The literal 1E308 names the stored
    // double exactly. The 15-digit 1.79769313486231E308 is below the largest double, so it no
    // longer matches what the file holds.
    QTest::newRow("1e308") << real << QStringLiteral("1e308") << QStringLiteral("real") << QStringLiteral("1E308") << true;
    QTest::newRow("largest double") << real << QStringLiteral("1.7976931348623157e308") << QStringLiteral("real")
                                    << QStringLiteral("1.79769313486231E308") << false;
    // The literal is cut to 15 digits, yet it still lands: every value from about 2.47e-324 to
    // 7.41e-324 rounds to the one smallest subnormal.
    QTest::newRow("smallest subnormal") << real << QStringLiteral("4.9406564584124654e-324") << QStringLiteral("real")
                                        << QStringLiteral("4.94065645841247E-324") << true;
    QTest::newRow("integer") << real << QStringLiteral("5") << QStringLiteral("real") << QStringLiteral("5") << true;
    // 2^53 + 1 has no exact double, so REAL affinity stores 9007199254740992. Its 15-digit
    // literal, 9.00719925474099E15, is 9007199254740990, a different value, so the row does not
    // land.
    QTest::newRow("large integer") << real << QStringLiteral("9007199254740993") << QStringLiteral("real")
                                   << QStringLiteral("9.00719925474099E15") << false;
    // REAL affinity turns text that looks like a number into a real, so '42' is stored as 42.0 and
    // lands.
    QTest::newRow("integer text") << real << QStringLiteral("'42'") << QStringLiteral("real") << QStringLiteral("42") << true;
    // A decimal comma does not read as a number under REAL affinity, so the value stays text.
    QTest::newRow("comma text") << real << QStringLiteral("'12,5'") << QStringLiteral("text") << QStringLiteral("0") << false;
    // The loader understands Brazilian money text and shows 1234.56. The file still holds the
    // text, so the loaded record does not match it.
    QTest::newRow("money text") << real << QStringLiteral("'R$ 1.234,56'") << QStringLiteral("text")
                                << QStringLiteral("1234.56") << false;
    QTest::newRow("words") << real << QStringLiteral("'abc'") << QStringLiteral("text") << QStringLiteral("0") << false;
    // The trailing x keeps this text from converting, so it stays text and reads 0.
    QTest::newRow("huge number text") << real << QStringLiteral("'1e999x'") << QStringLiteral("text") << QStringLiteral("0") << false;
    QTest::newRow("blob in REAL") << real << QStringLiteral("x'00ff3132'") << QStringLiteral("blob") << QStringLiteral("12") << false;

    // Only a bare 'yyyy-mm-dd' text lands. A longer text with the same date reads as that date but
    // differs from what is stored. A text or number the loader cannot place reads as NULL.
    const QString date = QStringLiteral("DataCad");
    QTest::newRow("date and time") << date << QStringLiteral("'2013-03-05 14:30:00'") << QStringLiteral("text")
                                   << QStringLiteral("'2013-03-05'") << false;
    QTest::newRow("ISO date-time") << date << QStringLiteral("'2013-03-05T14:30:00.000Z'") << QStringLiteral("text")
                                   << QStringLiteral("'2013-03-05'") << false;
    QTest::newRow("slashes") << date << QStringLiteral("'2013/3/5'") << QStringLiteral("text")
                             << QStringLiteral("'2013-03-05'") << false;
    QTest::newRow("day first") << date << QStringLiteral("'05/03/2013'") << QStringLiteral("text") << QStringLiteral("NULL") << false;
    QTest::newRow("julian day") << date << QStringLiteral("2456356.5") << QStringLiteral("real") << QStringLiteral("NULL") << false;
    QTest::newRow("day number") << date << QStringLiteral("41338") << QStringLiteral("integer") << QStringLiteral("NULL") << false;
    QTest::newRow("zero date") << date << QStringLiteral("'0000-00-00'") << QStringLiteral("text") << QStringLiteral("NULL") << false;
    QTest::newRow("31 February") << date << QStringLiteral("'2013-02-31'") << QStringLiteral("text") << QStringLiteral("NULL") << false;
    QTest::newRow("blob date") << date << QStringLiteral("x'323031332d30332d3035'") << QStringLiteral("blob")
                               << QStringLiteral("'2013-03-05'") << false;
    QTest::newRow("plain date") << date << QStringLiteral("'2013-03-05'") << QStringLiteral("text")
                                << QStringLiteral("'2013-03-05'") << true;

    const QString text = QStringLiteral("Fornecedor");
    // Expected literal for both 100,000-character rows: the loaded text is cut to 510 characters.
    const QString xs510 = QStringLiteral("'%1'").arg(QString(510, QLatin1Char('x')));
    QTest::newRow("invalid UTF-8") << text << QStringLiteral("CAST(x'41c328ff42' AS TEXT)") << QStringLiteral("text")
                                   << QStringLiteral("'A\uFFFD(\uFFFDB'") << false;
    // hex(zeroblob(100000)) gives 200,000 zeros. replace turns them into x, and substr keeps the
    // first 100,000.
    QTest::newRow("100,000 characters")
        << text << QStringLiteral("substr(replace(hex(zeroblob(100000)), '0', 'x'), 1, 100000)") << QStringLiteral("text")
        << xs510 << false;
    QTest::newRow("100,000 accented characters")
        << text << QStringLiteral("substr(replace(hex(zeroblob(100000)), '0', 'ç'), 1, 100000)") << QStringLiteral("text")
        << QStringLiteral("'%1'").arg(QString(510, QChar(0xE7))) << false;
    // 509 x's followed by an emoji, which takes two UTF-16 units. The expected 509 x's show that a
    // cut at 510 drops the whole emoji instead of keeping half of the pair.
    QTest::newRow("emoji at the cut")
        << text << QStringLiteral("substr(replace(hex(zeroblob(300)), '0', 'x'), 1, 509) || '\U0001F48E' || 'tail'")
        << QStringLiteral("text") << QStringLiteral("'%1'").arg(QString(509, QLatin1Char('x'))) << false;
    // The NUL stays inside the loaded text, and the row still lands.
    QTest::newRow("NUL inside") << text << QStringLiteral("CAST(x'610062' AS TEXT)") << QStringLiteral("text")
                                << QStringLiteral("'a") + QChar(0) + QStringLiteral("b'") << true;
    // TEXT affinity stores the number 2.5 as the text '2.5'.
    QTest::newRow("REAL in text") << text << QStringLiteral("2.5") << QStringLiteral("text") << QStringLiteral("'2.5'") << true;
    QTest::newRow("blob in text") << text << QStringLiteral("x'4142'") << QStringLiteral("blob") << QStringLiteral("'AB'") << false;
}

// Whatever another program stored: loading never fails, every display rule
// copes with the value, and an edit or delete of the record either reaches
// the file or is reported as not having reached it.
void TestForeignValues::valuesOfAnotherProgramLoadShowAndNeverVanish()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, storedType);
    QFETCH(QString, reads);
    QFETCH(bool, lands);

    StoreUnderTest s(false);
    // A second text column set to 'r', chosen so that it never is the column under test.
    const QString marker = column == QLatin1String("Referencia") ? QStringLiteral("Fornecedor") : QStringLiteral("Referencia");
    // NaN has no SQL literal, so it is inserted through a prepared statement on the test's own
    // connection.
    if (stored == QLatin1String("?nan")) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("INSERT INTO calc (%1, %2) VALUES ('r', ?)").arg(marker, column).toUtf8();
        QCOMPARE(sqlite3_prepare_v2(s.testDb().other(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_double(stmt, 1, NaN);
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    } else {
        s.testDb().insertRow(marker + QStringLiteral(", ") + column, QStringLiteral("'r', ") + stored);
    }
    // Confirms the file holds the storage class the row names before the program loads it.
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT typeof(%1) FROM calc").arg(column)).toString(), storedType);

    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    const Field f = *fieldByName(column);
    QCOMPARE(ValueCodec::fieldLiteral(s.rs->current(), f), reads);
    const QStringList shown = displayed(*s.rs);
    // 64 entries: one for each Integer, Text or Date field and four for each Number field.
    QCOMPARE(shown.size(), 3 + 1 + 15 * 4);
    QVERIFY(s.rs->asString(f).size() <= MaxTextLength);

    // An edit of another field: found and written, or reported and pending.
    const QStringList before = fileRows(s.testDb().other());
    s.rs->edit();
    // Edits a different field. The value under test only affects whether the row is found.
    s.rs->setFloat(Field::MargemLucro, 7);
    s.rs->post();
    // The record shows the new value whether or not the write reached the file.
    QCOMPARE(s.rs->asFloat(Field::MargemLucro), 7.0);
    if (lands) {
        QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
        QCOMPARE(s.rs->pendingCount(), 0);
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT MargemLucro FROM calc")).toDouble(), 7.0);
        // Writing the row leaves the foreign value in its stored type.
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT typeof(%1) FROM calc").arg(column)).toString(), storedType);
    } else {
        // The row is there, untouched: the values are what stops it.
        QCOMPARE(s.failures.size(), 1);
        QCOMPARE(s.failures.first().reason, WriteFailure::Reason::ForeignValues);
        QCOMPARE(s.rs->pendingCount(), 1);
        QCOMPARE(fileRows(s.testDb().other()), before);
    }

    // A delete likewise.
    s.failures.clear();
    s.rs->deleteRecord();
    if (lands) {
        QVERIFY(s.failures.isEmpty());
        QCOMPARE(s.testDb().rowCount(), 0);
    } else {
        QCOMPARE(s.failures.size(), 1);
        // The reported failure is the delete, not the edit that failed before it.
        QCOMPARE(s.failures.first().change, WriteFailure::Change::Delete);
        QCOMPARE(s.failures.first().reason, WriteFailure::Reason::ForeignValues);
        // One change stays pending.
        QCOMPARE(s.rs->pendingCount(), 1);
        QCOMPARE(fileRows(s.testDb().other()), before);
    }
    // Neither the writes nor the refusals may damage the file.
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
}

// Values the program puts into a record itself, in columns whose stored form differs from the
// value in memory.
void TestForeignValues::valuesWithoutAStoredFormCanBeEditedAgain_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("number");
    QTest::addColumn<QDate>("date");

    const QString cost = QStringLiteral("CustoOuro");
    QTest::newRow("NaN") << cost << NaN << QDate();
    QTest::newRow("+infinity") << cost << std::numeric_limits<double>::infinity() << QDate();
    QTest::newRow("-infinity") << cost << -std::numeric_limits<double>::infinity() << QDate();
    QTest::newRow("-0") << cost << -0.0 << QDate();
    QTest::newRow("1e308") << cost << 1e308 << QDate();
    // 0.30000000000000004 needs 17 significant digits to read back exactly.
    QTest::newRow("17 digits") << cost << 0.1 + 0.2 << QDate();
    const QString date = QStringLiteral("DataCad");
    QTest::newRow("zero date") << date << 0.0 << QDate(1899, 12, 30);
    QTest::newRow("year 10000") << date << 0.0 << QDate(10000, 1, 1);
    QTest::newRow("year -5") << date << 0.0 << QDate(-5, 3, 1);
    QTest::newRow("1 January of year 1") << date << 0.0 << QDate(1, 1, 1);
}

// Values the program itself can put into a record but that the file holds
// in another form (NaN and infinities as NULL, a date outside 'yyyy-mm-dd' as NULL, the
// zero date): the record stays editable and deletable, in the same opening
// and after the next one.
void TestForeignValues::valuesWithoutAStoredFormCanBeEditedAgain()
{
    QFETCH(QString, column);
    QFETCH(double, number);
    QFETCH(QDate, date);
    const Field f = *fieldByName(column);

    StoreUnderTest s(false);
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Alfa"));
    if (fieldType(f) == FieldType::Date)
        s.rs->setDate(date);
    else
        s.rs->setFloat(f, number);
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    // Called only so that every formatter sees the value; the list is unused.
    displayed(*s.rs);

    // Pass 0 edits within the same opening. Pass 1 edits after the reopen at the end of pass 0.
    // Writing 10, then 11, tells the two writes apart in the file.
    for (int opening = 0; opening < 2; ++opening) {
        s.rs->first();
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 10 + opening);
        s.rs->post();
        QVERIFY2(s.failures.isEmpty(), qPrintable(QStringLiteral("opening %1: %2").arg(opening).arg(s.failures.value(0).engineMessage)));
        QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 10.0 + opening);
        displayed(*s.rs);
        s.reopen();
    }
    // The delete comes after the second reopen, so it must find a row loaded from the file.
    s.rs->deleteRecord();
    QVERIFY(s.failures.isEmpty());
    QCOMPARE(s.testDb().rowCount(), 0);
}

// An Id past the 32-bit range, which only another program can write: the
// record loads, and an edit that cannot find its row is reported.
void TestForeignValues::hugeIdIsReportedNotLost()
{
    StoreUnderTest s(false);
    // 4294967298 is 2^32 + 2, beyond both signed and unsigned 32-bit range.
    s.testDb().insertRow(QStringLiteral("Id, Fornecedor"), QStringLiteral("4294967298, 'Alfa'"));
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    displayed(*s.rs);
    s.rs->edit();
    s.rs->setFloat(Field::PesoPeca, 1);
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.rs->pendingCount(), 1);
    // PesoPeca is still NULL in the file, so the failed edit wrote nowhere.
    QCOMPARE(s.testDb().scalar(QStringLiteral("SELECT typeof(PesoPeca) FROM calc")).toString(), QStringLiteral("null"));
}

QTEST_GUILESS_MAIN(TestForeignValues)
#include "tst_foreignvalues.moc"
