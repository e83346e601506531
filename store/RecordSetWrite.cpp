// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordSet.h"
#include "store/RecordSetRows.h"

#include <QUuid>

#include <algorithm>

using namespace RecordSetDetail;

// ------------------------------------------------------------ write-through

// Why an UPDATE or DELETE found no row. The row with the record's Id is
// read by the loading rules: when it reads as the record the condition
// looked for, the row is there but holds values that do not read back as
// themselves (text in a number column, a date with a time, more than 15
// digits), which another program stored. Otherwise another program changed
// or deleted it. Runs only after such a failure.
WriteFailure::Reason RecordSet::reasonForNoRow(const CostRecord &condition)
{
    // A condition without an Id cannot be looked up, so the failure is put down to another
    // program's change.
    if (condition.isNull(Field::Id))
        return WriteFailure::Reason::RowChanged;
    // The row is read back by the condition's Id, through the same rules that load the table.
    const std::optional<CostRecord> found = m_storage->readRow(condition.id());
    if (!found)
        return WriteFailure::Reason::RowChanged;
    // Every field is compared, index 0 included. A field the condition would store as null must
    // read back null; any other field must be the same value. One mismatch means the row really
    // differs, while a full match means the row is there but its stored values never equal what
    // the condition looked for.
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        const bool same = StorageValues::storedAsNull(condition, f) ? found->isNull(f)
                                                                    : condition.sameValue(*found, f);
        if (!same)
            return WriteFailure::Reason::RowChanged;
    }
    return WriteFailure::Reason::ForeignValues;
}

bool RecordSet::execute(StorageChange &change, WriteFailure &failure, std::unique_ptr<Doubt> &doubt, qint32 *newId)
{
    // With no storage the change fails as Other with a fixed message, and no doubt is recorded.
    if (!m_storage) {
        failure.reason = WriteFailure::Reason::Other;
        failure.engineMessage = QStringLiteral("Banco de dados não conectado");
        return false;
    }
    // Each attempt gets a fresh change id. A doubt keeps it, so that resolveDoubt can later ask
    // the storage about this exact attempt.
    change.changeId = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const StorageOutcome o = m_storage->execute(change);
    if (!o.executed) {
        failure.engineCode = o.code;
        failure.reason = o.reason;
        failure.engineMessage = o.message;
        // A doubt is made only when the reply was lost. It keeps the kind and the values sent, so
        // that applyRow or applyDelete can work out what the row holds if the attempt landed.
        if (o.inDoubt) {
            doubt = std::make_unique<Doubt>();
            doubt->changeId = change.changeId;
            doubt->kind = change.kind;
            // A deletion carries no values, so its doubt keeps a default record in sent.
            if (change.values)
                doubt->sent = *change.values;
        }
        return false;
    }
    // The statement ran but did not change exactly one row, so its condition matched nothing.
    // reasonForNoRow tells another program's change from foreign values.
    if (o.rowsChanged != 1) {
        failure.reason = change.condition ? reasonForNoRow(*change.condition) : WriteFailure::Reason::RowChanged;
        // No engine error occurred, so any earlier engine text is cleared.
        failure.engineMessage.clear();
        // On a shared server the warning can name the computer.
        if (failure.reason == WriteFailure::Reason::RowChanged && change.condition
            && !change.condition->isNull(Field::Id))
            failure.engineMessage = m_storage->lastChangedBy(change.condition->id());
        return false;
    }
    // The new Id is written only on success; updates and deletions pass null.
    if (newId)
        *newId = o.newId;
    return true;
}

// Returns false only when the storage cannot tell. The failure is then ServerUnreachable, and the
// caller keeps the change pending with its doubt untouched, so the next apply asks again.
bool RecordSet::resolveDoubt(const Doubt &doubt, WriteFailure &failure, bool &landed, qint32 &rowId)
{
    switch (m_storage->landed(doubt.changeId, rowId)) {
    case Storage::Landed::Unknown:
        failure.reason = WriteFailure::Reason::ServerUnreachable;
        failure.engineMessage.clear();
        return false;
    case Storage::Landed::No:
        landed = false;
        return true;
    case Storage::Landed::Yes:
        landed = true;
        return true;
    }
    return false;
}

