#include "store/RecordSet.h"
#include "platform/Platform.h"
#include "store/RecordSetRows.h"
#include "store/StoreError.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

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

void RecordSet::sortRows()
{
    const Field f = m_sortField;
    std::vector<std::pair<std::pair<int, double>, Row *>> keys;
    keys.reserve(m_rows.size());
    if (fieldType(f) == FieldType::Text) {
        // One collation key per distinct text, turned into ranks, so that the
        // sort itself compares integers. Equal texts are grouped by a plain
        // ordinal sort first: far cheaper than hashing 100,000 texts.
        std::vector<std::pair<QString, int>> texts; // text, row index
        texts.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i]->values.isNull(f))
                texts.emplace_back(m_rows[i]->values.text(f), int(i));
        std::sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

        QCollator collator(FormatSettings::global().locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<std::pair<QCollatorSortKey, size_t>> runs; // key, first index in texts
        const bool byKey = Platform::collatorSortKeysWork();
        for (size_t i = 0; i < texts.size(); ++i)
            if (i == 0 || texts[i].first != texts[i - 1].first)
                runs.emplace_back(collator.sortKey(byKey ? texts[i].first : QString()), i);
        if (byKey)
            std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        else
            std::sort(runs.begin(), runs.end(), [&](const auto &a, const auto &b) {
                return collator.compare(texts[a.second].first, texts[b.second].first) < 0;
            });

        std::vector<double> rank(m_rows.size(), 0.0);
        for (size_t r = 0; r < runs.size(); ++r) {
            const QString &text = texts[runs[r].second].first;
            for (size_t i = runs[r].second; i < texts.size() && texts[i].first == text; ++i)
                rank[size_t(texts[i].second)] = double(r);
        }
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const bool null = m_rows[i]->values.isNull(f);
            keys.push_back({{null ? 0 : 1, rank[i]}, m_rows[i].get()});
        }
    } else {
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
    switch (fieldType(field)) {
    case FieldType::Text:
        if (text.isEmpty())
            return false;
        for (int i = 0; i < n; ++i) {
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

