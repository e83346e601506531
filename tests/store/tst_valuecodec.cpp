// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CostRecord.h"
#include "store/ValueCodec.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite double that a 15-digit literal can denote.
constexpr double MaxLiteral = 1.79769313486231e308;

// Exact comparison: QCOMPARE on doubles is fuzzy, and the whole point here
// is which double comes back. -0 and 0 differ, NaN equals NaN.
bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

QByteArray describe(double a, double b)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "got %.17g, expected %.17g", a, b);
    return QByteArray(buf);
}

// Independent 15-digit rounding through the C library.
double libcRound15(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const double r = std::strtod(buf, nullptr);
    return std::isinf(r) && std::isfinite(v) ? std::copysign(MaxLiteral, v) : r;
}

const char CreateCalc[] =
    "CREATE TABLE calc ("
    "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "Fornecedor VARCHAR( 100 ), Referencia VARCHAR( 100 ), DataCad DATE, "
    "CotacaoOuro REAL, CotacaoPrata REAL, CotacaoRodio REAL, Milesimo REAL, MaoObra REAL, "
    "PesoPeca REAL, PrecoPeca REAL, ValorAdicional REAL, MargemLucro REAL, "
    "CustoOuro REAL, CustoPrata REAL, CustoRodio REAL, "
    "VendaOuro REAL, VendaPrata REAL, VendaRodio REAL)";

// One row of the calc table read back through the text form of every
// column, as the store loads it.
CostRecord readRow(sqlite3_stmt *st)
{
    CostRecord r;
    for (int c = 0; c < FieldCount; ++c) {
        const Field f = fieldAt(c);
        if (sqlite3_column_type(st, c) == SQLITE_NULL)
            continue;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        const int size = sqlite3_column_bytes(st, c);
        switch (fieldType(f)) {
        case FieldType::Integer:
            r.setId(sqlite3_column_int(st, c));
            break;
        case FieldType::Number:
            r.setNumber(f, ValueCodec::numberFromText(text, size));
            break;
        case FieldType::Date:
            if (const auto d = ValueCodec::dateFromText(text, size))
                r.setDate(*d);
            break;
        case FieldType::Text:
            r.setText(f, ValueCodec::textFromStored(text, size));
            break;
        }
    }
    return r;
}

class CalcFile {
public:
    CalcFile()
    {
        if (!m_dir.isValid())
            return;
        const QByteArray path = m_dir.filePath(QStringLiteral("calc.db")).toUtf8();
        if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK)
            return;
        m_ok = exec(QByteArray(CreateCalc));
    }
    ~CalcFile() { sqlite3_close(m_db); }
    CalcFile(const CalcFile &) = delete;
    CalcFile &operator=(const CalcFile &) = delete;

    bool ok() const { return m_ok; }
    sqlite3 *db() const { return m_db; }
    QByteArray error() const { return QByteArray(sqlite3_errmsg(m_db)); }

    bool exec(const QByteArray &sql) { return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool exec(const QString &sql) { return exec(sql.toUtf8()); }

    // The first column of the first row as text; "<error>" when the query fails.
    QByteArray scalar(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        QByteArray out("<error>");
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    // The row with this rowid, read as the store reads it.
    bool readBack(qint64 rowid, CostRecord &out)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "SELECT * FROM calc WHERE Id = " + QByteArray::number(rowid);
        bool found = false;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            out = readRow(st);
            found = true;
        }
        sqlite3_finalize(st);
        return found;
    }

    QString insertSql(const CostRecord &r) const
    {
        QStringList names;
        QStringList values;
        for (int c = 1; c < FieldCount; ++c) {
            names << fieldName(fieldAt(c));
            values << ValueCodec::fieldLiteral(r, fieldAt(c));
        }
        return QStringLiteral("INSERT INTO calc (%1) VALUES (%2)")
            .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }

private:
    QTemporaryDir m_dir;
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

} // namespace

class TestValueCodec : public QObject {
    Q_OBJECT

private slots:
    void numberLiteral_data();
    void numberLiteral();
    void round15_data();
    void round15();
    void numbersAgreeWithTheirLiterals();
    void round15AgreesWithTheDigitsRoute();
    void numberFromText_data();
    void numberFromText();

    void dateLiteral_data();
    void dateLiteral();
    void dateFromText_data();
    void dateFromText();
    void everyWritableDateReadsBack();

    void textLiteral_data();
    void textLiteral();
    void textFromStored_data();
    void textFromStored();
    void textCutKeepsWholeCharacters_data();
    void textCutKeepsWholeCharacters();

