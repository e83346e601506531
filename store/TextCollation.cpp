// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/TextCollation.h"

#include <QCollator>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string_view>

namespace TextCollation {

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7e;
constexpr int Printable = LastPrintable - FirstPrintable + 1;

QCollator collatorFor(const QLocale &locale, Qt::CaseSensitivity cs)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(cs);
    return collator;
}

} // namespace

// ------------------------------------------------------------- ASCII keys

bool AsciiKeys::append(const QString &text, std::string &key) const
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    const size_t start = key.size();
    key.resize(start + 2 * size_t(n) + 1);
    char *out = key.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < FirstPrintable || u > LastPrintable) {
            key.resize(start);
            return false;
        }
        out[i] = char(m_primary[u - FirstPrintable]);
        out[n + 1 + i] = char(m_case[u - FirstPrintable]);
    }
    out[n] = 1;
    return true;
}

// Weights from the collator: the characters in its order; those a
// case-insensitive collator calls equal share a primary weight and are told
// apart by their case weight.
bool AsciiKeys::derive(const QCollator &caseSensitive, const QCollator &caseInsensitive)
{
    std::vector<QString> chars;
    for (char16_t u = FirstPrintable; u <= LastPrintable; ++u)
        chars.emplace_back(QChar(u));
    std::vector<int> order(Printable);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return caseSensitive.compare(chars[size_t(a)], chars[size_t(b)]) < 0; });
    int primary = 2, tertiary = 1;
    for (int i = 0; i < Printable; ++i) {
        const QString &here = chars[size_t(order[size_t(i)])];
        if (i > 0) {
            const QString &before = chars[size_t(order[size_t(i - 1)])];
            if (caseSensitive.compare(before, here) >= 0)
                return false;
            const int loose = caseInsensitive.compare(before, here);
            if (loose > 0)
                return false;
            if (loose < 0) {
                ++primary;
                tertiary = 1;
            } else {
                ++tertiary;
            }
        }
        m_primary[size_t(order[size_t(i)])] = std::uint8_t(primary);
        m_case[size_t(order[size_t(i)])] = std::uint8_t(tertiary);
    }
    return true;
}

// Every text of up to two printable characters, ordered by key, must come
// out strictly ascending under the collator: this catches characters told
// apart only by accent weight, and pairs the locale sorts as one letter.
bool AsciiKeys::agreesWith(const QCollator &collator) const
{
    std::vector<QString> texts;
    texts.reserve(1 + Printable + Printable * Printable);
    texts.emplace_back(QLatin1String(""));
    for (char16_t a = FirstPrintable; a <= LastPrintable; ++a) {
        texts.emplace_back(QChar(a));
        for (char16_t b = FirstPrintable; b <= LastPrintable; ++b) {
            const QChar pair[2] = {QChar(a), QChar(b)};
            texts.emplace_back(pair, 2);
        }
    }
    std::vector<std::string> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        append(texts[i], keys[i]);
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    for (size_t i = 1; i < order.size(); ++i) {
        if (!(keys[order[i - 1]] < keys[order[i]]) || collator.compare(texts[order[i - 1]], texts[order[i]]) >= 0)
            return false;
    }
    return true;
}

const AsciiKeys *AsciiKeys::forLocale(const QLocale &locale)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<AsciiKeys>> known;
    QMutexLocker lock(&mutex);
    const QString name = locale.name() + QLatin1Char('/') + locale.bcp47Name();
    const auto found = known.find(name);
    if (found != known.end())
        return found->second.get();
    std::unique_ptr<AsciiKeys> keys(new AsciiKeys);
    const QCollator sensitive = collatorFor(locale, Qt::CaseSensitive);
    if (!keys->derive(sensitive, collatorFor(locale, Qt::CaseInsensitive)) || !keys->agreesWith(sensitive))
        keys.reset();
    return known.emplace(name, std::move(keys)).first->second.get();
}

// ------------------------------------------------------------------ ranks

namespace {

// With this many texts the collator's keys are made and sorted on two threads.
constexpr size_t WorthAThread = 20000;
// Below this many texts the collator's own keys are cheap enough.
constexpr size_t WorthAsciiKeys = 2000;

// The collation key of every text. Making them is most of the collator's
// work, and each is independent: with many texts the second half is made
// on a thread of its own, with a collator of its own (a collator is not to
// be shared between threads).
std::vector<QCollatorSortKey> sortKeys(const std::vector<QString> &texts, const std::vector<std::uint32_t> &which,
                                       const QCollator &collator)
{
    std::vector<QCollatorSortKey> keys(which.size(), QCollatorSortKey(collator.sortKey(QString())));
    const size_t half = which.size() >= WorthAThread && QThread::idealThreadCount() > 1 ? which.size() / 2
                                                                                        : which.size();
    std::unique_ptr<QThread> helper;
    if (half < which.size()) {
        const QLocale locale = collator.locale();
        helper.reset(QThread::create([&texts, &which, &keys, half, locale] {
            const QCollator own = collatorFor(locale, Qt::CaseSensitive);
            for (size_t i = half; i < which.size(); ++i)
                keys[i] = own.sortKey(texts[which[i]]);
        }));
        helper->start();
    }
    for (size_t i = 0; i < half; ++i)
        keys[i] = collator.sortKey(texts[which[i]]);
    if (helper)
        helper->wait();
    return keys;
}

// Positions into `keys` (or `which`) in ascending order, stable.
template <typename Less>
std::vector<std::uint32_t> sortedPositions(size_t count, bool twoThreads, Less less)
{
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    if (twoThreads && count >= WorthAThread && QThread::idealThreadCount() > 1) {
        const auto middle = order.begin() + std::ptrdiff_t(count / 2);
        std::unique_ptr<QThread> helper(QThread::create([&] { std::sort(middle, order.end(), less); }));
        helper->start();
        std::sort(order.begin(), middle, less);
        helper->wait();
        std::inplace_merge(order.begin(), middle, order.end(), less);
    } else {
        std::sort(order.begin(), order.end(), less);
    }
    return order;
}

// A text's ASCII key: its first eight bytes as one number (zeros after a
// shorter key, which no key byte is), and where the rest lies.
struct AsciiEntry {
    std::uint64_t head = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t text = 0;
};

std::uint64_t headOf(const char *key, size_t length)
{
    unsigned char b[8] = {};
    std::memcpy(b, key, std::min<size_t>(length, 8));
    std::uint64_t head = 0;
    for (const unsigned char c : b)
        head = (head << 8) | c;
    return head;
}

} // namespace

