// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"
#include "store/CostRecord.h"
#include "store/Storage.h"
#include "store/WriteFailure.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SqliteConnection;
class SqliteStorage;

enum class DataSetState { Inactive,
                          Browse,
                          Edit,
                          Insert };

// The in-memory list of cost records with a cursor, an edit buffer, an
// optional sort and pending changes that are written through to the calc
// table after every save and delete. Everything the user sees works on one
// of these: editors, grid, search box and reports.
class RecordSet final : public QObject {
    Q_OBJECT
public:
    using Bookmark = quint64;
    using Event = std::function<void(RecordSet &)>;

    explicit RecordSet(QObject *parent = nullptr);
    ~RecordSet() override;

    // The database the records come from and go to; not owned.
    void setStorage(Storage *storage);
    Storage *storage() const { return m_storage; }
    // calc.db over an open connection (not owned): the record set makes its
    // own SQLite storage on it.
    void setConnection(SqliteConnection *connection);
    // The connection given to setConnection; null on any other storage.
    SqliteConnection *connection() const { return m_connection; }
    // The load statement on calc.db ("select * from calc").
    void setCommandText(const QString &sql);

    // Loads every row of calc in ascending Id. Throws AppError with the
    // engine's message.
    void open();
    // Drops everything in memory, pending changes included; writes nothing.
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool modified() const { return m_modified; }

    // List and cursor.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_cursor; } // -1 when the list is empty
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    void moveTo(int index);
    Bookmark bookmark() const; // 0 when there is no record
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);
    // Records saved into the list, that is every record but a new one still
    // being inserted.
    int storedRecordCount() const { return recordCount() - (m_state == DataSetState::Insert ? 1 : 0); }

    // Any row without moving the cursor; the current row shows the edit buffer.
    const CostRecord &recordAt(int index) const;
    bool isNewRow(int index) const;
    // The current record (the edit buffer while editing). Requires a record.
    const CostRecord &current() const;

    // Field access on the current record. Reads of a missing record read
    // as null. Writes outside edit/insert throw "Dataset not in edit or
    // insert mode".
    bool isNull(Field f) const;
    double asFloat(Field f) const;
    QDate asDate() const;
    QString asString(Field f) const;
    qint32 asInteger() const;
    void setFloat(Field f, double v);
    void setDate(const QDate &d);
    void setString(Field f, const QString &t);
    void clearField(Field f);

    // Commands.
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Save-or-drop: posts a modified edit, cancels an unmodified one.
    void checkBrowseMode();

    // Sort by one field, ascending, nulls first; "" is load order.
    QString indexFieldNames() const { return m_sortFieldName; }
    void setIndexFieldNames(const QString &fieldName);

    // Case-insensitive, partial. Returns true and moves on a match.
    bool locate(const QString &fieldName, const QString &text,
                const FormatSettings &fs = FormatSettings::global());
    bool locate(Field field, const QString &text,
                const FormatSettings &fs = FormatSettings::global());

    // Writes every pending change; returns the number of changes that failed
    // (they stay pending). Failures are also reported by writeFailed().
    int applyUpdates(int maxErrors = -1);
    int pendingCount() const { return m_pendingRowCount + int(m_deleted.size()); }
    // Every pending change, oldest first, with the reason its last attempt
    // failed (Reason::Other and no message when it was never tried).
    QList<WriteFailure> pendingChanges() const;
    // Gives up one pending change: a new record that never landed leaves the
    // list, a change goes back to the values in the file, a deletion is
    // forgotten (the row stays in the file). False when there is no such change.
    bool discardPending(quint64 seq);
    // The change the last save or delete made (seq 0 when it made none).
    const WriteFailure &lastChange() const { return m_lastChange; }

    // Rows another computer inserted, changed or deleted, read again by Id.
    // Records with a change of ours pending, and the one being edited, are
    // left as they are.
    void refreshRows(const QList<qint32> &ids);
    // The same for every row, after changes may have gone unheard.
    void refreshAll();

    // Quiet bound views while a report walks the records.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Program events, raised as their names say.
    Event beforeInsert;
    Event afterInsert;
    Event afterPost;
    Event afterDelete;
    // Called before every save (and the save in save-or-drop) so that bound
    // editors put their text into fields; it throws to stop the save.
    std::function<void()> updateRecord;

signals:
    void stateChanged();
    void fieldChanged(Field field); // a field of the current record was written
    void currentChanged();          // the cursor moved or the record shows other values
    void rowInserted(int index);
    void rowRemoved(int index);
    void rowChanged(int index);      // a row's values changed (saved, cancelled, Id set)
    void rowMoved(int from, int to); // a saved record took its place in the sort order
    void listReset();                // opened, closed or sorted
    void writeFailed(const QList<WriteFailure> &failures);
    void pendingCountChanged(int count);

private:
    struct Row;
    struct RowChanges;
    struct DeletedRow;
    struct Doubt;

    void requireActive() const;
    void setCursor(int index);
    CostRecord &writableBuffer(Field f);
    void afterFieldWrite(Field f);
    void doPost();
    void placeInSortOrder();
    bool lessForSort(const CostRecord &a, const CostRecord &b) const;
    void sortRows();
    int rowIndexOf(Bookmark b) const;
    void setPending(Row &row, int kind);
    bool applyRow(Row &row, WriteFailure &failure);
    bool applyDelete(DeletedRow &row, WriteFailure &failure);
    // Asks whether an attempt in doubt landed; false (with the failure) when
    // that cannot be told now.
    bool resolveDoubt(const Doubt &doubt, WriteFailure &failure, bool &landed, qint32 &rowId);
    // `condition` is the record an UPDATE or DELETE looks for; when no row
    // changed, the row with its Id is read to say why.
    // `doubt` receives an attempt whose reply was lost.
    bool execute(StorageChange &change, WriteFailure &failure, std::unique_ptr<Doubt> &doubt,
                 qint32 *newId = nullptr);
    WriteFailure::Reason reasonForNoRow(const CostRecord &condition);
    void dropCopiesOf(qint32 id, const Row *keep);
    void notifyCurrent();
    void notifyState();
    int rowIndexOfId(qint32 id) const;
    void placeRowInSortOrder(int index);
    void refreshFrom(const QList<qint32> &ids, const std::function<std::optional<CostRecord>(qint32)> &lookup);
    WriteFailure describe(const Row &row) const;
    WriteFailure describe(const DeletedRow &row) const;
    void notifyField(Field f);

    Storage *m_storage = nullptr;
    std::unique_ptr<Storage> m_ownStorage; // made by setConnection
    SqliteStorage *m_ownSqlite = nullptr;
    SqliteConnection *m_connection = nullptr;
    QString m_commandText = QStringLiteral("select * from calc");

    std::vector<std::unique_ptr<Row>> m_rows;
    std::vector<std::unique_ptr<DeletedRow>> m_deleted;
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    CostRecord m_buffer;
    std::uint32_t m_editAssigned = 0; // fields written during this edit
    Bookmark m_nextUid = 1;
    quint64 m_nextPendingSeq = 1;
    Field m_sortField = Field::Id;
    QString m_sortFieldName;
    int m_pendingRowCount = 0;
    WriteFailure m_lastChange;
    QList<WriteFailure> m_lastFailures; // of the last attempt, by seq
    int m_disableCount = 0;
    bool m_currentDirty = false;
    bool m_stateDirty = false;
};