    void fieldLiteral();
    void readersSurviveAnyBytes();

    void fileKeepsWhatWasWritten();
    void fileValuesOfAnotherProgram_data();
    void fileValuesOfAnotherProgram();
};

void TestValueCodec::numberLiteral_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("integer") << 2.0 << QStringLiteral("2");
    QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
    QTest::newRow("decimal") << 1234.5 << QStringLiteral("1234.5");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("trailing zeros of an integer") << 1200.0 << QStringLiteral("1200");
    QTest::newRow("smallest plain") << 0.0001 << QStringLiteral("0.0001");
    QTest::newRow("plain small") << 0.00012345 << QStringLiteral("0.00012345");
    QTest::newRow("first scientific below") << 0.00001 << QStringLiteral("1E-5");
    QTest::newRow("scientific with decimals") << 1.5e-7 << QStringLiteral("1.5E-7");
    QTest::newRow("fifteen nines") << 999999999999999.0 << QStringLiteral("999999999999999");
    QTest::newRow("ten to the fourteen") << 1e14 << QStringLiteral("100000000000000");
    QTest::newRow("first scientific above") << 1e15 << QStringLiteral("1E15");
    QTest::newRow("large") << 2.5e20 << QStringLiteral("2.5E20");
    QTest::newRow("huge") << 1e308 << QStringLiteral("1E308");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("0.1 + 0.7") << 0.1 + 0.7 << QStringLiteral("0.8");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("0.333333333333333");
    QTest::newRow("minus two thirds") << -2.0 / 3.0 << QStringLiteral("-0.666666666666667");
    QTest::newRow("eighteen digits") << 123456789012345678.0 << QStringLiteral("1.23456789012346E17");
    QTest::newRow("sixteen digits integer") << 1234567890123456.0 << QStringLiteral("1.23456789012346E15");
    QTest::newRow("rounding carries to next power") << 0.99999999999999994 << QStringLiteral("1");
    QTest::newRow("carry leaves plain range") << 999999999999999.9 << QStringLiteral("1E15");
    QTest::newRow("smallest subnormal") << 5e-324 << QStringLiteral("4.94065645841247E-324");
    // The engine reads the 15-digit rounding of DBL_MAX as infinity.
    QTest::newRow("largest double stays finite") << DBL_MAX << QStringLiteral("1.79769313486231E308");
    QTest::newRow("most negative double") << -DBL_MAX << QStringLiteral("-1.79769313486231E308");
    QTest::newRow("NaN has no value") << NaN << QStringLiteral("NULL");
    QTest::newRow("infinity") << Inf << QStringLiteral("9e999");
    QTest::newRow("minus infinity") << -Inf << QStringLiteral("-9e999");
}

void TestValueCodec::numberLiteral()
{
    QFETCH(double, value);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::numberLiteral(value), literal);
}

void TestValueCodec::round15_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");

    QTest::newRow("short value unchanged") << 1234.5 << 1234.5;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 0.3;
    QTest::newRow("a third") << 1.0 / 3.0 << 0.333333333333333;
    QTest::newRow("eighteen digits") << 123456789012345678.0 << 1.23456789012346e17;
    QTest::newRow("negative") << -2.0 / 3.0 << -0.666666666666667;
    QTest::newRow("carry") << 0.99999999999999994 << 1.0;
    QTest::newRow("subnormal") << 1.234567890123456789e-310 << 1.23456789012346e-310;
    QTest::newRow("largest double") << DBL_MAX << MaxLiteral;
    // Exact halves at the sixteenth digit go to the even fifteenth, as %.14e.
    QTest::newRow("tie, odd digit rounds up") << 123456789012345.5 << 123456789012346.0;
    QTest::newRow("tie, even digit stays") << 123456789012344.5 << 123456789012344.0;
    QTest::newRow("tie among decimals") << 12345678901234.25 << 12345678901234.2;
    QTest::newRow("seventeen digits") << 4170.5588000000007 << 4170.5588;
    QTest::newRow("carry just below 1e15") << 999999999999999.9 << 1e15;
    QTest::newRow("carry just below 1e-8") << 9.999999999999999e-9 << 1e-8;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative zero") << -0.0 << -0.0;
    QTest::newRow("infinity") << Inf << Inf;
    QTest::newRow("minus infinity") << -Inf << -Inf;
    QTest::newRow("NaN") << NaN << NaN;
}