std::uint32_t rank(const std::vector<QString> &texts, const QLocale &locale, bool keysWork,
                   std::vector<std::uint32_t> &ranks)
{
    ranks.assign(texts.size(), 0);
    if (texts.empty())
        return 0;
    const QCollator collator = collatorFor(locale, Qt::CaseSensitive);

    if (!keysWork) {
        const auto order = sortedPositions(texts.size(), false, [&](std::uint32_t a, std::uint32_t b) {
            return collator.compare(texts[a], texts[b]) < 0;
        });
        std::uint32_t count = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || collator.compare(texts[order[i - 1]], texts[order[i]]) != 0)
                ++count;
            ranks[order[i]] = count;
        }
        return count;
    }

    // Printable ASCII texts by their own keys; the rest by the collator's.
    std::string bytes;
    std::vector<AsciiEntry> ascii;
    std::vector<std::uint32_t> other;
    const AsciiKeys *asciiKeys = texts.size() >= WorthAsciiKeys ? AsciiKeys::forLocale(locale) : nullptr;
    if (asciiKeys) {
        ascii.reserve(texts.size());
        for (std::uint32_t i = 0; i < texts.size(); ++i) {
            const size_t at = bytes.size();
            if (asciiKeys->append(texts[i], bytes))
                ascii.push_back({0, std::uint32_t(at), std::uint32_t(bytes.size() - at), i});
            else
                other.push_back(i);
        }
        // Each other text is placed among the ASCII ones by the collator,
        // a binary search each: worth it only while they are few.
        size_t steps = 1;
        while ((size_t(1) << steps) < ascii.size())
            ++steps;
        if (other.size() * (steps + 2) > ascii.size() / 8) {
            ascii.clear();
            other.clear();
        }
    }
    if (ascii.empty()) {
        other.resize(texts.size());
        std::iota(other.begin(), other.end(), 0u);
    }
    for (AsciiEntry &e : ascii)
        e.head = headOf(bytes.data() + e.offset, e.length);
    const auto tail = [&](const AsciiEntry &e) {
        return e.length > 8 ? std::string_view(bytes.data() + e.offset + 8, e.length - 8) : std::string_view();
    };
    std::sort(ascii.begin(), ascii.end(), [&](const AsciiEntry &a, const AsciiEntry &b) {
        return a.head != b.head ? a.head < b.head : tail(a) < tail(b);
    });

    std::vector<QCollatorSortKey> keys = sortKeys(texts, other, collator);
    const auto otherOrder = sortedPositions(other.size(), true, [&](std::uint32_t a, std::uint32_t b) {
        return keys[a].compare(keys[b]) < 0;
    });

    // Merge: each other text goes before the first ASCII text not below it.
    std::uint32_t count = 0;
    bool havePrevious = false, previousAscii = false;
    std::uint32_t previous = 0; // an index into ascii, or a position into other
    const auto place = [&](bool isAscii, std::uint32_t at) {
        bool equal = false;
        if (havePrevious) {
            if (isAscii && previousAscii)
                equal = ascii[previous].head == ascii[at].head && tail(ascii[previous]) == tail(ascii[at]);
            else if (!isAscii && !previousAscii)
                equal = keys[previous].compare(keys[at]) == 0;
            else
                equal = collator.compare(texts[previousAscii ? ascii[previous].text : other[previous]],
                                         texts[isAscii ? ascii[at].text : other[at]])
                    == 0;
        }
        if (!equal)
            ++count;
        ranks[isAscii ? ascii[at].text : other[at]] = count;
        havePrevious = true;
        previousAscii = isAscii;
        previous = at;
    };
    std::uint32_t next = 0;
    for (const std::uint32_t o : otherOrder) {
        const QString &text = texts[other[o]];
        const auto end = std::partition_point(ascii.begin() + next, ascii.end(), [&](const AsciiEntry &e) {
            return collator.compare(texts[e.text], text) < 0;
        });
        for (const std::uint32_t stop = std::uint32_t(end - ascii.begin()); next < stop; ++next)
            place(true, next);
        place(false, o);
    }
    for (; next < ascii.size(); ++next)
        place(true, next);
    return count;
}

} // namespace TextCollation
