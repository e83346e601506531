// SPDX-License-Identifier: GPL-3.0-or-later
// The title-click sort's text order: the quick ASCII keys and the ranks
// built on them must give exactly the collator's order.
#include "platform/Platform.h"
#include "store/TextCollation.h"

#include <QCollator>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// The reference order for both tests. Being case-sensitive, it ranks "a" and "A" apart, and the
// keys and ranks must do the same.
QCollator caseSensitive(const QLocale &locale)
{
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
}

// Reduces a comparison result to -1, 0 or 1 (sign(-7) is -1), because std::string::compare and
// QCollator::compare promise only the sign.
int sign(int v) { return (v > 0) - (v < 0); }

// Texts that tell collations apart: case, digits against letters,
// punctuation and blanks, prefixes, the empty text.
QStringList trickyAscii()
{
    // Covers the empty text as well.
    return {QLatin1String(""), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ab"), QStringLiteral("Ab"),
            QStringLiteral("aB"), QStringLiteral("AB"), QStringLiteral("a-b"), QStringLiteral("a b"),
            QStringLiteral("a_b"), QStringLiteral("a.b"), QStringLiteral("a'b"), QStringLiteral("ab1"),
            QStringLiteral("ab10"), QStringLiteral("ab2"), QStringLiteral("AN-1002"), QStringLiteral("AN-102"),
            QStringLiteral("an-102"), QStringLiteral("An-102"), QStringLiteral("10"), QStringLiteral("9"),
            QStringLiteral("B4"), QStringLiteral("84"), QStringLiteral("z"), QStringLiteral("Z"), QStringLiteral("~"),
            QStringLiteral("!"), QStringLiteral(" "), QStringLiteral("  a"), QStringLiteral("co-op"),
            QStringLiteral("coop"), QStringLiteral("Co-op"), QStringLiteral("ch"), QStringLiteral("cz"),
            QStringLiteral("h"), QStringLiteral("aa"), QStringLiteral("Aa"), QStringLiteral("ll"),
            QStringLiteral("lz"), QStringLiteral("$5"), QStringLiteral("R$ 1,00"), QStringLiteral("{x}"),
            QStringLiteral("x@y"), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("agua")};
}

// Texts the ASCII keys leave to the collator: accents, decomposed
// letters, a character the collator ignores, a tab.
QStringList otherTexts()
{
    return {QStringLiteral("\u00c1gua"), QStringLiteral("Jos\u00e9"),
            QStringLiteral("Jose\u0301"), QStringLiteral("\u00c2nfora 2"), QStringLiteral("a\u200bb"),
            QStringLiteral("\ta"), QStringLiteral("\u00e9"), QStringLiteral("\u00c9"), QStringLiteral("\u00df")};
}

} // namespace

class TestTextCollation : public QObject {
    Q_OBJECT
private slots:
    void asciiKeysOrderAsTheCollator_data();
    void asciiKeysOrderAsTheCollator();
    void ranksFollowTheCollator_data();
    void ranksFollowTheCollator();
};

void TestTextCollation::asciiKeysOrderAsTheCollator_data()
{
    QTest::addColumn<QString>("locale");
    // True when forLocale hands back keys for that locale.
    QTest::addColumn<bool>("quick"); // whether the ASCII keys stand for it
    QTest::newRow("Brazilian Portuguese") << QStringLiteral("pt_BR") << true;
    QTest::newRow("English") << QStringLiteral("en_US") << true;
    QTest::newRow("German") << QStringLiteral("de_DE") << true;
    // "ch" sorts after "h" as one letter: one character at a time cannot say so.
    QTest::newRow("Czech") << QStringLiteral("cs_CZ") << false;
    // Capitals first, and "aa" after "z".
    QTest::newRow("Danish") << QStringLiteral("da_DK") << false;
    // Plain character codes, where capitals come before every small letter.
    QTest::newRow("C") << QStringLiteral("C") << false;
}

