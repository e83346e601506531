// SPDX-License-Identifier: GPL-3.0-or-later
// The soak run's operations, each done to the record set and to the model.
#include "tests/faults/SoakRun.h"

// ---- operations

void Soak::opInsert()
{
    log(QStringLiteral("insert"));
    // Called before insert(), so whatever saveOrDrop does to the record being left happens while
    // m_editing still names that record.
    saveOrDrop();
    m_store.rs->insert();
    const RecordSet::Bookmark bm = m_store.rs->bookmark();
    // The new bookmark must be nonzero and unknown to the model; zero serves as "no record"
    // (opDelete sets m_editing to 0).
    check(bm != 0 && !m_rows.count(bm), QStringLiteral("insert gave no new bookmark"));
    m_rows[bm] = MRow{};
    m_state = DataSetState::Insert;
    m_editing = bm;
    // A fresh insert starts with every field null in the buffer.
    m_buffer = MValues{};
    m_modified = false;
}

void Soak::opEdit()
{
    log(QStringLiteral("edit"));
    // Outside browse state, edit() goes to the record set only, and the model stays as it is.
    if (m_state != DataSetState::Browse) {
        m_store.rs->edit();
        return;
    }
    // On an empty list, edit() starts a new record, so the model follows the same steps as
    // opInsert.
    if (m_rows.empty()) {
        m_store.rs->edit(); // starts a new record
        const RecordSet::Bookmark bm = m_store.rs->bookmark();
        m_rows[bm] = MRow{};
        m_state = DataSetState::Insert;
        m_editing = bm;
        m_buffer = MValues{};
        m_modified = false;
        return;
    }
    m_store.rs->edit();
    m_editing = m_store.rs->bookmark();
    // at() throws if the current bookmark is unknown to the model, so the record set and the model
    // must list the same records.
    m_buffer = m_rows.at(m_editing).values;
    m_state = DataSetState::Edit;
    m_modified = false;
}

void Soak::opSetField()
{
    // Picks from indexes 1 through FieldCount-1, so Id is never written.
    const Field f = fieldAt(1 + below(FieldCount - 1));
    RecordSet &rs = *m_store.rs;
    if (m_state == DataSetState::Browse && chance(90))
        opEdit(); // the user starts typing: the record goes into edit state
    // Still in browse state: the write must raise exactly this message. If nothing is raised,
    // message stays empty and the check fails.
    if (m_state == DataSetState::Browse) {
        log(QStringLiteral("write %1 in browse state").arg(fieldName(f)));
        QString message;
        try {
            rs.clearField(f);
        } catch (const AppError &e) {
            message = e.message();
        }
        check(message == QLatin1String("Dataset not in edit or insert mode"),
              QStringLiteral("a write in browse state gave '%1'").arg(message));
        return;
    }
    MField value;
    if (!chance(8))
        value = randomValue(f);
    log(QStringLiteral("set %1 = %2").arg(fieldName(f), value.null ? QStringLiteral("null") : describe([&] {
                                              MValues v;
                                              v[size_t(fieldIndex(f))] = value;
                                              return v;
                                          }())));
    // Half of the null dates go through setDate(QDate()) rather than clearField, and both paths
    // must give a null field.
    if (value.null && !(fieldType(f) == FieldType::Date && chance(50))) {
        rs.clearField(f);
    } else {
        switch (fieldType(f)) {
        case FieldType::Number:
            rs.setFloat(f, value.num);
            break;
        case FieldType::Date:
            rs.setDate(value.null ? QDate() : value.date);
            break;
        case FieldType::Text:
            rs.setString(f, value.text);
            break;
        default:
            break;
        }
    }
    // The model copies the record's cut. A text whose 510th unit is the first half of an emoji
    // keeps only 509 units.
    if (value.text.size() > MaxTextLength) {
        // The record keeps the first 510 units, never half an emoji (the
        // texts here have no combining marks).
        value.text.truncate(MaxTextLength);
        if (value.text.back().isHighSurrogate())
            value.text.chop(1);
    }
    m_buffer[size_t(fieldIndex(f))] = value;
    m_modified = true;
}

