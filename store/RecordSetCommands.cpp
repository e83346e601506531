// SPDX-License-Identifier: GPL-3.0-or-later
// The record set's commands: insert, edit, save, cancel, delete.
#include "store/RecordSet.h"
#include "store/RecordSetRows.h"

#include "store/StoreError.h"

#include <algorithm>

using namespace RecordSetDetail;

// ---------------------------------------------------------------- commands

void RecordSet::insert()
{
    requireActive();
    // A pending edit is saved or dropped first, so only one row is ever in edit or insert.
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);

    auto row = std::make_unique<Row>();
    row->uid = m_nextUid++;
    // The new row goes in before the current record, or at 0 in an empty list. Unlike rows from
    // open(), it is not marked as stored.
    const int at = m_cursor < 0 ? 0 : m_cursor;
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_cursor = at;
    m_bof = m_eof = false;
    m_buffer = CostRecord();
    m_editAssigned = 0;
    m_modified = false;
    m_state = DataSetState::Insert;
    emit rowInserted(at);
    notifyState();
    notifyCurrent();

    if (afterInsert)
        afterInsert(*this);
}

void RecordSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    m_buffer = m_rows[size_t(m_cursor)]->values;
    m_editAssigned = 0;
    m_modified = false;
    m_state = DataSetState::Edit;
    notifyState();
}

void RecordSet::post()
{
    requireActive();
    if (!isEditing())
        return;
    // Bound editors write their text here, and a throw stops the save before anything changes.
    if (updateRecord)
        updateRecord();
    doPost();
}

void RecordSet::setPending(Row &row, int kind)
{
    // A sequence number is given only on the first move from none, so later saves keep the
    // change's place in the oldest-first order.
    if (row.pending == PendingNone && kind != PendingNone) {
        ++m_pendingRowCount;
        row.changes().pendingSeq = m_nextPendingSeq++;
    } else if (row.pending != PendingNone && kind == PendingNone) {
        --m_pendingRowCount;
    }
    row.pending = std::uint8_t(kind);
}

void RecordSet::doPost()
{
    Row &row = *m_rows[size_t(m_cursor)];
    const int before = pendingCount();
    if (row.hasStored) {
        // The file's values are copied at the first save that changes them. Later saves keep that
        // copy.
        if (!row.changes().stored && !(row.values == m_buffer))
            row.changes().stored = std::make_unique<CostRecord>(row.values);
        if (row.pending == PendingNone)
            setPending(row, PendingUpdate);
    } else {
        // A new row adds this edit's assigned fields to those of its earlier saves.
        row.changes().assigned |= m_editAssigned;
        setPending(row, PendingInsert);
    }
    row.values = m_buffer;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editAssigned = 0;
    // Emitted at the old index, before placeInSortOrder() may move the row.
    emit rowChanged(m_cursor);
    placeInSortOrder();
    notifyState();
    notifyCurrent();
    m_lastChange = row.pending != PendingNone ? describe(row) : WriteFailure();
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());

    if (afterPost)
        afterPost(*this);
}

void RecordSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editAssigned = 0;
    m_buffer = CostRecord();
    if (inserting) {
        const int at = m_cursor;
        m_rows.erase(m_rows.begin() + at);
        emit rowRemoved(at);
        // The record that was current before the insert sits at the same index.
        m_cursor = isEmpty() ? -1 : std::min(at, recordCount() - 1);
        m_bof = m_eof = isEmpty();
    } else {
        // The row's values were never touched, so views only redraw it.
        emit rowChanged(m_cursor);
    }
    notifyState();
    notifyCurrent();
}

void RecordSet::deleteRecord()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw AppError(emptyDataSetMessage());

    const int before = pendingCount();
    const int at = m_cursor;
    Row &row = *m_rows[size_t(at)];
    m_lastChange = WriteFailure();
    // A row never written to the file and not in doubt is dropped with nothing pending. Otherwise
    // its file values and any doubt go along with the deletion.
    if (row.hasStored || row.inDoubt()) {
        auto gone = std::make_unique<DeletedRow>();
        gone->stored = row.storedValues();
        gone->pendingSeq = m_nextPendingSeq++;
        if (row.inDoubt())
            gone->doubt = std::move(row.changes().doubt);
        m_lastChange = describe(*gone);
        m_deleted.push_back(std::move(gone));
    }
    // This is cleared before erasing, so m_pendingRowCount counts the row out.
    setPending(row, PendingNone);
    m_rows.erase(m_rows.begin() + at);
    m_state = DataSetState::Browse;
    m_modified = false;
    m_buffer = CostRecord();
    emit rowRemoved(at);
    // The cursor stays at the index, which is now the next row, or moves to the last row when the
    // last was deleted.
    m_cursor = isEmpty() ? -1 : std::min(at, recordCount() - 1);
    m_bof = m_eof = isEmpty();
    notifyState();
    notifyCurrent();
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());

    if (afterDelete)
        afterDelete(*this);
}

void RecordSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // This is called even when nothing is modified yet, because editors write through the setters,
    // which set m_modified. The choice below is made afterwards.
    if (updateRecord)
        updateRecord();
    if (m_modified)
        doPost();
    else
        cancel();
}
