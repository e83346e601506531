// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordSet.h"
#include "store/RecordSetRows.h"

#include "store/StoreError.h"
#include "store/ValueCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace RecordSetDetail;

namespace {

QString notEditingMessage() { return QStringLiteral("Dataset not in edit or insert mode"); }
QString closedDataSetMessage() { return QStringLiteral("Cannot perform this operation on a closed dataset"); }

} // namespace

RecordSet::RecordSet(QObject *parent)
    : QObject(parent)
{
}

RecordSet::~RecordSet() = default;

// Drops the storage that setConnection made and forgets its connection, so connection() is null
// afterwards. The rows in memory are left as they are.
void RecordSet::setStorage(Storage *storage)
{
    m_ownStorage.reset();
    m_ownSqlite = nullptr;
    m_connection = nullptr;
    m_storage = storage;
}

// ---------------------------------------------------------------- open/close

void RecordSet::open()
{
    // The whole table lives in memory: a row is its values, one word and
    // the pointer to its changes.
    static_assert(sizeof(Row) <= sizeof(CostRecord) + 16, "a row grew");
    // An open set is not reloaded; close() must come first.
    if (active())
        return;
    if (!m_storage)
        throw AppError(QStringLiteral("Banco de dados não conectado"));

    // Rows are gathered locally and the members change only after loadAll returns, so a throwing
    // load leaves the set and m_nextUid as they were.
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(1024);
    // Uids go on from m_nextUid, which close() never resets, so a bookmark taken before a reopen
    // matches no new row.
    Bookmark uid = m_nextUid;
    // loadAll calls this once per stored row and fills the values returned. Each such row is
    // marked as present in the file.
    m_storage->loadAll([&]() -> CostRecord & {
        auto row = std::make_unique<Row>();
        row->uid = uid++;
        row->hasStored = true;
        rows.push_back(std::move(row));
        return rows.back()->values;
    });

    m_nextUid = uid;
    m_rows = std::move(rows);
    m_deleted.clear();
    m_pendingRowCount = 0;
    m_sortFieldName.clear();
    m_sortField = Field::Id;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_cursor = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit listReset();
    notifyState();
    notifyCurrent();
}

void RecordSet::close()
{
    if (!active())
        return;
    // This is read before the lists are cleared, and pendingCountChanged(0) goes out only if
    // something was dropped.
    const bool hadPending = pendingCount() > 0;
    m_rows.clear();
    m_deleted.clear();
    m_pendingRowCount = 0;
    m_cursor = -1;
    m_bof = m_eof = true;
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_buffer = CostRecord();
    m_sortFieldName.clear();
    m_sortField = Field::Id;
    emit listReset();
    notifyState();
    notifyCurrent();
    if (hadPending)
        emit pendingCountChanged(0);
}

void RecordSet::requireActive() const
{
    if (!active())
        throw AppError(closedDataSetMessage());
}

// ------------------------------------------------------------------ cursor

void RecordSet::setCursor(int index)
{
    const int n = recordCount();
    // Clamps into the list: with 5 rows, 7 gives 4 and -3 gives 0, and an empty list gives -1.
    // Only a real move notifies.
    index = n == 0 ? -1 : std::clamp(index, 0, n - 1);
    const bool moved = index != m_cursor;
    m_cursor = index;
    if (moved)
        notifyCurrent();
}

void RecordSet::first()
{
    requireActive();
    // Saving or dropping an edit first can add or remove a row, so the cursor is placed only
    // afterwards.
    checkBrowseMode();
    setCursor(0);
    m_bof = true;
    m_eof = isEmpty();
}

void RecordSet::last()
{
    requireActive();
    checkBrowseMode();
    setCursor(recordCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void RecordSet::next()
{
    moveBy(1);
}

void RecordSet::prior()
{
    moveBy(-1);
}

int RecordSet::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    if (isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int from = m_cursor;
    const long target = long(from) + distance;
    // With 5 rows, cursor 3 and distance 4, the target is 7. The cursor goes to 4, eof is set and
    // 1 is returned.
    const int to = int(std::clamp<long>(target, 0, recordCount() - 1));
    // Trying to go past either end sets the flag; any real move clears both.
    m_bof = target < 0;
    m_eof = target > recordCount() - 1;
    setCursor(to);
    return to - from;
}

void RecordSet::moveTo(int index)
{
    requireActive();
    // The same index returns at once, so an edit there is neither saved nor dropped.
    if (isEmpty() || index == m_cursor)
        return;
    if (!isEditing()) {
        setCursor(index);
        m_bof = m_eof = false;
        return;
    }
    // Saving can move the edited record within a sorted list and dropping a
    // new one removes its row: go to the record that was asked for, not to
    // whatever sits at its old index afterwards.
    const Bookmark target = m_rows[size_t(std::clamp(index, 0, recordCount() - 1))]->uid;
    checkBrowseMode();
    const int now = rowIndexOf(target);
    setCursor(now >= 0 ? now : index);
    m_bof = m_eof = false;
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    // Uids start at 1, so 0 never names a row.
    return m_cursor < 0 ? 0 : m_rows[size_t(m_cursor)]->uid;
}

int RecordSet::rowIndexOf(Bookmark b) const
{
    if (b == 0)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->uid == b)
            return int(i);
    }
    return -1;
}