void Soak::opPost()
{
    log(QStringLiteral("post"));
    // post and cancel always reach the record set; the model is changed only when it has an edit
    // or an insert open.
    m_store.rs->post();
    if (m_state != DataSetState::Browse)
        modelPost();
}

void Soak::opCancel()
{
    log(QStringLiteral("cancel"));
    m_store.rs->cancel();
    if (m_state != DataSetState::Browse)
        modelCancel();
}

void Soak::opDelete()
{
    log(QStringLiteral("delete"));
    RecordSet &rs = *m_store.rs;
    // Deleting a record that is being inserted drops it just like a cancel, and nothing is queued
    // for the file.
    if (m_state == DataSetState::Insert) {
        rs.deleteRecord();
        modelCancel();
        return;
    }
    // Deleting from an empty list must raise AppError.
    if (m_rows.empty()) {
        bool raised = false;
        try {
            rs.deleteRecord();
        } catch (const AppError &) {
            raised = true;
        }
        check(raised, QStringLiteral("delete on an empty list did not raise"));
        return;
    }
    const RecordSet::Bookmark bm = rs.bookmark();
    rs.deleteRecord();
    // The row is copied before erase(), since the reference from at() would point at freed storage
    // afterwards.
    const MRow row = m_rows.at(bm);
    m_rows.erase(bm);
    // Only rows already in the file need a queued delete; each one gets the next sequence number.
    if (row.inFile)
        m_deletes.push_back(MDelete{m_nextSeq++, row.id});
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
    writeThrough();
}

void Soak::opSort()
{
    QString name;
    if (!chance(15))
        name = fieldName(fieldAt(1 + below(FieldCount - 1))); // Id is never a sort key of the program
    log(QStringLiteral("sort by '%1'").arg(name));
    m_store.rs->setIndexFieldNames(name);
    // Setting the same key again returns early, skipping saveOrDrop and the order check.
    if (name == m_sort)
        return;
    saveOrDrop();
    m_sort = name;
    verifySortOrder();
}

void Soak::opLocate()
{
    RecordSet &rs = *m_store.rs;
    // The same settings format the search text and parse it back in matches(), so both sides
    // agree.
    const FormatSettings fs = FormatSettings::brazilian();
    const Field f = fieldAt(1 + below(FieldCount - 1));
    QString text;
    if (!m_rows.empty() && chance(80)) {
        auto it = m_rows.begin();
        std::advance(it, below(int(m_rows.size())));
        // When the picked row is the one being edited, the buffer holds what the record set shows,
        // not the stored values.
        const MField &v = (m_state != DataSetState::Browse && it->first == m_editing ? m_buffer : it->second.values)[size_t(fieldIndex(f))];
        if (!v.null) {
            switch (fieldType(f)) {
            case FieldType::Text:
                text = v.text.left(1 + below(3));
                // The prefix gets a random case, so the search has to ignore case.
                text = chance(50) ? text.toUpper() : text.toLower();
                break;
            case FieldType::Number:
                text = Format::general(v.num, fs);
                break;
            case FieldType::Date:
                text = Format::shortDate(v.date, fs);
                break;
            default:
                break;
            }
        }
    }
    if (text.isEmpty())
        text = randomText().left(4);
    log(QStringLiteral("locate %1 '%2'").arg(fieldName(f), text));
    const bool found = rs.locate(f, text, fs);
    saveOrDrop();

    // A match is a real match; no match means no record matches.
    auto matches = [&](const CostRecord &r) {
        if (r.isNull(f))
            return false;
        switch (fieldType(f)) {
        case FieldType::Text:
            return !text.isEmpty() && r.text(f).startsWith(text, Qt::CaseInsensitive);
        case FieldType::Number: {
            const auto v = Format::parseNumber(text, fs);
            return v && r.number(f) == *v;
        }
        case FieldType::Date: {
            const auto d = Format::parseDate(text, fs);
            return d && r.date() == *d;
        }
        default:
            return false;
        }
    };
    // A hit must match, and no earlier record may match, so locate stops on the first match. A
    // miss means no record matches at all.
    if (found) {
        check(matches(rs.current()), QStringLiteral("locate stopped on a record that does not match"));
        for (int i = 0; i < rs.recNo(); ++i)
            check(!matches(rs.recordAt(i)), QStringLiteral("locate skipped an earlier match at %1").arg(i));
    } else {
        for (int i = 0; i < rs.recordCount(); ++i)
            check(!matches(rs.recordAt(i)), QStringLiteral("locate missed the match at %1").arg(i));
    }
}

