// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"
#include "store/RecordSet.h"
#include "store/RecordSetRows.h"
#include "store/StoreError.h"
#include "store/TextCollation.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Null first, then NaN, then ordinary values.
int numberGroup(const CostRecord &r, Field f)
{
    if (r.isNull(f))
        return 0;
    return std::isnan(r.number(f)) ? 1 : 2;
}

} // namespace

// ------------------------------------------------------------------ sorting

bool RecordSet::lessForSort(const CostRecord &a, const CostRecord &b) const
{
    const Field f = m_sortField;
    if (m_sortFieldName.isEmpty())
        return false;
    switch (fieldType(f)) {
    case FieldType::Text: {
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        QCollator collator(FormatSettings::global().locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator.compare(a.text(f), b.text(f)) < 0;
    }
    case FieldType::Number: {
        const int ga = numberGroup(a, f), gb = numberGroup(b, f);
        if (ga != gb || ga < 2)
            return ga < gb;
        return a.number(f) < b.number(f);
    }
    case FieldType::Date:
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        return a.day() < b.day();
    case FieldType::Integer:
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        return a.id() < b.id();
    }
    return false;
}

void RecordSet::placeInSortOrder()
{
    if (m_sortFieldName.isEmpty() || m_cursor < 0)
        return;
    const int from = m_cursor;
    std::unique_ptr<Row> row = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    // After the records it is not less than: equal values keep insertion order.
    auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                [this](const std::unique_ptr<Row> &x, const std::unique_ptr<Row> &y) {
                                    return lessForSort(x->values, y->values);
                                });
    const int to = int(pos - m_rows.begin());
    m_rows.insert(pos, std::move(row));
    m_cursor = to;
    if (to != from)
        emit rowMoved(from, to);
}

