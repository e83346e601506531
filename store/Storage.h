// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one seam between the record set and a database: the calc table on
// calc.db (store/sqlite) or on the shop's server (store/pg). The record set
// decides what each change is; a storage turns it into one statement of its
// own dialect and says how it went.

#include "store/CostRecord.h"
#include "store/WriteFailure.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One pending change as one statement.
struct StorageChange {
    WriteFailure::Change kind = WriteFailure::Change::Update;
    // Insert: the columns given a value while the record was new (none means
    // every column takes its default). Update: the columns the edit changed.
    const CostRecord *values = nullptr;
    std::vector<Field> columns;
    // Update and delete: the values last read or written, all nineteen of
    // which the row condition compares.
    const CostRecord *condition = nullptr;
    // This attempt's own id, unique everywhere. A storage that can lose a
    // reply after its commit records it in the same transaction, so that
    // landed() can tell afterwards whether the attempt took effect.
    QByteArray changeId;
};

struct StorageOutcome {
    bool executed = false; // the engine ran the statement without error
    int rowsChanged = 0;
    qint32 newId = 0; // after an insert
    WriteFailure::Reason reason = WriteFailure::Reason::Other;
    QString message; // the engine's words, or what the reason needs
    int code = 0;    // the engine's own error code, when it has one
    // The connection broke after the statement was sent: it may have been
    // committed. Ask landed() before sending the change again.
    bool inDoubt = false;

    static StorageOutcome failed(WriteFailure::Reason r, const QString &m, int c = 0)
    {
        StorageOutcome o;
        o.reason = r;
        o.message = m;
        o.code = c;
        return o;
    }
};

class Storage {
public:
    virtual ~Storage() = default;

    // Every row of calc, in ascending Id, each read into a fresh all-null
    // record that `newRecord` hands out. Throws AppError with the reason.
    virtual void loadAll(const std::function<CostRecord &()> &newRecord) = 0;
    // Before a round of writes: nothing when they may go ahead, otherwise
    // the failure every change of the round gets (no file at the path, no
    // server to reach even after trying to reconnect).
    virtual std::optional<StorageOutcome> prepareWrites() = 0;
    // One statement for one change, committed on its own.
    virtual StorageOutcome execute(const StorageChange &change) = 0;
    // The row with this Id as the load reads it; nothing when there is no
    // such row or it cannot be read now.
    virtual std::optional<CostRecord> readRow(qint32 id) = 0;
    // Whether the last readRow() gave nothing because it could not read
    // (the connection broke), rather than because there is no such row.
    virtual bool lastReadFailed() const { return false; }
    // Whether the attempt with this id took effect; for an insert, `rowId`
    // is the Id it got. Unknown while the database cannot be asked.
    enum class Landed { Unknown,
                        No,
                        Yes };
    virtual Landed landed(const QByteArray &changeId, qint32 &rowId) = 0;

    // Who last changed the row with this Id, where the database can tell
    // ("" when it cannot).
    virtual QString lastChangedBy(qint32 id)
    {
        Q_UNUSED(id);
        return {};
    }

    // Other computers' changes, for a storage that hears of them: the
    // socket that becomes readable when one arrives (-1 for none), and the
    // Ids changed since last asked.
    virtual int changeSocket() const { return -1; }
    virtual QList<qint32> takeChangedIds() { return {}; }
    // True once after the storage had to connect again: changes made
    // meanwhile were not heard of, and the whole table is to be compared.
    virtual bool takeMissedChanges() { return false; }
};

namespace StorageValues {

// Values a calc column can only hold as NULL: NaN, ±infinity (it would read
// back as 0, and the row could no longer be found by its values), a date
// without a 'yyyy-mm-dd' form and the zero date, which reads back as null.
// Writing them as NULL and finding them with IS NULL keeps such a record
// editable and deletable, in this opening and the next.
bool storedAsNull(const CostRecord &r, Field f);

} // namespace StorageValues