void TestValueCodec::round15()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    const double got = ValueCodec::round15(value);
    QVERIFY2(sameDouble(got, rounded), describe(got, rounded).constData());
}

// For many doubles of every kind: the 15-digit rounding is what the C
// library makes of "%.14e", the literal reads back as that rounding, and
// writing the rounding again gives the same literal.
void TestValueCodec::numbersAgreeWithTheirLiterals()
{
    QRandomGenerator rng(20130305);
    for (int i = 0; i < 30000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: { // any bit pattern
            const quint64 bits = rng.generate64();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: // prices and quotes with a few decimals
            v = double(rng.bounded(100000000)) / 100.0;
            break;
        case 2: // results of arithmetic
            v = double(rng.bounded(1, 100000)) / double(rng.bounded(1, 1000)) * 1.1;
            break;
        default: // near powers of ten, where the notation switches
            v = std::pow(10.0, rng.bounded(-330, 309)) * (1.0 - rng.generateDouble() * 1e-15);
            break;
        }
        if (!std::isfinite(v) || v == 0.0)
            continue;

        const double rounded = ValueCodec::round15(v);
        const double expected = libcRound15(v);
        QVERIFY2(sameDouble(rounded, expected), describe(rounded, expected).constData());

        const QString literal = ValueCodec::numberLiteral(v);
        const QByteArray bytes = literal.toLatin1();
        const double read = ValueCodec::numberFromText(bytes);
        QVERIFY2(sameDouble(read, rounded), (literal.toLatin1() + ": " + describe(read, rounded)).constData());
        QVERIFY2(sameDouble(std::strtod(bytes.constData(), nullptr), rounded), bytes.constData());
        QCOMPARE(ValueCodec::numberLiteral(rounded), literal);
        QVERIFY2(sameDouble(ValueCodec::round15(rounded), rounded), bytes.constData());
    }
}

// The 15-digit rounding through its digits, as it was always made: %.14e
// by std::to_chars, read back by std::from_chars. The rounding in integer
// arithmetic must give the same double for every input, bit for bit.
double digitsRound15(double v)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double r = 0;
    // Past the largest double: the largest 15-digit literal, as round15 gives.
    if (std::from_chars(buf, res.ptr, r).ec == std::errc::result_out_of_range)
        return std::copysign(MaxLiteral, v);
    return r;
}