// An insert in doubt that landed: a comparison with the table made
// meanwhile took its row in as another computer's. That copy goes, the
// cursor passing to `keep` (null when the record was deleted here).
void RecordSet::dropCopiesOf(qint32 id, const Row *keep)
{
    // i advances only past a kept row; after an erase the next row has slid into index i.
    bool dropped = false;
    for (size_t i = 0; i < m_rows.size();) {
        const Row &r = *m_rows[i];
        // Only an untouched copy goes: keep itself, rows not in the file, other Ids and rows with
        // their own pending change or doubt all stay.
        if (&r == keep || !r.hasStored || r.values.id() != id || r.pending != PendingNone || r.inDoubt()) {
            ++i;
            continue;
        }
        const int at = int(i);
        const bool wasCurrent = at == m_cursor;
        m_rows.erase(m_rows.begin() + at);
        emit rowRemoved(at);
        // For example, with the cursor on 5 and row 2 erased, the cursor moves to 4. If the cursor
        // was on the last row and that row is erased, it steps back by one.
        if (m_cursor > at || m_cursor >= recordCount())
            --m_cursor;
        // If the erased copy was current, the cursor follows the kept row by its uid rather than
        // staying on a neighbour.
        if (wasCurrent && keep)
            m_cursor = rowIndexOf(keep->uid);
        if (m_cursor < 0 && !isEmpty())
            m_cursor = 0;
        m_bof = m_eof = isEmpty();
        dropped = true;
    }
    // Listeners hear once per call, after all copies are gone.
    if (dropped)
        notifyCurrent();
}

bool RecordSet::applyRow(Row &row, WriteFailure &failure)
{
    if (row.inDoubt()) {
        // The last attempt's reply was lost. If it landed, what it sent is
        // what the row now holds; only what changed since is still to send.
        bool landed = false;
        qint32 id = 0;
        // The doubt stays in the row when the storage cannot say, so nothing is resent blind.
        if (!resolveDoubt(*row.changes().doubt, failure, landed, id))
            return false;
        // The doubt leaves the row here; a new attempt that is lost again gets a fresh one from
        // execute.
        std::unique_ptr<Doubt> d = std::move(row.changes().doubt);
        if (landed) {
            CostRecord sent = d->sent;
            // A landed insert gives the row the Id the storage assigned. The row now exists in the
            // file and its assigned flags are cleared, so it is never inserted twice.
            if (d->kind == WriteFailure::Change::Insert) {
                sent.setId(id);
                row.values.setId(id);
                row.hasStored = true;
                row.changes().assigned = 0;
                dropCopiesOf(id, &row);
            }
            // Nothing changed since the attempt: the row is settled and the caller clears its
            // pending state.
            if (row.values == sent) {
                row.changes().stored.reset();
                return true;
            }
            // Otherwise what was sent becomes the condition and the row turns into a pending
            // update, so only the later edits are sent. An attempt that did not land falls through
            // and is sent again as it was.
            row.changes().stored = std::make_unique<CostRecord>(sent);
            row.pending = PendingUpdate;
        }
    }

    StorageChange change;
    change.values = &row.values;
    // Index 0 is never sent; bit i of assigned selects field i. For example, assigned 0b110 sends
    // fields 1 and 2. The record's Id comes back from the storage.
    if (row.pending == PendingInsert) {
        failure.change = change.kind = WriteFailure::Change::Insert;
        for (int i = 1; i < FieldCount; ++i) {
            if (row.assigned() & (1u << i))
                change.columns.push_back(fieldAt(i));
        }
        qint32 id = 0;
        // On failure the row stays pending, and execute may have left a doubt in it.
        if (!execute(change, failure, row.changes().doubt, &id))
            return false;
        row.values.setId(id);
        row.changes().assigned = 0;
        row.hasStored = true;
        row.changes().stored.reset();
        return true;
    }

    failure.change = change.kind = WriteFailure::Change::Update;
    // The condition is the stored copy kept while an update is pending, or else the values
    // themselves.
    const CostRecord &stored = row.storedValues();
    change.condition = &stored;
    for (int i = 1; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        if (!stored.sameValue(row.values, f))
            change.columns.push_back(f);
    }
    // An edit that was undone leaves no differing columns; nothing is sent and the row counts as
    // applied.
    if (!change.columns.empty() && !execute(change, failure, row.changes().doubt))
        return false;
    row.changes().stored.reset();
    return true;
}

