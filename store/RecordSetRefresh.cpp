// SPDX-License-Identifier: GPL-3.0-or-later
// Changes other computers made, taken into the open record set: the current
// record, the order and a record being edited stay where they are.

#include "store/RecordSet.h"
#include "store/RecordSetRows.h"

#include <algorithm>
#include <unordered_map>

using namespace RecordSetDetail;

int RecordSet::rowIndexOfId(qint32 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &r = *m_rows[i];
        if (r.hasStored && r.values.id() == id)
            return int(i);
    }
    return -1;
}

// Moves the row at `index` to its place in the sort order; the cursor stays
// on the record it was on.
void RecordSet::placeRowInSortOrder(int index)
{
    if (m_sortFieldName.isEmpty())
        return;
    const Row *current = m_cursor >= 0 ? m_rows[size_t(m_cursor)].get() : nullptr;
    std::unique_ptr<Row> row = std::move(m_rows[size_t(index)]);
    m_rows.erase(m_rows.begin() + index);
    auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                [this](const std::unique_ptr<Row> &x, const std::unique_ptr<Row> &y) {
                                    return lessForSort(x->values, y->values);
                                });
    const int to = int(pos - m_rows.begin());
    m_rows.insert(pos, std::move(row));
    if (current) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].get() == current)
                m_cursor = int(i);
        }
    }
    if (to != index)
        emit rowMoved(index, to);
}

void RecordSet::refreshRows(const QList<qint32> &ids)
{
    if (!active() || !m_storage)
        return;
    // Only a row the database says is not there leaves the list; one that
    // cannot be read now (the connection broke) stays as it is, and the
    // comparison after reconnecting brings it up to date.
    std::unordered_map<qint32, std::optional<CostRecord>> read;
    QList<qint32> known;
    for (qint32 id : ids) {
        std::optional<CostRecord> r = m_storage->readRow(id);
        if (!r && m_storage->lastReadFailed())
            continue;
        read.emplace(id, std::move(r));
        known.append(id);
    }
    refreshFrom(known, [&read](qint32 id) { return read[id]; });
}

void RecordSet::refreshAll()
{
    if (!active() || !m_storage)
        return;
    std::vector<CostRecord> loaded;
    try {
        m_storage->loadAll([&loaded]() -> CostRecord & {
            loaded.emplace_back();
            return loaded.back();
        });
    } catch (const std::exception &) {
        return; // not now; the next reconnect tries again
    }
    // Only the rows that differ go through the one-by-one path.
    std::unordered_map<qint32, const CostRecord *> byId;
    for (const CostRecord &r : loaded)
        byId.emplace(r.id(), &r);
    std::unordered_map<qint32, const CostRecord *> local;
    QList<qint32> ids;
    for (const auto &row : m_rows) {
        if (!row->hasStored)
            continue;
        local.emplace(row->values.id(), &row->values);
        const auto it = byId.find(row->values.id());
        if (it == byId.end() || !(*it->second == row->values))
            ids.append(row->values.id());
    }
    for (const CostRecord &r : loaded) {
        if (!local.count(r.id()))
            ids.append(r.id());
    }
    refreshFrom(ids, [&byId](qint32 id) -> std::optional<CostRecord> {
        const auto it = byId.find(id);
        if (it == byId.end())
            return std::nullopt;
        return *it->second;
    });
}

void RecordSet::refreshFrom(const QList<qint32> &ids, const std::function<std::optional<CostRecord>(qint32)> &lookup)
{
    bool currentTouched = false;
    for (qint32 id : ids) {
        // A row with a change of ours still to send is left alone: that
        // change meets the row condition and says what happened.
        if (std::any_of(m_deleted.begin(), m_deleted.end(),
                        [id](const std::unique_ptr<DeletedRow> &d) { return d->stored.id() == id; }))
            continue;
        const int index = rowIndexOfId(id);
        if (index >= 0) {
            const Row &row = *m_rows[size_t(index)];
            if (row.pending != PendingNone || row.inDoubt() || (isEditing() && index == m_cursor))
                continue;
        }
        const std::optional<CostRecord> found = lookup(id);
        if (index >= 0 && !found) {
            m_rows.erase(m_rows.begin() + index);
            emit rowRemoved(index);
            if (m_cursor > index || m_cursor >= recordCount())
                --m_cursor;
            if (m_cursor < 0 && !isEmpty())
                m_cursor = 0;
            m_bof = m_eof = isEmpty();
            currentTouched = true;
        } else if (index >= 0) {
            Row &row = *m_rows[size_t(index)];
            if (row.values == *found)
                continue;
            row.values = *found;
            emit rowChanged(index);
            currentTouched = currentTouched || index == m_cursor;
            placeRowInSortOrder(index);
        } else if (found) {
            auto row = std::make_unique<Row>();
            row->uid = m_nextUid++;
            row->hasStored = true;
            row->values = *found;
            m_rows.push_back(std::move(row));
            const int at = recordCount() - 1;
            emit rowInserted(at);
            if (m_cursor < 0) {
                m_cursor = 0;
                currentTouched = true;
            }
            m_bof = m_eof = false;
            placeRowInSortOrder(at);
        }
    }
    if (currentTouched)
        notifyCurrent();
    notifyState();
}