void TestValueCodec::round15AgreesWithTheDigitsRoute()
{
    QRandomGenerator rng(17);
    const auto check = [](double v) {
        if (!std::isfinite(v))
            return true;
        const double got = ValueCodec::round15(v);
        const double viaDigits = digitsRound15(v);
        const double viaLibc = libcRound15(v);
        if (sameDouble(got, viaDigits) && sameDouble(got, viaLibc))
            return true;
        qWarning("%.17g: got %.17g, digits %.17g, libc %.17g", v, got, viaDigits, viaLibc);
        return false;
    };
    // Edges of every range: powers of ten and two and their neighbours,
    // subnormals, the extremes.
    std::vector<double> edges = {DBL_MIN, DBL_TRUE_MIN, DBL_MAX, 1e-8, 1e15, 2e-9, 7.450580596923828e-9,
                                 1.125899906842624e15, 9.007199254740992e15};
    for (int e = -330; e <= 308; ++e)
        edges.push_back(std::pow(10.0, e));
    for (int e = -1074; e <= 1023; ++e)
        edges.push_back(std::ldexp(1.0, e));
    for (const double edge : edges) {
        double v = edge;
        for (int i = 0; i < 4; ++i)
            v = std::nextafter(v, 0.0);
        for (int i = 0; i < 9; ++i, v = std::nextafter(v, Inf)) {
            QVERIFY(check(v));
            QVERIFY(check(-v));
        }
    }
    for (int i = 0; i < 400000; ++i) {
        double v = 0;
        char text[40];
        switch (i % 5) {
        case 0: { // any bit pattern
            const quint64 bits = rng.generate64();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: // any mantissa, an exponent where stored values lie
            v = std::ldexp(1.0 + rng.generateDouble(), rng.bounded(-40, 60));
            break;
        case 2: // seventeen digits, as other programs write them
            std::snprintf(text, sizeof text, "%.16e", std::ldexp(1.0 + rng.generateDouble(), rng.bounded(-40, 60)));
            v = std::strtod(text, nullptr);
            break;
        case 3: { // right at and around a half of the fifteenth digit
            const double q = double(100000000000000LL + qint64(rng.generate64() % 900000000000000ULL));
            std::snprintf(text, sizeof text, "%.0f5e%d", q, rng.bounded(-30, 2));
            v = std::nextafter(std::strtod(text, nullptr), rng.bounded(2) ? Inf : -Inf);
            if (rng.bounded(3) == 0)
                v = std::strtod(text, nullptr);
            break;
        }
        default: // subnormals
            v = std::ldexp(rng.generateDouble(), -1022);
            break;
        }
        QVERIFY(check(i % 2 ? v : -v));
    }
}

void TestValueCodec::numberFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");

    // What the engine renders for REALs and integers.
    QTest::newRow("real two") << QByteArray("2.0") << 2.0;
    QTest::newRow("integer") << QByteArray("5") << 5.0;
    QTest::newRow("negative") << QByteArray("-2.5") << -2.5;
    QTest::newRow("large real") << QByteArray("1.5e+20") << 1.5e20;
    QTest::newRow("small real") << QByteArray("1.0e-05") << 1e-5;
    QTest::newRow("exponent") << QByteArray("1e5") << 100000.0;
    QTest::newRow("capital exponent") << QByteArray("1.5E-7") << 1.5e-7;
    QTest::newRow("a third") << QByteArray("0.333333333333333") << 0.333333333333333;
    QTest::newRow("more than 15 digits") << QByteArray("0.1234567890123456789") << 0.123456789012346;
    QTest::newRow("trailing blanks") << QByteArray("5 ") << 5.0;

    // Starts like a number but is not one: 0, never null.
    QTest::newRow("comma decimal") << QByteArray("12,5") << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << 0.0;
    QTest::newRow("minus alone") << QByteArray("-") << 0.0;
    QTest::newRow("double minus") << QByteArray("--5") << 0.0;
    QTest::newRow("exponent without digits") << QByteArray("5e") << 0.0;
    QTest::newRow("unit after number") << QByteArray("12kg") << 0.0;
    QTest::newRow("engine's minus infinity") << QByteArray("-Inf") << 0.0;
    QTest::newRow("overflow") << QByteArray("1e999") << 0.0;
    QTest::newRow("negative overflow") << QByteArray("-1e999") << 0.0;
    QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;

    // Starts with something else: read from the first digit or "-".
    QTest::newRow("money") << QByteArray("R$ 1.234,56") << 1234.56;
    QTest::newRow("money with millions") << QByteArray("R$ 1.234.567,5") << 1234567.5;
    QTest::newRow("comma only") << QByteArray("US$ 12,5") << 12.5;
    QTest::newRow("point only") << QByteArray("US$ 12.5") << 12.5;
    QTest::newRow("leading blank") << QByteArray(" 5") << 5.0;
    QTest::newRow("plus sign") << QByteArray("+5") << 5.0;
    QTest::newRow("minus after letter") << QByteArray("x-5") << -5.0;
    QTest::newRow("two commas") << QByteArray("R$ 1,234,5") << 0.0;
    QTest::newRow("remainder not a number") << QByteArray("abc 12 kg") << 0.0;
    QTest::newRow("letters only") << QByteArray("abc") << 0.0;
    QTest::newRow("engine's infinity") << QByteArray("Inf") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("long money") << QByteArray("R$ 1" + QByteArray(200, '0') + ",5") << 1e200;
}

void TestValueCodec::numberFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    const double got = ValueCodec::numberFromText(text);
    QVERIFY2(sameDouble(got, value), describe(got, value).constData());
}

void TestValueCodec::dateLiteral_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("literal");

    QTest::newRow("padded month and day") << QDate(2013, 3, 5) << QStringLiteral("'2013-03-05'");
    QTest::newRow("end of year") << QDate(1999, 12, 31) << QStringLiteral("'1999-12-31'");
    QTest::newRow("three-digit year") << QDate(999, 1, 2) << QStringLiteral("'0999-01-02'");
    QTest::newRow("first year") << QDate(1, 1, 1) << QStringLiteral("'0001-01-01'");
    QTest::newRow("last year") << QDate(9999, 12, 31) << QStringLiteral("'9999-12-31'");
    // No 'yyyy-mm-dd' text for these: stored as no date.
    QTest::newRow("five-digit year") << QDate(10000, 1, 1) << QStringLiteral("NULL");
    QTest::newRow("year before Christ") << QDate(-5, 1, 1) << QStringLiteral("NULL");
    QTest::newRow("invalid") << QDate() << QStringLiteral("NULL");
}

