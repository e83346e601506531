// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and texts of the calc table, both ways, and a field's literal.

#include "tests/store/ValueCodecTest.h"

// Checks the date and text encodings and fieldLiteral without any file. Dates go out through
// dateLiteral and dateText as padded yyyy-mm-dd and come back through dateFromText, which takes
// loose separators but refuses other orders, impossible days and 1899-12-30. Texts are quoted by
// textLiteral and decoded by textFromStored, which, like CostRecord::setText, keeps at most 510
// units and never a part of a character. Writers and readers are paired: every writable date over
// three centuries must read back, and the record setter and stored-text reader must keep the same
// prefix of one input.
class TestValueCodecText : public QObject {
    Q_OBJECT

private slots:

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
};

void TestValueCodecText::dateLiteral_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("literal");

    QTest::newRow("padded month and day") << QDate(2013, 3, 5) << QStringLiteral("'2013-03-05'");
    QTest::newRow("end of year") << QDate(1999, 12, 31) << QStringLiteral("'1999-12-31'");
    // Years below 1000 are padded to four digits.
    QTest::newRow("three-digit year") << QDate(999, 1, 2) << QStringLiteral("'0999-01-02'");
    QTest::newRow("first year") << QDate(1, 1, 1) << QStringLiteral("'0001-01-01'");
    QTest::newRow("last year") << QDate(9999, 12, 31) << QStringLiteral("'9999-12-31'");
    // No 'yyyy-mm-dd' text for these: stored as no date.
    QTest::newRow("five-digit year") << QDate(10000, 1, 1) << QStringLiteral("NULL");
    // A negative year has no four-digit form, so the literal is NULL.
    QTest::newRow("year before Christ") << QDate(-5, 1, 1) << QStringLiteral("NULL");
    QTest::newRow("invalid") << QDate() << QStringLiteral("NULL");
}

void TestValueCodecText::dateLiteral()
{
    QFETCH(QDate, date);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::dateLiteral(date), literal);
    // dateText is the literal without its quotes, e.g. "'2013-03-05'" gives "2013-03-05"; for a
    // NULL literal it is an empty array.
    const QByteArray text = literal == QStringLiteral("NULL") ? QByteArray() : literal.mid(1, 10).toLatin1();
    QCOMPARE(ValueCodec::dateText(date), text);
}

void TestValueCodecText::dateFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    // An invalid expected date means the reader must return no value at all.
    QTest::addColumn<QDate>("date"); // invalid: the field is null

    const QDate march5(2013, 3, 5);
    QTest::newRow("as written") << QByteArray("2013-03-05") << march5;
    // Everything after the day is ignored, whether time of day or other characters.
    QTest::newRow("time of day ignored") << QByteArray("2013-03-05 14:30:00") << march5;
    QTest::newRow("anything after ten characters") << QByteArray("2013-03-05xyz") << march5;
    QTest::newRow("unpadded") << QByteArray("2013-3-5") << march5;
    QTest::newRow("slashes") << QByteArray("2013/03/05") << march5;
    QTest::newRow("backslashes") << QByteArray("2013\\3\\5") << march5;
    // Runs of '-', '/' and '\' are one separator, so "2013//3-/5" is 2013, 3, 5.
    QTest::newRow("runs of separators") << QByteArray("2013//3-/5") << march5;
    QTest::newRow("tail after day") << QByteArray("2013-3-05 14h") << march5;
    // Leading zeros are skipped, so "02013" is year 2013, while "20130" below is refused as a
    // five-digit year.
    QTest::newRow("leading zeros") << QByteArray("02013/3/5") << march5;
    QTest::newRow("three-digit year") << QByteArray("0999-01-02") << QDate(999, 1, 2);
    QTest::newRow("leap day") << QByteArray("2012-02-29") << QDate(2012, 2, 29);
    // Only 1899-12-30 itself is refused; the day before is an ordinary date.
    QTest::newRow("day before zero date") << QByteArray("1899-12-29") << QDate(1899, 12, 29);

    // Day-first text gives no date rather than a swapped one.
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
    // Blanks are not separators.
    QTest::newRow("blanks between") << QByteArray("2013 03 05") << QDate();
    QTest::newRow("five-digit year") << QByteArray("20130/3/5") << QDate();
    // Runs of 60 nines or ones give no date, yet any number of leading zeros still leave day 5 in
    // the next row.
    QTest::newRow("huge digit runs") << QByteArray(QByteArray(60, '9') + "/" + QByteArray(60, '1') + "/" + QByteArray(60, '1')) << QDate();
    QTest::newRow("huge day run") << QByteArray("2013/3/" + QByteArray(40, '0') + "5") << march5;
}