bool RecordSet::applyDelete(DeletedRow &row, WriteFailure &failure)
{
    // Set first, so that a failure while resolving the doubt is still reported as a deletion.
    failure.change = WriteFailure::Change::Delete;
    if (row.doubt) {
        bool landed = false;
        qint32 id = 0;
        if (!resolveDoubt(*row.doubt, failure, landed, id))
            return false;
        std::unique_ptr<Doubt> d = std::move(row.doubt);
        switch (d->kind) {
        case WriteFailure::Change::Insert:
            // A new record deleted while its insert was in doubt: there is
            // a row to delete only if the insert landed.
            if (!landed)
                return true;
            // A landed insert gives the deletion a row to match: the sent values with the assigned
            // Id. Copies of it are dropped with no row to keep, since the record was deleted here.
            row.stored = d->sent;
            row.stored.setId(id);
            dropCopiesOf(id, nullptr);
            break;
        case WriteFailure::Change::Update:
            // A landed update means the file holds what it sent, so that becomes the condition;
            // otherwise the old stored values stay.
            if (landed)
                row.stored = d->sent;
            break;
        // A lost deletion that landed leaves nothing to do.
        case WriteFailure::Change::Delete:
            if (landed)
                return true;
            break;
        }
    }
    StorageChange change;
    change.kind = WriteFailure::Change::Delete;
    change.condition = &row.stored;
    return execute(change, failure, row.doubt);
}

WriteFailure RecordSet::describe(const Row &row) const
{
    WriteFailure d;
    // An Id of 0 marks a row not yet in the file.
    d.change = row.pending == PendingInsert ? WriteFailure::Change::Insert : WriteFailure::Change::Update;
    d.seq = row.pendingSeq();
    d.supplier = row.values.text(Field::Fornecedor);
    d.reference = row.values.text(Field::Referencia);
    d.id = row.hasStored ? row.values.id() : 0;
    return d;
}

WriteFailure RecordSet::describe(const DeletedRow &row) const
{
    WriteFailure d;
    d.change = WriteFailure::Change::Delete;
    d.seq = row.pendingSeq;
    d.supplier = row.stored.text(Field::Fornecedor);
    d.reference = row.stored.text(Field::Referencia);
    d.id = row.stored.id();
    return d;
}

QList<WriteFailure> RecordSet::pendingChanges() const
{
    QList<WriteFailure> changes;
    for (const auto &r : m_rows) {
        if (r->pending != PendingNone)
            changes.append(describe(*r));
    }
    for (const auto &d : m_deleted)
        changes.append(describe(*d));
    // Each change takes the reason of the last apply's failure with the same seq. A change that
    // did not fail then keeps the default reason.
    for (WriteFailure &c : changes) {
        for (const WriteFailure &f : m_lastFailures) {
            if (f.seq == c.seq) {
                c.reason = f.reason;
                c.engineMessage = f.engineMessage;
                c.engineCode = f.engineCode;
            }
        }
    }
    // Sorted by seq, the order the user made the changes in.
    std::sort(changes.begin(), changes.end(), [](const WriteFailure &a, const WriteFailure &b) { return a.seq < b.seq; });
    return changes;
}