void TestValueCodec::dateLiteral()
{
    QFETCH(QDate, date);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::dateLiteral(date), literal);
    const QByteArray text = literal == QStringLiteral("NULL") ? QByteArray() : literal.mid(1, 10).toLatin1();
    QCOMPARE(ValueCodec::dateText(date), text);
}

void TestValueCodec::dateFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("date"); // invalid: the field is null

    const QDate march5(2013, 3, 5);
    QTest::newRow("as written") << QByteArray("2013-03-05") << march5;
    QTest::newRow("time of day ignored") << QByteArray("2013-03-05 14:30:00") << march5;
    QTest::newRow("anything after ten characters") << QByteArray("2013-03-05xyz") << march5;
    QTest::newRow("unpadded") << QByteArray("2013-3-5") << march5;
    QTest::newRow("slashes") << QByteArray("2013/03/05") << march5;
    QTest::newRow("backslashes") << QByteArray("2013\\3\\5") << march5;
    QTest::newRow("runs of separators") << QByteArray("2013//3-/5") << march5;
    QTest::newRow("tail after day") << QByteArray("2013-3-05 14h") << march5;
    QTest::newRow("leading zeros") << QByteArray("02013/3/5") << march5;
    QTest::newRow("three-digit year") << QByteArray("0999-01-02") << QDate(999, 1, 2);
    QTest::newRow("leap day") << QByteArray("2012-02-29") << QDate(2012, 2, 29);
    QTest::newRow("day before zero date") << QByteArray("1899-12-29") << QDate(1899, 12, 29);

    QTest::newRow("day first") << QByteArray("05/03/2013") << QDate();
    QTest::newRow("no such day") << QByteArray("2013-02-30") << QDate();
    QTest::newRow("no such day, run form") << QByteArray("2013/2/30") << QDate();
    QTest::newRow("month 13") << QByteArray("2013-13-01") << QDate();
    QTest::newRow("month 0") << QByteArray("2013-00-05") << QDate();
    QTest::newRow("year 0") << QByteArray("0000-01-01") << QDate();
    QTest::newRow("letters in day") << QByteArray("2013-03-xx") << QDate();
    QTest::newRow("empty") << QByteArray("") << QDate();
    QTest::newRow("zero date") << QByteArray("1899-12-30") << QDate();
    QTest::newRow("zero date, run form") << QByteArray("1899/12/30") << QDate();
    QTest::newRow("day number from another program") << QByteArray("41338") << QDate();
    QTest::newRow("fractional day number") << QByteArray("41338.5") << QDate();
    QTest::newRow("no day") << QByteArray("2013-03") << QDate();
    QTest::newRow("blanks between") << QByteArray("2013 03 05") << QDate();
    QTest::newRow("five-digit year") << QByteArray("20130/3/5") << QDate();
    QTest::newRow("huge digit runs") << QByteArray(QByteArray(60, '9') + "/" + QByteArray(60, '1') + "/" + QByteArray(60, '1')) << QDate();
    QTest::newRow("huge day run") << QByteArray("2013/3/" + QByteArray(40, '0') + "5") << march5;
}

void TestValueCodec::dateFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(QDate, date);
    const std::optional<QDate> got = ValueCodec::dateFromText(text);
    if (date.isValid()) {
        QVERIFY(got.has_value());
        QCOMPARE(*got, date);
    } else {
        QVERIFY2(!got.has_value(), qPrintable(got ? got->toString(Qt::ISODate) : QString()));
    }
}

void TestValueCodec::everyWritableDateReadsBack()
{
    // Every day of a few centuries, plus the ends of the writable range.
    std::vector<QDate> dates;
    for (QDate d(1850, 1, 1); d.year() < 2150; d = d.addDays(1))
        dates.push_back(d);
    dates.push_back(QDate(1, 1, 1));
    dates.push_back(QDate(999, 12, 31));
    dates.push_back(QDate(9999, 12, 31));
    for (const QDate &d : dates) {
        const QByteArray text = ValueCodec::dateText(d);
        const std::optional<QDate> back = ValueCodec::dateFromText(text);
        if (d == QDate(1899, 12, 30)) {
            QVERIFY(!back);
            continue;
        }
        QVERIFY2(back && *back == d, text.constData());
    }
}