void TestValueCodecText::dateFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(QDate, date);
    const std::optional<QDate> got = ValueCodec::dateFromText(text);
    if (date.isValid()) {
        QVERIFY(got.has_value());
        QCOMPARE(*got, date);
    } else {
        // On failure the message shows the wrongly returned date in ISO form.
        QVERIFY2(!got.has_value(), qPrintable(got ? got->toString(Qt::ISODate) : QString()));
    }
}

void TestValueCodecText::everyWritableDateReadsBack()
{
    // Every day of a few centuries, plus the ends of the writable range.
    std::vector<QDate> dates;
    // 1850-01-01 up to 2149-12-31: 300 years with 73 leap days, 109,573 dates.
    for (QDate d(1850, 1, 1); d.year() < 2150; d = d.addDays(1))
        dates.push_back(d);
    dates.push_back(QDate(1, 1, 1));
    dates.push_back(QDate(999, 12, 31));
    dates.push_back(QDate(9999, 12, 31));
    for (const QDate &d : dates) {
        const QByteArray text = ValueCodec::dateText(d);
        const std::optional<QDate> back = ValueCodec::dateFromText(text);
        // dateText writes 1899-12-30 like any day, but it reads back as no date, so it is the one
        // expected exception.
        if (d == QDate(1899, 12, 30)) {
            QVERIFY(!back);
            continue;
        }
        // Every other date, including years 1, 999 and 9999, must come back exactly.
        QVERIFY2(back && *back == d, text.constData());
    }
}

void TestValueCodecText::textLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QStringLiteral("Joias") << QStringLiteral("'Joias'");
    QTest::newRow("apostrophe") << QStringLiteral("D'Ouro") << QStringLiteral("'D''Ouro'");
    // Each apostrophe is doubled and the whole enclosed in quotes: two quotes become four, plus
    // two, six in all.
    QTest::newRow("only quotes") << QStringLiteral("''") << QStringLiteral("''''''");
    QTest::newRow("blanks kept") << QStringLiteral("  a b  ") << QStringLiteral("'  a b  '");
    QTest::newRow("accents") << QStringLiteral("Referência") << QStringLiteral("'Referência'");
    // An empty but non-null QString is a value, quoted as '' rather than NULL.
    QTest::newRow("empty") << QString(QLatin1String("")) << QStringLiteral("''");
    // The doubled apostrophe keeps the whole statement inside one literal.
    QTest::newRow("statement inside") << QStringLiteral("x'); DROP TABLE calc; --")
                                      << QStringLiteral("'x''); DROP TABLE calc; --'");
}

void TestValueCodecText::textLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::textLiteral(text), literal);
}

void TestValueCodecText::textCutKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    // One code point outside the BMP, two UTF-16 units; the flag is two such pairs, four units
    // drawn as one character.
    const QString gem = QString::fromUcs4(U"\U0001F48E");
    const QString flag = QString::fromUcs4(U"\U0001F1E7\U0001F1F7"); // two regional indicators, one flag
    const QString eAcute = QStringLiteral("e\u0301");                // e and a combining accent
    const auto xs = [](int n) { return QString(n, QLatin1Char('x')); };
    QTest::newRow("plain text") << xs(600) << xs(510);
    // 509 plus the two units of the pair make 511, over the limit of 510, so the whole pair is
    // dropped with what follows.
    QTest::newRow("emoji across the cut") << xs(509) + gem + QStringLiteral("tail") << xs(509);
    QTest::newRow("emoji ending at the cut") << xs(508) + gem + QStringLiteral("tail") << xs(508) + gem;
    QTest::newRow("emoji exactly filling the room") << xs(508) + gem << xs(508) + gem;
    // 509 plus e and its accent make 511: the e goes with the accent, not just the accent alone.
    QTest::newRow("accent across the cut") << xs(509) + eAcute + QStringLiteral("tail") << xs(509);
    QTest::newRow("accent ending at the cut") << xs(508) + eAcute + QStringLiteral("tail") << xs(508) + eAcute;
    // 507 plus four units make 511; the whole flag is dropped even though its first indicator
    // alone would fit.
    QTest::newRow("flag across the cut") << xs(507) + flag + QStringLiteral("tail") << xs(507);
    // Each ç is one unit but two UTF-8 bytes, so the limit counts units: 600 become 510.
    QTest::newRow("accented letters") << QString(600, QChar(0xE7)) << QString(510, QChar(0xE7));
    // One character longer than the room: cut between its code points, never to nothing.
    QTest::newRow("letter under 600 accents") << QStringLiteral("a") + QString(600, QChar(0x0301))
                                              << QStringLiteral("a") + QString(509, QChar(0x0301));
}