void Soak::opMove()
{
    RecordSet &rs = *m_store.rs;
    const int kind = below(7);
    bool saves = true;
    switch (kind) {
    case 0:
        log(QStringLiteral("first"));
        rs.first();
        break;
    case 1:
        log(QStringLiteral("last"));
        rs.last();
        break;
    case 2:
        log(QStringLiteral("next"));
        rs.next();
        break;
    case 3:
        log(QStringLiteral("prior"));
        rs.prior();
        break;
    case 4: {
        const int by = below(21) - 10;
        log(QStringLiteral("moveBy %1").arg(by));
        rs.moveBy(by);
        break;
    }
    case 5: {
        // std::max keeps the bound at 1 even when the set is empty.
        const int to = below(std::max(1, rs.recordCount()));
        log(QStringLiteral("moveTo %1").arg(to));
        // Moving to the current record does nothing at all, not even save-or-drop.
        saves = !rs.isEmpty() && to != rs.recNo();
        rs.moveTo(to);
        break;
    }
    default: {
        RecordSet::Bookmark bm = 0;
        if (!m_rows.empty()) {
            auto it = m_rows.begin();
            std::advance(it, below(int(m_rows.size())));
            bm = it->first;
        }
        log(QStringLiteral("gotoBookmark %1").arg(bm));
        rs.gotoBookmark(bm);
        // The record being inserted is left out of the check. Elsewhere, the move must arrive, or
        // the record set must report the bookmark as invalid.
        if (bm != 0 && (m_state != DataSetState::Insert || bm != m_editing))
            check(rs.bookmark() == bm || !rs.bookmarkValid(bm), QStringLiteral("gotoBookmark did not arrive"));
        break;
    }
    }
    if (saves)
        saveOrDrop();
}

void Soak::opApplyUpdates()
{
    log(QStringLiteral("applyUpdates"));
    m_store.rs->applyUpdates(-1);
    saveOrDrop();
    // writeThrough runs only while the model still counts pending or uncertain changes.
    if (pendingCount() + maybeCount() > 0)
        writeThrough();
}