void TestValueCodec::textLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QStringLiteral("Joias") << QStringLiteral("'Joias'");
    QTest::newRow("apostrophe") << QStringLiteral("D'Ouro") << QStringLiteral("'D''Ouro'");
    QTest::newRow("only quotes") << QStringLiteral("''") << QStringLiteral("''''''");
    QTest::newRow("blanks kept") << QStringLiteral("  a b  ") << QStringLiteral("'  a b  '");
    QTest::newRow("accents") << QStringLiteral("Referência") << QStringLiteral("'Referência'");
    QTest::newRow("empty") << QString(QLatin1String("")) << QStringLiteral("''");
    QTest::newRow("statement inside") << QStringLiteral("x'); DROP TABLE calc; --")
                                      << QStringLiteral("'x''); DROP TABLE calc; --'");
}

void TestValueCodec::textLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::textLiteral(text), literal);
}

void TestValueCodec::textCutKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    const QString gem = QString::fromUcs4(U"\U0001F48E");
    const QString flag = QString::fromUcs4(U"\U0001F1E7\U0001F1F7"); // two regional indicators, one flag
    const QString eAcute = QStringLiteral("e\u0301");                   // e and a combining accent
    const auto xs = [](int n) { return QString(n, QLatin1Char('x')); };
    QTest::newRow("plain text") << xs(600) << xs(510);
    QTest::newRow("emoji across the cut") << xs(509) + gem + QStringLiteral("tail") << xs(509);
    QTest::newRow("emoji ending at the cut") << xs(508) + gem + QStringLiteral("tail") << xs(508) + gem;
    QTest::newRow("emoji exactly filling the room") << xs(508) + gem << xs(508) + gem;
    QTest::newRow("accent across the cut") << xs(509) + eAcute + QStringLiteral("tail") << xs(509);
    QTest::newRow("accent ending at the cut") << xs(508) + eAcute + QStringLiteral("tail") << xs(508) + eAcute;
    QTest::newRow("flag across the cut") << xs(507) + flag + QStringLiteral("tail") << xs(507);
    QTest::newRow("accented letters") << QString(600, QChar(0xE7)) << QString(510, QChar(0xE7));
    // One character longer than the room: cut between its code points, never to nothing.
    QTest::newRow("letter under 600 accents") << QStringLiteral("a") + QString(600, QChar(0x0301))
                                              << QStringLiteral("a") + QString(509, QChar(0x0301));
}

// The record keeps at most 510 units and never half a character, whether the
// text is written into it or loaded from the file.
void TestValueCodec::textCutKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);

    CostRecord r;
    r.setText(Field::Fornecedor, text);
    QCOMPARE(r.text(Field::Fornecedor), kept);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(ValueCodec::textFromStored(utf8.constData(), int(utf8.size())), kept);
    // What is kept goes to the file and back unchanged: no "?" for half a pair.
    QCOMPARE(QString::fromUtf8(kept.toUtf8()), kept);
    QVERIFY(kept.size() <= MaxTextLength);
}

void TestValueCodec::textFromStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");

    const QString smiley = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("utf-8") << QByteArray("Refer\xc3\xaancia") << QStringLiteral("Referência");
    QTest::newRow("blanks kept") << QByteArray(" D'Ouro ") << QStringLiteral(" D'Ouro ");
    QTest::newRow("invalid utf-8 replaced") << QByteArray("a\xff" "b") << QStringLiteral("a\uFFFDb");
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("longer than a record holds") << QByteArray(600, 'a') << QString(510, QLatin1Char('a'));
    QTest::newRow("exactly a record's length") << QByteArray(510, 'a') << QString(510, QLatin1Char('a'));
    QTest::newRow("pair across the limit")
        << QByteArray(QByteArray(509, 'a') + smiley.toUtf8() + "b") << QString(509, QLatin1Char('a'));
    QTest::newRow("pair within the limit")
        << QByteArray(QByteArray(508, 'a') + smiley.toUtf8() + "b") << QString(QString(508, QLatin1Char('a')) + smiley);
}

void TestValueCodec::textFromStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    const QString got = ValueCodec::textFromStored(stored.constData(), int(stored.size()));
    QCOMPARE(got, text);
    QVERIFY(!got.isNull()); // a stored empty text is a value, not a null
}