bool RecordSet::bookmarkValid(Bookmark b) const
{
    return rowIndexOf(b) >= 0;
}

void RecordSet::gotoBookmark(Bookmark b)
{
    requireActive();
    checkBrowseMode();
    // Saving may have moved the record within a sorted list; look it up after.
    const int index = rowIndexOf(b);
    // An unknown bookmark leaves the cursor and flags alone.
    if (index >= 0) {
        setCursor(index);
        m_bof = m_eof = false;
    }
}

const CostRecord &RecordSet::recordAt(int index) const
{
    if (index == m_cursor && isEditing())
        return m_buffer;
    // at() throws for an index outside the list.
    return m_rows.at(size_t(index))->values;
}

bool RecordSet::isNewRow(int index) const
{
    return m_state == DataSetState::Insert && index == m_cursor;
}

const CostRecord &RecordSet::current() const
{
    if (isEditing())
        return m_buffer;
    // Outside an edit a missing record throws here, which is why the field reads below test the
    // cursor first.
    if (m_cursor < 0)
        throw AppError(emptyDataSetMessage());
    return m_rows[size_t(m_cursor)]->values;
}

// ----------------------------------------------------------- field access

namespace {
// A shared default record that reads of a missing current record use instead of throwing.
const CostRecord &nullRecord()
{
    static const CostRecord empty;
    return empty;
}
} // namespace

bool RecordSet::isNull(Field f) const
{
    if (!isEditing() && m_cursor < 0)
        return true;
    return current().isNull(f);
}

double RecordSet::asFloat(Field f) const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).number(f);
}

QDate RecordSet::asDate() const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).date();
}

QString RecordSet::asString(Field f) const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).text(f);
}

qint32 RecordSet::asInteger() const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).id();
}

// The checks run in this order: inactive, then not editing, then Id, each with its own message.
CostRecord &RecordSet::writableBuffer(Field f)
{
    requireActive();
    if (!isEditing())
        throw AppError(notEditingMessage());
    if (f == Field::Id)
        throw AppError(QStringLiteral("Field 'Id' cannot be modified"));
    return m_buffer;
}

void RecordSet::afterFieldWrite(Field f)
{
    m_modified = true;
    // One bit is set per field, and a new row collects these bits when it is saved.
    m_editAssigned |= 1u << fieldIndex(f);
    notifyField(f);
}

void RecordSet::setFloat(Field f, double v)
{
    // The type is checked before the state, so a wrong field throws this message even outside an
    // edit.
    if (fieldType(f) != FieldType::Number)
        throw AppError(QStringLiteral("Field '%1' is not a number field").arg(fieldName(f)));
    writableBuffer(f).setNumber(f, v);
    afterFieldWrite(f);
}

void RecordSet::setDate(const QDate &d)
{
    writableBuffer(Field::DataCad).setDate(d);
    afterFieldWrite(Field::DataCad);
}

void RecordSet::setString(Field f, const QString &t)
{
    if (fieldType(f) != FieldType::Text)
        throw AppError(QStringLiteral("Field '%1' is not a text field").arg(fieldName(f)));
    writableBuffer(f).setText(f, t);
    afterFieldWrite(f);
}

void RecordSet::clearField(Field f)
{
    writableBuffer(f).clear(f);
    afterFieldWrite(f);
}

// ----------------------------------------------------------- notifications

void RecordSet::disableControls()
{
    // Calls nest, and only the enableControls() matching the first call emits.
    ++m_disableCount;
}

void RecordSet::enableControls()
{
    // A surplus enable is ignored. The last one emits a held-back state change before a held-back
    // current change, each at most once.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_stateDirty) {
        m_stateDirty = false;
        emit stateChanged();
    }
    if (m_currentDirty) {
        m_currentDirty = false;
        emit currentChanged();
    }
}

void RecordSet::notifyCurrent()
{
    if (m_disableCount > 0)
        m_currentDirty = true;
    else
        emit currentChanged();
}

void RecordSet::notifyState()
{
    if (m_disableCount > 0)
        m_stateDirty = true;
    else
        emit stateChanged();
}

void RecordSet::notifyField(Field f)
{
    // While controls are quiet, field writes fold into one currentChanged() instead of
    // fieldChanged().
    if (m_disableCount > 0)
        m_currentDirty = true;
    else
        emit fieldChanged(f);
}
