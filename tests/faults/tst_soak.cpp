// SPDX-License-Identifier: GPL-3.0-or-later
// A long seeded random run of everything the user and the disk can do to the
// record set, checked step by step against a plain model of what memory and
// the file must hold. A failure names the seed; PC_SOAK_SEED=<seed> replays
// it, PC_SOAK_OPS=<n> changes the length.

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "tests/faults/FaultFixture.h"
#include "tests/faults/SoakModel.h"
#include "tests/support/FaultVfs.h"

#include <QCollator>
#include <QTest>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

enum class Pending { None, Insert, Update };

struct MRow {
    MValues values;    // what the record set shows
    bool inFile = false;
    // A pending update that leaves the row in the file exactly as it is may
    // succeed even under a fault: the engine skips writing a row that does
    // not change. Such a change is pending or not; either is right.
    bool maybe = false;
    qint64 id = 0;
    Pending pending = Pending::None;
    quint64 seq = 0;   // when it became pending: changes are sent oldest first
};

struct MDelete {
    quint64 seq;
    qint64 id;
};

enum class FaultKind { None, Write, Sync, VfsLock, OtherReserved, OtherExclusive, OtherReading };

class SoakFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------------ the run

class Soak {
public:
    Soak(quint64 seed, int operations)
        : m_rng(seed), m_seed(seed), m_operations(operations), m_store(true)
    {
        QObject::connect(m_store.rs.get(), &RecordSet::writeFailed, m_store.rs.get(),
                         [this](const QList<WriteFailure> &f) { m_reports += f; });
    }
    ~Soak() { releaseFaults(); }

    void run();