void TestValueCodec::fieldLiteral()
{
    CostRecord r;
    for (int c = 0; c < FieldCount; ++c)
        QCOMPARE(ValueCodec::fieldLiteral(r, fieldAt(c)), QStringLiteral("NULL"));

    r.setId(42);
    r.setText(Field::Fornecedor, QStringLiteral("D'Ouro"));
    r.setText(Field::Referencia, QString(QLatin1String("")));
    r.setDate(QDate(2013, 3, 5));
    r.setNumber(Field::CotacaoOuro, 1.0 / 3.0);
    r.setNumber(Field::MargemLucro, 0.0);
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Id), QStringLiteral("42"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Fornecedor), QStringLiteral("'D''Ouro'"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Referencia), QStringLiteral("''"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::DataCad), QStringLiteral("'2013-03-05'"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::CotacaoOuro), QStringLiteral("0.333333333333333"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::MargemLucro), QStringLiteral("0"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::CotacaoPrata), QStringLiteral("NULL"));

    r.clear(Field::Fornecedor);
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Fornecedor), QStringLiteral("NULL"));
}

// Whatever bytes a file holds, the readers give a sound value and never
// read past the length they are given (the buffers are exactly that long).
void TestValueCodec::readersSurviveAnyBytes()
{
    static const char alphabet[] = "0123456789-/\\.,eE+ R$x";
    QRandomGenerator rng(41338);
    for (int i = 0; i < 50000; ++i) {
        const int length = i % 50 == 0 ? int(rng.bounded(200, 600)) : int(rng.bounded(0, 24));
        std::vector<char> bytes(static_cast<size_t>(length));
        for (char &b : bytes) {
            b = rng.bounded(4) == 0 ? char(rng.bounded(256))
                                    : alphabet[rng.bounded(int(sizeof alphabet - 1))];
        }
        const char *data = bytes.empty() ? nullptr : bytes.data();

        const double n = ValueCodec::numberFromText(data, length);
        QVERIFY(std::isfinite(n));
        QVERIFY(sameDouble(ValueCodec::round15(n), n));

        if (const auto d = ValueCodec::dateFromText(data, length)) {
            QVERIFY(d->isValid());
            QVERIFY(d->year() >= 1 && d->year() <= 9999);
            QVERIFY(*d != QDate(1899, 12, 30));
        }

        QVERIFY(ValueCodec::textFromStored(data, length).size() <= MaxTextLength);
    }
}

// Literals made here go into a real calc table and come back through the
// engine's text form unchanged (numbers as their 15-digit rounding), and
// each column finds its row again when compared with the literal of the
// value read back.
void TestValueCodec::fileKeepsWhatWasWritten()
{
    CalcFile file;
    QVERIFY2(file.ok(), file.error().constData());

    CostRecord full;
    full.setText(Field::Fornecedor, QStringLiteral("D'Ouro Joias"));
    full.setText(Field::Referencia, QStringLiteral(" Referência 'A' "));
    full.setDate(QDate(2013, 3, 5));
    const double numbers[15] = {
        1.0 / 3.0, 0.1 + 0.2, 1e20, 750, 0.00001, 1.5e-7, -2.5, 0,
        123456789012345678.0, 1e15, 999999999999999.0, 2.5e-300, 1234.5, DBL_MAX, 5e-324,
    };
    for (int i = 0; i < 15; ++i)
        full.setNumber(fieldAt(int(Field::CotacaoOuro) + i), numbers[i]);

    CostRecord sparse; // empty text, nulls, and values unlike the full row's
    sparse.setText(Field::Fornecedor, QString(QLatin1String("")));
    sparse.setNumber(Field::CotacaoOuro, 2);
    sparse.setNumber(Field::CotacaoPrata, -0.0);

    QVERIFY2(file.exec(file.insertSql(full)), file.error().constData());
    const qint64 fullId = sqlite3_last_insert_rowid(file.db());
    QVERIFY2(file.exec(file.insertSql(sparse)), file.error().constData());
    const qint64 sparseId = sqlite3_last_insert_rowid(file.db());

    // Stored as the columns' affinities make them, texts in UTF-8.
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(DataCad) || ' ' || DataCad FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray("text 2013-03-05"));
    QCOMPARE(file.scalar(QStringLiteral("SELECT hex(Referencia) FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray(" Refer\xc3\xaancia 'A' ").toHex().toUpper());
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(VendaPrata) FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray("real"));
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(Fornecedor) || typeof(Referencia) FROM calc WHERE Id = %1").arg(sparseId)),
             QByteArray("textnull"));

    for (const auto &[written, id] : {std::pair{full, fullId}, std::pair{sparse, sparseId}}) {
        CostRecord back;
        QVERIFY(file.readBack(id, back));
        QCOMPARE(back.id(), qint32(id));
        for (int c = 1; c < FieldCount; ++c) {
            const Field f = fieldAt(c);
            const QByteArray name = fieldName(f).toLatin1();
            QVERIFY2(back.isNull(f) == written.isNull(f), name.constData());
            switch (fieldType(f)) {
            case FieldType::Number: {
                const double expected = ValueCodec::round15(written.number(f));
                QVERIFY2(back.number(f) == expected, (name + ": " + describe(back.number(f), expected)).constData());
                break;
            }
            case FieldType::Date:
                QCOMPARE(back.date(), written.date());
                break;
            case FieldType::Text:
                QCOMPARE(back.text(f), written.text(f));
                break;
            case FieldType::Integer:
                break;
            }
            // Writing what was read gives the literal first written.
            QCOMPARE(ValueCodec::fieldLiteral(back, f), ValueCodec::fieldLiteral(written, f));
        }

        for (int c = 0; c < FieldCount; ++c) {
            const Field f = fieldAt(c);
            const QString condition = back.isNull(f)
                ? fieldName(f) + QStringLiteral(" IS NULL")
                : fieldName(f) + QStringLiteral(" = ") + ValueCodec::fieldLiteral(back, f);
            const QByteArray found =
                file.scalar(QStringLiteral("SELECT group_concat(Id) FROM calc WHERE ") + condition);
            QVERIFY2(found == QByteArray::number(id), qPrintable(condition + QStringLiteral(" found ") + QString::fromLatin1(found)));
        }
    }
}