// The record keeps at most 510 units and never half a character, whether the
// text is written into it or loaded from the file.
void TestValueCodecText::textCutKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);

    CostRecord r;
    r.setText(Field::Fornecedor, text);
    // The record setter and the reader of stored UTF-8 must cut one input to the same prefix.
    QCOMPARE(r.text(Field::Fornecedor), kept);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(ValueCodec::textFromStored(utf8.constData(), int(utf8.size())), kept);
    // What is kept goes to the file and back unchanged: no "?" for half a pair.
    QCOMPARE(QString::fromUtf8(kept.toUtf8()), kept);
    QVERIFY(kept.size() <= MaxTextLength);
}

void TestValueCodecText::textFromStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");

    const QString smiley = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("utf-8") << QByteArray("Refer\xc3\xaancia") << QStringLiteral("Referência");
    QTest::newRow("blanks kept") << QByteArray(" D'Ouro ") << QStringLiteral(" D'Ouro ");
    // The invalid byte 0xFF becomes U+FFFD, so decoding never fails.
    QTest::newRow("invalid utf-8 replaced") << QByteArray("a\xff"
                                                          "b")
                                            << QStringLiteral("a\uFFFDb");
    // The expected null QString equals any empty string; that the result is not null is checked
    // separately.
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("longer than a record holds") << QByteArray(600, 'a') << QString(510, QLatin1Char('a'));
    QTest::newRow("exactly a record's length") << QByteArray(510, 'a') << QString(510, QLatin1Char('a'));
    // 509 bytes plus the four-byte smiley make 511 units, so the smiley and the b after it are
    // dropped.
    QTest::newRow("pair across the limit")
        << QByteArray(QByteArray(509, 'a') + smiley.toUtf8() + "b") << QString(509, QLatin1Char('a'));
    QTest::newRow("pair within the limit")
        << QByteArray(QByteArray(508, 'a') + smiley.toUtf8() + "b") << QString(QString(508, QLatin1Char('a')) + smiley);
}

void TestValueCodecText::textFromStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    const QString got = ValueCodec::textFromStored(stored.constData(), int(stored.size()));
    QCOMPARE(got, text);
    QVERIFY(!got.isNull()); // a stored empty text is a value, not a null
}

void TestValueCodecText::fieldLiteral()
{
    CostRecord r;
    // On a fresh record every field, the id included, is NULL.
    for (int c = 0; c < FieldCount; ++c)
        QCOMPARE(ValueCodec::fieldLiteral(r, fieldAt(c)), QStringLiteral("NULL"));

    r.setId(42);
    r.setText(Field::Fornecedor, QStringLiteral("D'Ouro"));
    r.setText(Field::Referencia, QString(QLatin1String("")));
    r.setDate(QDate(2013, 3, 5));
    r.setNumber(Field::CotacaoOuro, 1.0 / 3.0);
    // 0.0 is a set value and gives "0"; CotacaoPrata, never set, stays NULL.
    r.setNumber(Field::MargemLucro, 0.0);
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Id), QStringLiteral("42"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Fornecedor), QStringLiteral("'D''Ouro'"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Referencia), QStringLiteral("''"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::DataCad), QStringLiteral("'2013-03-05'"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::CotacaoOuro), QStringLiteral("0.333333333333333"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::MargemLucro), QStringLiteral("0"));
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::CotacaoPrata), QStringLiteral("NULL"));

    // clear makes a field null again, so its literal returns to NULL.
    r.clear(Field::Fornecedor);
    QCOMPARE(ValueCodec::fieldLiteral(r, Field::Fornecedor), QStringLiteral("NULL"));
}

QTEST_GUILESS_MAIN(TestValueCodecText)
#include "tst_valuecodectext.moc"