    int writeThroughs = 0;
    int faultsSet = 0;
    int failuresSeen = 0;
    int reopens = 0;

private:
    // randomness, portable across standard libraries
    quint64 bits() { return m_rng(); }
    int below(int n) { return n <= 0 ? 0 : int(bits() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return double(bits() >> 11) * 0x1.0p-53; }

    MField randomValue(Field f);
    QString randomText();
    double randomNumber();
    QDate randomDate();

    void step(int op);
    void opInsert();
    void opEdit();
    void opSetField();
    void opPost();
    void opCancel();
    void opDelete();
    void opSort();
    void opLocate();
    void opMove();
    void opApplyUpdates();
    void opFaultOn();
    void opFaultOff();
    void opReopen();
    void opCheckFile();

    // the model's side of the record set's rules
    void saveOrDrop();
    void modelPost();
    void modelCancel();
    void writeThrough();
    int pendingCount() const;
    int maybeCount() const;
    void checkMemory();
    void verify(bool full);
    void verifyFile();
    void verifySortOrder();
    void releaseFaults();
    void loadFromRecordSet();
    WriteFailure::Reason expectedReason() const;

    void check(bool ok, const QString &what)
    {
        if (!ok)
            throw SoakFailure(what.toStdString());
    }
    void log(const QString &line)
    {
        m_log.push_back(line);
        if (m_log.size() > 40)
            m_log.pop_front();
    }

    std::mt19937_64 m_rng;
    quint64 m_seed;
    int m_operations;
    StoreUnderTest m_store;
    QList<WriteFailure> m_reports;
    int m_reportsAtLeast = 0;
    int m_reportsAtMost = 0;

    std::map<RecordSet::Bookmark, MRow> m_rows;
    std::vector<MDelete> m_deletes;            // removals not yet in the file
    quint64 m_nextSeq = 1;
    std::map<qint64, MValues> m_file;          // what the file must hold
    qint64 m_maxId = 2;                        // the seed's sequence
    DataSetState m_state = DataSetState::Browse;
    RecordSet::Bookmark m_editing = 0;
    MValues m_buffer;
    bool m_modified = false;
    QString m_sort;
    FaultKind m_fault = FaultKind::None;
    int m_faultCode = 0;
    sqlite3_stmt *m_reader = nullptr;
    bool m_wroteThrough = false;
    std::deque<QString> m_log;

public:
    QString recentLog() const
    {
        QStringList l(m_log.begin(), m_log.end());
        return l.join(QLatin1Char('\n'));
    }
};

QString Soak::randomText()
{
    static const QString pool = QStringLiteral("abcxyzABCXYZ áéíóúçãõÁÇ '-.,0123456789");
    const int kind = below(100);
    if (kind < 5)
        return QString(QLatin1String(""));
    int length = 1 + below(18);
    if (kind < 10)
        length = 500 + below(30);    // about the 510 the record keeps
    QString t;
    for (int i = 0; i < length; ++i) {
        if (below(60) == 0)
            t += QString::fromUcs4(U"\U0001F48E"); // a pair of UTF-16 units
        else
            t += pool.at(below(int(pool.size())));
    }
    return t;
}

double Soak::randomNumber()
{
    switch (below(16)) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
        return std::numeric_limits<double>::quiet_NaN();
    case 3:
        // Infinities are written as NULL, like NaN; the largest 15-digit
        // whole numbers as well.
        if (below(2))
            return (below(2) ? 1 : -1) * 999999999999999.0;
        return below(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 4:
        return (below(2) ? 1 : -1) * std::ldexp(unit() + 0.5, 1000 + below(20)); // near the top, finite
    case 5:
        return std::ldexp(unit(), -1060);                                      // subnormal
    case 6:
        return double(below(2000001) - 1000000) / 3.0;                        // 17 digits
    case 7: {
        // typed by the user in the locale's notation
        const QString typed = QStringLiteral("%1,%2").arg(below(100000)).arg(below(1000));
        return Format::parseNumber(typed, FormatSettings::brazilian()).value_or(0.0);
    }
    case 8:
        return std::ldexp(unit(), below(120) - 60) * (below(2) ? 1 : -1);
    default:
        return double(below(200000) - 100000) / 100.0;
    }
}

QDate Soak::randomDate()
{
    switch (below(20)) {
    case 0:
        return QDate(1899, 12, 30);
    case 1:
        return QDate(1, 1, 1);
    case 2:
        return QDate(9999, 12, 31);
    case 3:
        return QDate(10000 + below(100), 1, 1);
    case 4:
        return QDate();  // invalid: clears the field
    default:
        return QDate(1950, 1, 1).addDays(below(60000));
    }
}

MField Soak::randomValue(Field f)
{
    MField m;
    m.null = false;
    switch (fieldType(f)) {
    case FieldType::Number:
        m.num = randomNumber();
        break;
    case FieldType::Date:
        m.date = randomDate();
        if (!m.date.isValid())
            m.null = true;
        break;
    case FieldType::Text:
        m.text = randomText();
        break;
    case FieldType::Integer:
        break;
    }
    return m;
}

// Changes certainly pending.
int Soak::pendingCount() const
{
    int n = int(m_deletes.size());
    for (const auto &r : m_rows)
        n += r.second.pending != Pending::None && !r.second.maybe ? 1 : 0;
    return n;
}

int Soak::maybeCount() const
{
    int n = 0;
    for (const auto &r : m_rows)
        n += r.second.pending != Pending::None && r.second.maybe ? 1 : 0;
    return n;
}

WriteFailure::Reason Soak::expectedReason() const
{
    switch (m_fault) {
    case FaultKind::Write:
        return m_faultCode == SQLITE_FULL ? WriteFailure::Reason::DiskFull : WriteFailure::Reason::IoError;
    case FaultKind::Sync:
        return WriteFailure::Reason::IoError;
    default:
        return WriteFailure::Reason::Locked;
    }
}

// ---- the model's rules

void Soak::modelCancel()
{
    if (m_state == DataSetState::Insert)
        m_rows.erase(m_editing);
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
}

void Soak::modelPost()
{
    MRow &row = m_rows.at(m_editing);
    row.values = m_buffer;
    if (row.pending == Pending::None)
        row.seq = m_nextSeq++;
    row.maybe = false;
    if (!row.inFile)
        row.pending = Pending::Insert;
    else if (row.pending == Pending::None)
        row.pending = Pending::Update;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
    writeThrough();
}

void Soak::saveOrDrop()
{
    if (m_state == DataSetState::Browse)
        return;
    if (m_modified)
        modelPost();
    else
        modelCancel();
}

// One write-through: with no fault everything pending lands, oldest change
// first, each insert taking the next Id; under a fault nothing that needs a
// write lands, and each such change is reported.
void Soak::writeThrough()
{
    ++writeThroughs;
    m_wroteThrough = true;
    const bool faulty = m_fault != FaultKind::None;
    std::vector<std::pair<quint64, MRow *>> items;
    for (auto &entry : m_rows) {
        MRow &row = entry.second;
        if (row.pending == Pending::None)
            continue;
        if (faulty) {
            row.maybe = row.pending == Pending::Update
                        && sameInFile(fileForm(row.values), m_file.at(row.id));
            m_reportsAtLeast += row.maybe ? 0 : 1;
            m_reportsAtMost += 1;
            continue;
        }
        items.emplace_back(row.seq, &row);
    }
    if (faulty) {
        m_reportsAtLeast += int(m_deletes.size());
        m_reportsAtMost += int(m_deletes.size());
        return;
    }
    for (const MDelete &d : m_deletes)
        items.emplace_back(d.seq, nullptr);
    std::sort(items.begin(), items.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &item : items) {
        MRow *row = item.second;
        if (!row)
            continue;
        if (row->pending == Pending::Insert) {
            row->inFile = true;
            row->id = ++m_maxId;
        }
        m_file[row->id] = fileForm(row->values);
        row->pending = Pending::None;
        row->maybe = false;
    }
    for (const MDelete &d : m_deletes)
        m_file.erase(d.id);
    m_deletes.clear();
}

// ---- operations

void Soak::opInsert()
{
    log(QStringLiteral("insert"));
    saveOrDrop();
    m_store.rs->insert();
    const RecordSet::Bookmark bm = m_store.rs->bookmark();
    check(bm != 0 && !m_rows.count(bm), QStringLiteral("insert gave no new bookmark"));
    m_rows[bm] = MRow{};
    m_state = DataSetState::Insert;
    m_editing = bm;
    m_buffer = MValues{};
    m_modified = false;
}

void Soak::opEdit()
{
    log(QStringLiteral("edit"));
    if (m_state != DataSetState::Browse) {
        m_store.rs->edit();
        return;
    }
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
    m_buffer = m_rows.at(m_editing).values;
    m_state = DataSetState::Edit;
    m_modified = false;
}

void Soak::opSetField()
{
    const Field f = fieldAt(1 + below(FieldCount - 1));
    RecordSet &rs = *m_store.rs;
    if (m_state == DataSetState::Browse && chance(90))
        opEdit(); // the user starts typing: the record goes into edit state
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
    if (m_state == DataSetState::Insert) {
        rs.deleteRecord();
        modelCancel();
        return;
    }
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
    const MRow row = m_rows.at(bm);
    m_rows.erase(bm);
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
    if (name == m_sort)
        return;
    saveOrDrop();
    m_sort = name;
    verifySortOrder();
}

void Soak::opLocate()
{
    RecordSet &rs = *m_store.rs;
    const FormatSettings fs = FormatSettings::brazilian();
    const Field f = fieldAt(1 + below(FieldCount - 1));
    QString text;
    if (!m_rows.empty() && chance(80)) {
        auto it = m_rows.begin();
        std::advance(it, below(int(m_rows.size())));
        const MField &v = (m_state != DataSetState::Browse && it->first == m_editing ? m_buffer : it->second.values)[size_t(fieldIndex(f))];
        if (!v.null) {
            switch (fieldType(f)) {
            case FieldType::Text:
                text = v.text.left(1 + below(3));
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
    if (pendingCount() + maybeCount() > 0)
        writeThrough();
}

void Soak::opFaultOn()
{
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
    static const char *const names[] = {"none", "write", "sync", "VFS lock", "RESERVED elsewhere",
                                        "EXCLUSIVE elsewhere", "reader elsewhere"};
    log(QStringLiteral("fault on: %1").arg(QLatin1String(names[int(m_fault)])));
}

void Soak::releaseFaults()
{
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
    m_rows.clear();
    m_deletes.clear();
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
    m_sort.clear();

    m_store.sqliteConnection()->connect();
    bool opened = false;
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
    verifyFile();
    check(integrityCheck(m_store.testDb().other()) == QLatin1String("ok"), QStringLiteral("integrity check failed"));
}

void Soak::opCheckFile()
{
    log(QStringLiteral("another program reads the file"));
    check(integrityCheck(m_store.testDb().other()) == QLatin1String("ok"), QStringLiteral("integrity check failed"));
    verifyFile();
}

// ---- checks

// After a load: every record, by bookmark, with its Id.
void Soak::loadFromRecordSet()
{
    RecordSet &rs = *m_store.rs;
    m_rows.clear();
    for (int i = 0; i < rs.recordCount(); ++i) {
        rs.moveTo(i);
        MRow row;
        row.values = valuesOf(rs.current());
        row.inFile = true;
        row.id = rs.asInteger();
        m_rows[rs.bookmark()] = row;
    }
    rs.first();
    check(int(m_rows.size()) == int(m_file.size()), QStringLiteral("loaded %1 records, the file should hold %2")
                                                         .arg(m_rows.size()).arg(m_file.size()));
    for (const auto &entry : m_rows) {
        auto it = m_file.find(entry.second.id);
        check(it != m_file.end(), QStringLiteral("loaded Id %1 that the file should not hold").arg(entry.second.id));
        check(sameInFile(entry.second.values, it->second),
              QStringLiteral("Id %1 loaded as [%2], expected [%3]")
                  .arg(entry.second.id).arg(describe(entry.second.values), describe(it->second)));
    }
}

// Every record compared, Id included.
void Soak::checkMemory()
{
    RecordSet &rs = *m_store.rs;
    check(!rs.isEditing(), QStringLiteral("memory check while editing"));
    const RecordSet::Bookmark keep = rs.bookmark();
    check(rs.recordCount() == int(m_rows.size()),
          QStringLiteral("record set holds %1 records, model %2").arg(rs.recordCount()).arg(m_rows.size()));
    for (int i = 0; i < rs.recordCount(); ++i) {
        rs.moveTo(i);
        const auto it = m_rows.find(rs.bookmark());
        check(it != m_rows.end(), QStringLiteral("unknown record at %1").arg(i));
        const MRow &row = it->second;
        check(identical(valuesOf(rs.current()), row.values),
              QStringLiteral("record %1 shows [%2], expected [%3]").arg(i).arg(describe(valuesOf(rs.current())),
                                                                              describe(row.values)));
        if (row.inFile)
            check(rs.asInteger() == row.id, QStringLiteral("record %1 has Id %2, expected %3").arg(i).arg(rs.asInteger()).arg(row.id));
        else
            check(rs.isNull(Field::Id), QStringLiteral("a record not yet written has an Id"));
    }
    rs.gotoBookmark(keep);
}

void Soak::verifyFile()
{
    QStringList problems;
    std::map<qint64, MValues> found;
    check(readCalcFile(m_store.testDb().other(), found, problems), problems.join(QLatin1Char('\n')));
    for (const auto &e : m_file) {
        auto it = found.find(e.first);
        if (it == found.end())
            problems << QStringLiteral("Id %1 missing from the file: [%2]").arg(e.first).arg(describe(e.second));
        else if (!sameInFile(it->second, e.second))
            problems << QStringLiteral("Id %1 holds [%2], expected [%3]").arg(e.first).arg(describe(it->second), describe(e.second));
    }
    for (const auto &e : found) {
        if (!m_file.count(e.first))
            problems << QStringLiteral("Id %1 in the file but not in the model: [%2]").arg(e.first).arg(describe(e.second));
    }
    check(problems.isEmpty(), QStringLiteral("file differs from the model:\n") + problems.mid(0, 10).join(QLatin1Char('\n')));
}

void Soak::verifySortOrder()
{
    if (m_sort.isEmpty())
        return;
    RecordSet &rs = *m_store.rs;
    if (rs.isEditing())
        return;
    const Field f = *fieldByName(m_sort);
    QCollator collator(FormatSettings::global().locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (int i = 1; i < rs.recordCount(); ++i) {
        const CostRecord &a = rs.recordAt(i - 1);
        const CostRecord &b = rs.recordAt(i);
        bool ordered = true;
        if (b.isNull(f)) {
            ordered = a.isNull(f);
        } else if (!a.isNull(f)) {
            switch (fieldType(f)) {
            case FieldType::Number: {
                const double x = a.number(f), y = b.number(f);
                ordered = std::isnan(x) || (!std::isnan(y) && x <= y);
                break;
            }
            case FieldType::Date:
                ordered = a.day() <= b.day();
                break;
            case FieldType::Text:
                ordered = collator.compare(a.text(f), b.text(f)) <= 0;
                break;
            default:
                break;
            }
        }
        check(ordered, QStringLiteral("not in %1 order at %2: [%3] before [%4]")
                           .arg(m_sort).arg(i).arg(describe(valuesOf(a)), describe(valuesOf(b))));
    }
}

void Soak::verify(bool full)
{
    RecordSet &rs = *m_store.rs;
    check(rs.state() == m_state, QStringLiteral("state %1, model %2").arg(int(rs.state())).arg(int(m_state)));
    if (rs.pendingCount() < pendingCount() || rs.pendingCount() > pendingCount() + maybeCount()) {
        QStringList pending;
        for (const auto &e : m_rows) {
            if (e.second.pending != Pending::None)
                pending << QStringLiteral("%1 Id %2 seq %3%4: [%5]")
                               .arg(e.second.pending == Pending::Insert ? QStringLiteral("insert") : QStringLiteral("update"))
                               .arg(e.second.id).arg(e.second.seq)
                               .arg(e.second.maybe ? QStringLiteral(" (maybe)") : QString())
                               .arg(describe(e.second.values));
        }
        for (const MDelete &d : m_deletes)
            pending << QStringLiteral("delete Id %1 seq %2").arg(d.id).arg(d.seq);
        check(false, QStringLiteral("%1 changes pending, model %2:\n").arg(rs.pendingCount()).arg(pendingCount())
                         + pending.join(QLatin1Char('\n')));
    }
    check(m_reports.size() >= m_reportsAtLeast && m_reports.size() <= m_reportsAtMost,
          QStringLiteral("%1 failures reported, model %2 to %3")
              .arg(m_reports.size()).arg(m_reportsAtLeast).arg(m_reportsAtMost));
    for (const WriteFailure &w : std::as_const(m_reports)) {
        check(w.reason == expectedReason(), QStringLiteral("failure reported as %1 (%2) under fault %3")
                                                .arg(int(w.reason)).arg(w.engineMessage).arg(int(m_fault)));
    }
    failuresSeen += int(m_reports.size());
    m_reports.clear();
    m_reportsAtLeast = m_reportsAtMost = 0;

    if (m_state != DataSetState::Browse) {
        check(rs.bookmark() == m_editing, QStringLiteral("editing another record"));
        check(identical(valuesOf(rs.current()), m_buffer),
              QStringLiteral("edit buffer [%1], expected [%2]").arg(describe(valuesOf(rs.current())), describe(m_buffer)));
    } else if (!m_rows.empty()) {
        const auto it = m_rows.find(rs.bookmark());
        check(it != m_rows.end(), QStringLiteral("current record unknown"));
        check(identical(valuesOf(rs.current()), it->second.values), QStringLiteral("current record differs"));
    } else {
        check(rs.isEmpty(), QStringLiteral("record set not empty"));
    }
    if (m_wroteThrough || full)
        verifyFile();
    m_wroteThrough = false;
    if (full && m_state == DataSetState::Browse) {
        checkMemory();
        verifySortOrder();
    }
}

void Soak::step(int op)
{
    const int size = int(m_rows.size());
    const int r = below(1000);
    // Weights per thousand; inserts ease off as the table grows.
    const int insertWeight = size > 150 ? 30 : 110;
    int acc = 0;
    auto pick = [&](int weight) {
        acc += weight;
        return r < acc;
    };
    if (pick(insertWeight))
        opInsert();
    else if (pick(90))
        opEdit();
    else if (pick(260))
        opSetField();
    else if (pick(110))
        opPost();
    else if (pick(40))
        opCancel();
    else if (pick(size > 150 ? 120 : 50))
        opDelete();
    else if (pick(25))
        opSort();
    else if (pick(40))
        opLocate();
    else if (pick(130))
        opMove();
    else if (pick(15))
        opApplyUpdates();
    else if (pick(20))
        opFaultOn();
    else if (pick(25))
        opFaultOff();
    else if (pick(8))
        opReopen();
    else
        opCheckFile();
    verify(op % 64 == 0);
}

void Soak::run()
{
    for (int op = 0; op < m_operations; ++op) {
        try {
            step(op);
        } catch (const SoakFailure &) {
            throw;
        } catch (const std::exception &e) {
            throw SoakFailure(std::string("unexpected exception at operation ") + std::to_string(op) + ": " + e.what());
        }
    }
    // Finally everything lands, and the file is what the model says.
    releaseFaults();
    opReopen();
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }
    void randomOperationsAgainstAModel();
};

void TestSoak::randomOperationsAgainstAModel()
{
    quint64 seed = 0;
    const QByteArray fixed = qgetenv("PC_SOAK_SEED");
    if (!fixed.isEmpty())
        seed = fixed.toULongLong();
    else
        seed = std::random_device{}() ^ (quint64(std::random_device{}()) << 32);
    int operations = 20000;
    const QByteArray ops = qgetenv("PC_SOAK_OPS");
    if (!ops.isEmpty())
        operations = ops.toInt();

    Soak soak(seed, operations);
    try {
        soak.run();
    } catch (const SoakFailure &e) {
        const QString message = QStringLiteral("seed %1 (replay with PC_SOAK_SEED=%1): %2\nlast operations:\n%3")
                                    .arg(seed).arg(QString::fromStdString(e.what()), soak.recentLog());
        QFAIL(qPrintable(message));
    }
    qInfo("seed %llu: %d operations, %d write-throughs, %d faults injected, %d failures reported and "
          "survived, %d reopenings, VFS faults %d",
          static_cast<unsigned long long>(seed), operations, soak.writeThroughs, soak.faultsSet, soak.failuresSeen,
          soak.reopens, FaultVfs::injected().total());
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