void TestValueCodec::fileValuesOfAnotherProgram_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored"); // an SQL expression, as another program wrote it
    QTest::addColumn<QString>("literal"); // the literal of what the field reads as

    const QString number = QStringLiteral("CotacaoOuro");
    QTest::newRow("integer in a REAL column") << number << QStringLiteral("5") << QStringLiteral("5");
    QTest::newRow("more than 15 digits") << number << QStringLiteral("0.12345678901234567") << QStringLiteral("0.123456789012346");
    QTest::newRow("large REAL") << number << QStringLiteral("1.5e20") << QStringLiteral("1.5E20");
    QTest::newRow("letters") << number << QStringLiteral("'abc'") << QStringLiteral("0");
    QTest::newRow("comma decimal") << number << QStringLiteral("'12,5'") << QStringLiteral("0");
    QTest::newRow("money text") << number << QStringLiteral("'R$ 1.234,56'") << QStringLiteral("1234.56");
    QTest::newRow("empty text") << number << QStringLiteral("''") << QStringLiteral("0");
    QTest::newRow("number NULL") << number << QStringLiteral("NULL") << QStringLiteral("NULL");

    const QString date = QStringLiteral("DataCad");
    QTest::newRow("unpadded date") << date << QStringLiteral("'2013-3-5'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("date with slashes") << date << QStringLiteral("'2013/03/05'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("date and time") << date << QStringLiteral("'2013-03-05 14:30:00'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("day first") << date << QStringLiteral("'05/03/2013'") << QStringLiteral("NULL");
    QTest::newRow("integer day number") << date << QStringLiteral("41338") << QStringLiteral("NULL");
    QTest::newRow("real day number") << date << QStringLiteral("41338.5") << QStringLiteral("NULL");
    QTest::newRow("zero date") << date << QStringLiteral("'1899-12-30'") << QStringLiteral("NULL");

    const QString text = QStringLiteral("Fornecedor");
    QTest::newRow("number in a text column") << text << QStringLiteral("12.5") << QStringLiteral("'12.5'");
    QTest::newRow("long text") << text << QStringLiteral("'%1'").arg(QString(600, QLatin1Char('x')))
                               << QStringLiteral("'%1'").arg(QString(510, QLatin1Char('x')));
    QTest::newRow("empty stays a value") << text << QStringLiteral("''") << QStringLiteral("''");
}

void TestValueCodec::fileValuesOfAnotherProgram()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, literal);

    CalcFile file;
    QVERIFY2(file.ok(), file.error().constData());
    QVERIFY2(file.exec(QStringLiteral("INSERT INTO calc (%1) VALUES (%2)").arg(column, stored)), file.error().constData());

    CostRecord back;
    QVERIFY(file.readBack(sqlite3_last_insert_rowid(file.db()), back));
    const std::optional<Field> f = fieldByName(column);
    QVERIFY(f.has_value());
    QCOMPARE(ValueCodec::fieldLiteral(back, *f), literal);
}

QTEST_GUILESS_MAIN(TestValueCodec)
#include "tst_valuecodec.moc"
