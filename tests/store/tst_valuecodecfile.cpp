// SPDX-License-Identifier: GPL-3.0-or-later
// The value encodings against a real SQLite file: any bytes read safely, what
// was written kept, and values another program stored.

#include "tests/store/ValueCodecTest.h"

// Runs the value codec against a real calc table held by CalcFile. The first test feeds random
// byte buffers straight to the number, date and text readers. The second inserts a full and a
// sparse CostRecord through insertSql, reads each back with readBack and checks values, literals
// and WHERE lookups. The third stores raw SQL expressions as another program might and checks what
// fieldLiteral makes of each field read back. Each test builds its own CalcFile and checks ok()
// before using it.
class TestValueCodecFile : public QObject {
    Q_OBJECT

private slots:

    void readersSurviveAnyBytes();

    void fileKeepsWhatWasWritten();
    void fileValuesOfAnotherProgram_data();
    void fileValuesOfAnotherProgram();
};

// Whatever bytes a file holds, the readers give a sound value and never
// read past the length they are given (the buffers are exactly that long).
void TestValueCodecFile::readersSurviveAnyBytes()
{
    // Characters found in numbers, dates and money texts, so most buffers look almost valid and
    // reach deep into the parsers; sizeof alphabet - 1 leaves the terminating NUL out of the
    // picks.
    static const char alphabet[] = "0123456789-/\\.,eE+ R$x";
    QRandomGenerator rng(41338);
    for (int i = 0; i < 50000; ++i) {
        // Every fiftieth buffer is 200 to 599 bytes, past the text limit, so the cut is exercised;
        // the rest are 0 to 23 bytes (the upper bound of bounded is excluded).
        const int length = i % 50 == 0 ? int(rng.bounded(200, 600)) : int(rng.bounded(0, 24));
        std::vector<char> bytes(static_cast<size_t>(length));
        for (char &b : bytes) {
            // One byte in four is any of the 256 values, including NUL and bytes that are invalid
            // UTF-8.
            b = rng.bounded(4) == 0 ? char(rng.bounded(256))
                                    : alphabet[rng.bounded(int(sizeof alphabet - 1))];
        }
        // An empty buffer goes in as a null pointer with length 0, so each reader is called with
        // no data at all.
        const char *data = bytes.empty() ? nullptr : bytes.data();

        // Whatever the bytes, the number is finite and already at its 15-digit rounding, so
        // round15 leaves it as it is.
        const double n = ValueCodec::numberFromText(data, length);
        QVERIFY(std::isfinite(n));
        QVERIFY(sameDouble(ValueCodec::round15(n), n));

        // A date, when one is given, lies in years 1 to 9999 and is never 1899-12-30, which the
        // readers treat as no date.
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
void TestValueCodecFile::fileKeepsWhatWasWritten()
{
    CalcFile file;
    QVERIFY2(file.ok(), file.error().constData());

    // Texts with an apostrophe, an accent and outer blanks test quoting, UTF-8 and that blanks are
    // kept.
    CostRecord full;
    full.setText(Field::Fornecedor, QStringLiteral("D'Ouro Joias"));
    full.setText(Field::Referencia, QStringLiteral(" Referência 'A' "));
    full.setDate(QDate(2013, 3, 5));
    // Written to fifteen consecutive fields from CotacaoOuro onward: values longer than 15 digits,
    // the points 1e-5 and 1e15 where notation switches, and DBL_MAX and 5e-324 at the ends of the
    // double range.
    const double numbers[15] = {
        1.0 / 3.0,
        0.1 + 0.2,
        1e20,
        750,
        0.00001,
        1.5e-7,
        -2.5,
        0,
        123456789012345678.0,
        1e15,
        999999999999999.0,
        2.5e-300,
        1234.5,
        DBL_MAX,
        5e-324,
    };
    for (int i = 0; i < 15; ++i)
        full.setNumber(fieldAt(int(Field::CotacaoOuro) + i), numbers[i]);

    // Fornecedor is an empty but non-null text; -0.0 is written as the literal "0"; every field
    // not set stays null.
    CostRecord sparse; // empty text, nulls, and values unlike the full row's
    sparse.setText(Field::Fornecedor, QString(QLatin1String("")));
    sparse.setNumber(Field::CotacaoOuro, 2);
    sparse.setNumber(Field::CotacaoPrata, -0.0);

    // The row id is read right after each insert, before the next one changes it.
    QVERIFY2(file.exec(file.insertSql(full)), file.error().constData());
    const qint64 fullId = sqlite3_last_insert_rowid(file.db());
    QVERIFY2(file.exec(file.insertSql(sparse)), file.error().constData());
    const qint64 sparseId = sqlite3_last_insert_rowid(file.db());

    // Stored as the columns' affinities make them, texts in UTF-8.
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(DataCad) || ' ' || DataCad FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray("text 2013-03-05"));
    // Comparing hex proves the stored bytes are the UTF-8 encoding, with blanks and quotes kept.
    QCOMPARE(file.scalar(QStringLiteral("SELECT hex(Referencia) FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray(" Refer\xc3\xaancia 'A' ").toHex().toUpper());
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(VendaPrata) FROM calc WHERE Id = %1").arg(fullId)),
             QByteArray("real"));
    // The empty Fornecedor stays a text value while the unset Referencia is NULL, giving
    // "textnull".
    QCOMPARE(file.scalar(QStringLiteral("SELECT typeof(Fornecedor) || typeof(Referencia) FROM calc WHERE Id = %1").arg(sparseId)),
             QByteArray("textnull"));

    for (const auto &[written, id] : {std::pair{full, fullId}, std::pair{sparse, sparseId}}) {
        CostRecord back;
        QVERIFY(file.readBack(id, back));
        QCOMPARE(back.id(), qint32(id));
        // Column 0 is left out here; the record's id is compared through back.id() above.
        for (int c = 1; c < FieldCount; ++c) {
            const Field f = fieldAt(c);
            const QByteArray name = fieldName(f).toLatin1();
            QVERIFY2(back.isNull(f) == written.isNull(f), name.constData());
            switch (fieldType(f)) {
            case FieldType::Number: {
                // A number returns as the 15-digit rounding of what was written, e.g. 1.0 / 3.0 as
                // 0.333333333333333; == also lets -0.0 match 0.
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
            // Integer fields get no value check here; the literal comparison below still covers
            // them.
            case FieldType::Integer:
                break;
            }
            // Writing what was read gives the literal first written.
            QCOMPARE(ValueCodec::fieldLiteral(back, f), ValueCodec::fieldLiteral(written, f));
        }

        // Every column's literal, used in a WHERE clause, must match only its own row:
        // group_concat would list both ids if the literal also hit the other row, or nothing if
        // the rounding did not hit the stored REAL.
        for (int c = 0; c < FieldCount; ++c) {
            const Field f = fieldAt(c);
            const QString condition = back.isNull(f)
                ? fieldName(f) + QStringLiteral(" IS NULL")
                : fieldName(f) + QStringLiteral(" = ") + ValueCodec::fieldLiteral(back, f);
            const QByteArray found = file.scalar(QStringLiteral("SELECT group_concat(Id) FROM calc WHERE ") + condition);
            QVERIFY2(found == QByteArray::number(id), qPrintable(condition + QStringLiteral(" found ") + QString::fromLatin1(found)));
        }
    }
}

void TestValueCodecFile::fileValuesOfAnotherProgram_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");  // an SQL expression, as another program wrote it
    QTest::addColumn<QString>("literal"); // the literal of what the field reads as

    // A text in a number column is read by the number reader: "12,5" gives 0, a money text is
    // parsed, an empty text reads 0 and only SQL NULL stays NULL.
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
    // Only year-month-day order is accepted; day numbers and 1899-12-30 come back as no date.
    QTest::newRow("unpadded date") << date << QStringLiteral("'2013-3-5'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("date with slashes") << date << QStringLiteral("'2013/03/05'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("date and time") << date << QStringLiteral("'2013-03-05 14:30:00'") << QStringLiteral("'2013-03-05'");
    QTest::newRow("day first") << date << QStringLiteral("'05/03/2013'") << QStringLiteral("NULL");
    QTest::newRow("integer day number") << date << QStringLiteral("41338") << QStringLiteral("NULL");
    QTest::newRow("real day number") << date << QStringLiteral("41338.5") << QStringLiteral("NULL");
    QTest::newRow("zero date") << date << QStringLiteral("'1899-12-30'") << QStringLiteral("NULL");

    const QString text = QStringLiteral("Fornecedor");
    // Fornecedor stores the unquoted 12.5 as text, so it reads back quoted.
    QTest::newRow("number in a text column") << text << QStringLiteral("12.5") << QStringLiteral("'12.5'");
    QTest::newRow("long text") << text << QStringLiteral("'%1'").arg(QString(600, QLatin1Char('x')))
                               << QStringLiteral("'%1'").arg(QString(510, QLatin1Char('x')));
    QTest::newRow("empty stays a value") << text << QStringLiteral("''") << QStringLiteral("''");
}

void TestValueCodecFile::fileValuesOfAnotherProgram()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, literal);

    CalcFile file;
    QVERIFY2(file.ok(), file.error().constData());
    // Only the one column is inserted; every other field of the row is null.
    QVERIFY2(file.exec(QStringLiteral("INSERT INTO calc (%1) VALUES (%2)").arg(column, stored)), file.error().constData());

    CostRecord back;
    QVERIFY(file.readBack(sqlite3_last_insert_rowid(file.db()), back));
    const std::optional<Field> f = fieldByName(column);
    QVERIFY(f.has_value());
    QCOMPARE(ValueCodec::fieldLiteral(back, *f), literal);
}

QTEST_GUILESS_MAIN(TestValueCodecFile)
#include "tst_valuecodecfile.moc"