void Soak::opFaultOn()
{
    // Only one fault is active at a time; a second call does nothing until opFaultOff.
    if (m_fault != FaultKind::None)
        return;
    ++faultsSet;
    static const unsigned masks[] = {FaultVfs::AnyFile, FaultVfs::MainDb, FaultVfs::Journal};
    switch (below(6)) {
    case 0:
        m_fault = FaultKind::Write;
        m_faultCode = chance(50) ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        FaultVfs::failWrites(m_faultCode, masks[below(3)]);
        break;
    case 1:
        m_fault = FaultKind::Sync;
        FaultVfs::failSync(masks[below(3)]);
        break;
    case 2:
        m_fault = FaultKind::VfsLock;
        FaultVfs::failLock(chance(50) ? SQLITE_LOCK_RESERVED : SQLITE_LOCK_EXCLUSIVE);
        break;
    case 3:
        m_fault = FaultKind::OtherReserved;
        // The other connection's open transaction holds its lock until releaseFaults commits it.
        m_store.testDb().exec(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case 4:
        m_fault = FaultKind::OtherExclusive;
        m_store.testDb().exec(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    default:
        m_fault = FaultKind::OtherReading;
        // The schema always has rows, so the statement stays open on one and
        // holds its SHARED lock.
        check(sqlite3_prepare_v2(m_store.testDb().other(), "SELECT name FROM sqlite_master", -1, &m_reader, nullptr) == SQLITE_OK
                  && sqlite3_step(m_reader) == SQLITE_ROW,
              QStringLiteral("the other program cannot read"));
        break;
    }
    // Indexed by int(m_fault), so this list must follow the order of FaultKind, with None first.
    static const char *const names[] = {"none", "write", "sync", "VFS lock", "RESERVED elsewhere",
                                        "EXCLUSIVE elsewhere", "reader elsewhere"};
    log(QStringLiteral("fault on: %1").arg(QLatin1String(names[int(m_fault)])));
}

void Soak::releaseFaults()
{
    // Each fault is undone in turn: the VFS faults are cleared, the reader is finalized so it
    // drops its SHARED lock, and the open transaction is committed.
    FaultVfs::clear();
    if (m_reader) {
        sqlite3_finalize(m_reader);
        m_reader = nullptr;
    }
    if (m_fault == FaultKind::OtherReserved || m_fault == FaultKind::OtherExclusive)
        sqlite3_exec(m_store.testDb().other(), "COMMIT", nullptr, nullptr, nullptr);
    m_fault = FaultKind::None;
}

void Soak::opFaultOff()
{
    if (m_fault == FaultKind::None)
        return;
    log(QStringLiteral("fault off"));
    releaseFaults();
}

// The window closes and opens again: what was pending is dropped (the user
// was told), and the record set loads exactly what the model says the file
// holds.
void Soak::opReopen()
{
    ++reopens;
    log(QStringLiteral("reopen"));
    // Some reopens save cleanly first; the rest close with changes still pending, and those are
    // dropped.
    if (chance(60)) {
        // The user saves once more after the fault is gone, then closes.
        releaseFaults();
        if (m_state != DataSetState::Browse) {
            m_store.rs->checkBrowseMode();
            saveOrDrop();
        }
        m_store.rs->applyUpdates(-1);
        if (pendingCount() + maybeCount() > 0)
            writeThrough();
        checkMemory();
        check(m_store.rs->pendingCount() == 0, QStringLiteral("changes still pending after a clean save"));
    }
    m_store.rs->close();
    m_store.sqliteConnection()->disconnect();
    // The model is cleared entirely and rebuilt from what the record set loads after open().
    m_rows.clear();
    m_deletes.clear();
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
    m_sort.clear();

    m_store.sqliteConnection()->connect();
    bool opened = false;
    // A failed open is allowed only while a fault is active. After the faults are released, the
    // second open() must succeed, because it is not caught here.
    try {
        m_store.rs->open();
        opened = true;
    } catch (const AppError &e) {
        check(m_fault != FaultKind::None, QStringLiteral("open failed without a fault: ") + e.message());
        log(QStringLiteral("open failed under the fault: ") + e.message());
    }
    if (!opened) {
        releaseFaults();
        m_store.rs->open();
    }
    loadFromRecordSet();
    // The reloaded data must match the file as read through the other connection, and the file
    // must pass the integrity check.
    verifyFile();
    check(integrityCheck(m_store.testDb().other()) == QLatin1String("ok"), QStringLiteral("integrity check failed"));
}

void Soak::opCheckFile()
{
    log(QStringLiteral("another program reads the file"));
    check(integrityCheck(m_store.testDb().other()) == QLatin1String("ok"), QStringLiteral("integrity check failed"));
    // This can run at any point, even in the middle of an edit or under an active fault.
    verifyFile();
}