bool RecordSet::discardPending(quint64 seq)
{
    requireActive();
    // 0 is the seq a row reports when it has no changes record, so it names no change.
    if (seq == 0)
        return false;
    const int before = pendingCount();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = *m_rows[i];
        if (row.pending == PendingNone || row.pendingSeq() != seq)
            continue;
        // An edit in progress on this row is cancelled before its pending change is dropped.
        if (isEditing() && int(i) == m_cursor)
            cancel();
        // The cursor is adjusted as in dropCopiesOf.
        if (row.pending == PendingInsert) {
            // Never reached the file: it leaves the list.
            setPending(row, PendingNone);
            const int at = int(i);
            m_rows.erase(m_rows.begin() + at);
            emit rowRemoved(at);
            if (m_cursor > at || m_cursor >= recordCount())
                --m_cursor;
            if (m_cursor < 0 && !isEmpty())
                m_cursor = 0;
            m_bof = m_eof = isEmpty();
        } else {
            RowChanges &changes = row.changes();
            // An update is undone by restoring the stored copy, and any doubt about it is
            // forgotten.
            if (changes.stored)
                row.values = *changes.stored;
            changes.stored.reset();
            changes.doubt.reset();
            setPending(row, PendingNone);
            emit rowChanged(int(i));
            // Where other computers' changes are heard of, the row may hold
            // theirs by now: show what it holds.
            if (m_storage && m_storage->changeSocket() >= 0)
                refreshRows({row.values.id()});
        }
        // Only the first matching row is handled, and the call returns.
        notifyState();
        notifyCurrent();
        emit pendingCountChanged(pendingCount());
        return true;
    }
    // A pending deletion with that seq is simply forgotten. The count signal is sent only if the
    // count changed.
    for (auto it = m_deleted.begin(); it != m_deleted.end(); ++it) {
        if ((*it)->pendingSeq == seq) {
            m_deleted.erase(it);
            if (pendingCount() != before)
                emit pendingCountChanged(pendingCount());
            return true;
        }
    }
    return false;
}

int RecordSet::applyUpdates(int maxErrors)
{
    requireActive();
    checkBrowseMode();
    // With nothing pending the last failures are cleared and no failure is counted.
    if (pendingCount() == 0) {
        m_lastFailures.clear();
        return 0;
    }
    // A database that cannot take writes now (no file at the path, no
    // server to reach) keeps every change pending with that reason.
    const std::optional<StorageOutcome> blocked = m_storage ? m_storage->prepareWrites() : std::nullopt;

    // Oldest change first: the order the user made them in.
    struct Item {
        quint64 seq;
        Row *row;
        DeletedRow *deleted;
    };
    // Items point into m_rows and m_deleted, so neither may change size while the loop below runs.
    std::vector<Item> items;
    for (const auto &r : m_rows) {
        if (r->pending != PendingNone)
            items.push_back({r->pendingSeq(), r.get(), nullptr});
    }
    for (const auto &d : m_deleted)
        items.push_back({d->pendingSeq, nullptr, d.get()});
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.seq < b.seq; });

    const int before = pendingCount();
    QList<WriteFailure> failures;
    std::vector<DeletedRow *> deletedDone;
    for (const Item &item : items) {
        // A negative maxErrors means no limit. Otherwise the loop stops once failures exceed it;
        // with 0 it stops after the first failure, and later changes stay pending without being
        // reported.
        if (maxErrors >= 0 && failures.size() > maxErrors)
            break;
        WriteFailure failure = item.row ? describe(*item.row) : describe(*item.deleted);
        // A blocked database fails every item with its outcome, and nothing is sent.
        if (blocked) {
            failure.reason = blocked->reason;
            failure.engineMessage = blocked->message;
            failure.engineCode = blocked->code;
            failures.append(failure);
            continue;
        }
        if (item.row) {
            if (applyRow(*item.row, failure)) {
                setPending(*item.row, PendingNone);
                // The index is looked up by uid, since dropCopiesOf may have removed rows before
                // this one.
                const int index = rowIndexOf(item.row->uid);
                if (index >= 0)
                    emit rowChanged(index);
            } else {
                failures.append(failure);
            }
        } else if (applyDelete(*item.deleted, failure)) {
            // Finished deletions are only collected here and erased after the loop, so the item
            // pointers stay valid.
            deletedDone.push_back(item.deleted);
        } else {
            failures.append(failure);
        }
    }
    if (!deletedDone.empty()) {
        m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                       [&](const std::unique_ptr<DeletedRow> &d) {
                                           return std::find(deletedDone.begin(), deletedDone.end(), d.get())
                                               != deletedDone.end();
                                       }),
                        m_deleted.end());
    }
    // The failures are kept for pendingChanges to report reasons, and the failure count is
    // returned.
    m_lastFailures = failures;
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());
    if (!failures.isEmpty())
        emit writeFailed(failures);
    return int(failures.size());
}