namespace {

// The rows' order by rank, stable: a counting sort, since ranks are small
// integers (0 is null, then one rank per distinct value in order).
template <typename Row>
void orderByRank(std::vector<std::unique_ptr<Row>> &rows, const std::vector<std::uint32_t> &rank, std::uint32_t ranks)
{
    std::vector<std::uint32_t> start(size_t(ranks) + 1, 0);
    for (const std::uint32_t r : rank)
        ++start[r + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<std::unique_ptr<Row>> sorted(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        sorted[start[rank[i]]++] = std::move(rows[i]);
    rows = std::move(sorted);
}

} // namespace

void RecordSet::sortRows()
{
    const Field f = m_sortField;
    if (fieldType(f) == FieldType::Text) {
        // One collation key per distinct text, turned into ranks, so that
        // the rows are then placed by a counting sort. Texts read from the
        // file share their characters when equal (the suppliers), so the
        // characters' address finds most repeats for nothing; equal texts
        // that do not share them get equal keys and so equal ranks.
        const size_t n = m_rows.size();
        std::vector<QString> texts;              // distinct by address
        std::vector<std::uint32_t> textOf(n, 0); // index + 1 into texts; 0 is null
        size_t buckets = 16;
        while (buckets < 2 * n)
            buckets *= 2;
        std::vector<std::uint32_t> table(buckets, 0); // index + 1 into texts
        for (size_t i = 0; i < n; ++i) {
            const CostRecord &v = m_rows[i]->values;
            if (v.isNull(f))
                continue;
            QString text = v.text(f);
            const QChar *a = text.constData();
            const size_t h = size_t(((quintptr(a) >> 4) * 0x9E3779B97F4A7C15ull) >> 20);
            for (size_t probe = h;; ++probe) {
                std::uint32_t &slot = table[probe & (buckets - 1)];
                if (slot == 0) {
                    texts.push_back(std::move(text));
                    slot = std::uint32_t(texts.size());
                }
                if (texts[slot - 1].constData() == a) {
                    textOf[i] = slot;
                    break;
                }
            }
        }

        // Rank 0 is null; collation-equal texts share a rank.
        std::vector<std::uint32_t> rankOfText;
        const std::uint32_t ranks = TextCollation::rank(texts, FormatSettings::global().locale,
                                                        Platform::collatorSortKeysWork(), rankOfText);
        rankOfText.insert(rankOfText.begin(), 0);
        std::vector<std::uint32_t> rank(n);
        for (size_t i = 0; i < n; ++i)
            rank[i] = rankOfText[textOf[i]];
        orderByRank(m_rows, rank, ranks + 1);
        return;
    }
    std::vector<std::pair<std::pair<int, double>, Row *>> keys;
    keys.reserve(m_rows.size());
    for (const auto &r : m_rows) {
        const CostRecord &v = r->values;
        switch (fieldType(f)) {
        case FieldType::Number: {
            const int g = numberGroup(v, f);
            keys.push_back({{g, g == 2 ? v.number(f) : 0.0}, r.get()});
            break;
        }
        case FieldType::Date:
            keys.push_back({{v.isNull(f) ? 0 : 1, double(v.day())}, r.get()});
            break;
        default:
            keys.push_back({{v.isNull(f) ? 0 : 1, double(v.id())}, r.get()});
            break;
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::unique_ptr<Row>> sorted;
    sorted.reserve(m_rows.size());
    for (auto &r : m_rows)
        r.release();
    for (auto &k : keys)
        sorted.emplace_back(k.second);
    m_rows = std::move(sorted);
}

void RecordSet::setIndexFieldNames(const QString &fieldName)
{
    requireActive();
    if (fieldName == m_sortFieldName)
        return;
    std::optional<Field> field;
    if (!fieldName.isEmpty()) {
        field = fieldByName(fieldName);
        if (!field)
            throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    }
    checkBrowseMode();
    const Bookmark keep = bookmark();
    if (field) {
        m_sortField = *field;
        m_sortFieldName = ::fieldName(*field);
        sortRows();
    } else {
        // Load order: the order the records came in or were placed.
        m_sortFieldName.clear();
        m_sortField = Field::Id;
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const auto &a, const auto &b) { return a->uid < b->uid; });
    }
    m_cursor = rowIndexOf(keep);
    emit listReset();
    notifyCurrent();
}

// ------------------------------------------------------------------ locate

bool RecordSet::locate(const QString &fieldName, const QString &text, const FormatSettings &fs)
{
    const auto field = fieldByName(fieldName);
    if (!field)
        throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return locate(*field, text, fs);
}

bool RecordSet::locate(Field field, const QString &text, const FormatSettings &fs)
{
    requireActive();
    checkBrowseMode();
    int found = -1;
    const int n = recordCount();
    // After a sort the records are visited out of the order they lie in
    // memory, and each visit would wait for memory: ask for the records a
    // few steps ahead, so that the waits overlap.
    // Only the lines of the record that a search reads: the texts, the date,
    // the Id and the nulls lie behind the numbers.
    constexpr int Ahead = 16;
    const auto prefetch = [this, n](int i) {
        if (i + Ahead < n) {
            const auto *values = reinterpret_cast<const char *>(&m_rows[size_t(i + Ahead)]->values);
            __builtin_prefetch(values + sizeof(CostRecord) - 64);
            __builtin_prefetch(values + sizeof(CostRecord) - 1);
        }
    };
    switch (fieldType(field)) {
    case FieldType::Text:
        if (text.isEmpty())
            return false;
        for (int i = 0; i < n; ++i) {
            prefetch(i);
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (!r.isNull(field) && r.text(field).startsWith(text, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        break;
    case FieldType::Number:
    case FieldType::Integer: {
        const auto value = Format::parseNumber(text, fs);
        if (!value)
            return false;
        for (int i = 0; i < n; ++i) {
            prefetch(i);
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (r.isNull(field))
                continue;
            const double v = field == Field::Id ? double(r.id()) : r.number(field);
            if (v == *value) {
                found = i;
                break;
            }
        }
        break;
    }
    case FieldType::Date: {
        const auto value = Format::parseDate(text, fs);
        if (!value)
            return false;
        const int day = dayNumber(*value);
        for (int i = 0; i < n; ++i) {
            prefetch(i);
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (!r.isNull(field) && r.day() == day) {
                found = i;
                break;
            }
        }
        break;
    }
    }
    if (found < 0)
        return false;
    setCursor(found);
    m_bof = m_eof = false;
    return true;
}