void TestTextCollation::asciiKeysOrderAsTheCollator()
{
    QFETCH(QString, locale);
    QFETCH(bool, quick);
    // Skipped where the platform cannot make collator sort keys.
    if (!Platform::collatorSortKeysWork())
        QSKIP("this system's texts are compared pair by pair; no keys are made");
    const QLocale l(locale);
    const TextCollation::AsciiKeys *keys = TextCollation::AsciiKeys::forLocale(l);
    QCOMPARE(keys != nullptr, quick);
    if (!keys)
        return;
    // A second lookup must return the same pointer.
    QVERIFY(keys == TextCollation::AsciiKeys::forLocale(l)); // read once
    const QCollator collator = caseSensitive(l);
    const QStringList texts = trickyAscii();
    for (const QString &a : texts) {
        std::string ka;
        // Each tricky text must be accepted. Every ordered pair is then checked, including a text
        // against itself, which must give 0 on both sides.
        QVERIFY(keys->append(a, ka));
        for (const QString &b : texts) {
            std::string kb;
            // Not checked here, because each tricky text is already checked as a in the outer
            // loop.
            keys->append(b, kb);
            QVERIFY2(sign(ka.compare(kb)) == sign(collator.compare(a, b)),
                     qPrintable(QLatin1Char('"') + a + QStringLiteral("\" against \"") + b + QLatin1Char('"')));
        }
    }
    for (const QString &t : otherTexts()) {
        // Prefilled so any partial write is caught: a refused text must return false and leave the
        // target string as it was.
        std::string key = "kept";
        QVERIFY(!keys->append(t, key));
        QCOMPARE(key, std::string("kept"));
    }
}

void TestTextCollation::ranksFollowTheCollator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("generated"); // ASCII references added to the tricky texts
    QTest::addColumn<int>("others");    // how many times the non-ASCII texts are added
    QTest::addColumn<bool>("keysWork");
    QTest::newRow("few texts, the collator's keys") << QStringLiteral("pt_BR") << 0 << 1 << true;
    QTest::newRow("many ASCII, a few others placed among them") << QStringLiteral("pt_BR") << 5000 << 1 << true;
    QTest::newRow("many ASCII only") << QStringLiteral("pt_BR") << 5000 << 0 << true;
    QTest::newRow("many others, the collator's keys") << QStringLiteral("pt_BR") << 5000 << 100 << true;
    QTest::newRow("a locale the ASCII keys cannot stand for") << QStringLiteral("cs_CZ") << 5000 << 1 << true;
    QTest::newRow("compared pair by pair") << QStringLiteral("pt_BR") << 3000 << 1 << false;
}

void TestTextCollation::ranksFollowTheCollator()
{
    QFETCH(QString, locale);
    QFETCH(int, generated);
    QFETCH(int, others);
    QFETCH(bool, keysWork);
    if (keysWork && !Platform::collatorSortKeysWork())
        QSKIP("this system's texts are compared pair by pair; no keys are made");
    std::vector<QString> texts;
    for (const QString &t : trickyAscii())
        texts.push_back(t);
    const char *kinds[] = {"AN", "an", "BR", "Co", "pu", "PI"};
    // Each number is spread over 0 to 3999 with its prefix taken in turn: i = 1 gives "an-3919".
    for (int i = 0; i < generated; ++i)
        texts.push_back(QStringLiteral("%1-%2").arg(QLatin1String(kinds[i % 6])).arg((i * 7919) % 4000));
    for (int k = 0; k < others; ++k) {
        for (const QString &t : otherTexts())
            texts.push_back(k == 0 ? t : t + QString::number(k));
    }
    // The same texts again, in characters of their own.
    for (const QString &t : trickyAscii())
        texts.push_back(QString(t.constData(), t.size()));

    std::vector<std::uint32_t> ranks;
    // Returns the highest rank given.
    const std::uint32_t count = TextCollation::rank(texts, QLocale(locale), keysWork, ranks);
    QCOMPARE(ranks.size(), texts.size());
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ranks[a] < ranks[b]; });
    // Ranks start at 1, and the last one equals the returned count.
    QCOMPARE(ranks[order.front()], 1u);
    QCOMPARE(ranks[order.back()], count);
    const QCollator collator = caseSensitive(QLocale(locale));
    for (size_t i = 1; i < order.size(); ++i) {
        const QString &a = texts[order[i - 1]], &b = texts[order[i]];
        const int expected = sign(collator.compare(a, b));
        // After the stable sort an earlier text never has the higher rank, so got is 0 or -1. The
        // collator must therefore never put the earlier text after the later one.
        const int got = ranks[order[i - 1]] == ranks[order[i]] ? 0 : -1;
        QVERIFY2(got == expected, qPrintable(QLatin1Char('"') + a + QStringLiteral("\" then \"") + b + QStringLiteral("\": ") + QString::number(expected)));
        // Neighbouring ranks differ by at most 1, so ranks leave no gaps: three texts where two
        // are equal get ranks 1, 1, 2 and a count of 2.
        QVERIFY(ranks[order[i]] - ranks[order[i - 1]] <= 1);
    }
}

QTEST_GUILESS_MAIN(TestTextCollation)
#include "tst_textcollation.moc"
