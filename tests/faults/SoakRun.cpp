// SPDX-License-Identifier: GPL-3.0-or-later
// The soak run's random values, its model bookkeeping and its checks.
#include "tests/faults/SoakRun.h"

// Picks a length in characters, not UTF-16 units. A pick of the four-byte character adds two
// units, so a string of length picks can run past length when measured by size().
QString Soak::randomText()
{
    static const QString pool = QStringLiteral("abcxyzABCXYZ áéíóúçãõÁÇ '-.,0123456789");
    // One draw chooses the shape. 0 to 4 give the empty string, 5 to 9 give a long string of 500
    // to 529 picks, and 10 to 99 give a short one of 1 to 18 picks.
    const int kind = below(100);
    if (kind < 5)
        return QString(QLatin1String(""));
    int length = 1 + below(18);
    if (kind < 10)
        length = 500 + below(30); // about the 510 the record keeps
    QString t;
    for (int i = 0; i < length; ++i) {
        // Each pick has a 1-in-60 chance of the non-BMP character. So a 529-pick string with one
        // of them is 530 units long.
        if (below(60) == 0)
            t += QString::fromUcs4(U"\U0001F48E"); // a pair of UTF-16 units
        else
            t += pool.at(below(int(pool.size())));
    }
    return t;
}

// Sixteen cases, each with a 1-in-16 chance. Cases 0 to 8 are the awkward values. Cases 9 to 15,
// seven in sixteen, fall to the default: ordinary two-decimal values from -1000.00 to 999.99.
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
        // The mantissa lies in [0.5, 1.5) and the exponent is at most 1019. So the magnitude stays
        // below 1.5 * 2^1019, under the largest double, and never overflows to infinity.
        return (below(2) ? 1 : -1) * std::ldexp(unit() + 0.5, 1000 + below(20)); // near the top, finite
    case 5:
        // unit() lies in [0, 1), so the result is below 2^-1060, under the smallest normal double
        // 2^-1022.
        return std::ldexp(unit(), -1060); // subnormal
    case 6:
        // The numerator runs from -1000000 to 1000000. Any value not divisible by 3 divides into a
        // repeating fraction that needs every significant digit to round-trip.
        return double(below(2000001) - 1000000) / 3.0; // 17 digits
    case 7: {
        // typed by the user in the locale's notation
        const QString typed = QStringLiteral("%1,%2").arg(below(100000)).arg(below(1000));
        // A string the brazilian settings cannot parse becomes 0.0.
        return Format::parseNumber(typed, FormatSettings::brazilian()).value_or(0.0);
    }
    case 8:
        // Magnitudes from below 2^-60 up to below 2^59, with either sign.
        return std::ldexp(unit(), below(120) - 60) * (below(2) ? 1 : -1);
    default:
        return double(below(200000) - 100000) / 100.0;
    }
}

// Each of the five fixed cases has a 1-in-20 chance. The default adds up to 59999 days to
// 1950-01-01, which reaches past 2110.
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
        // Years 10000 to 10099 have five digits.
        return QDate(10000 + below(100), 1, 1);
    case 4:
        return QDate(); // invalid: clears the field
    default:
        return QDate(1950, 1, 1).addDays(below(60000));
    }
}

// Only an invalid date comes back null. Integer fields leave this switch with null false and no
// value set here.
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
    // Every delete waiting in m_deletes counts as certain, whatever the fault.
    int n = int(m_deletes.size());
    for (const auto &r : m_rows)
        n += r.second.pending != Pending::None && !r.second.maybe ? 1 : 0;
    return n;
}

// Counts the pending updates that a fault may or may not have stopped. verify accepts any record
// set count from pendingCount() to pendingCount() + maybeCount().
int Soak::maybeCount() const
{
    int n = 0;
    for (const auto &r : m_rows)
        n += r.second.pending != Pending::None && r.second.maybe ? 1 : 0;
    return n;
}

WriteFailure::Reason Soak::expectedReason() const
{
    // A write fault with SQLITE_FULL is expected as DiskFull and any other write code as IoError.
    // Every other kind, including the lock refusals and the other program's transactions, is
    // expected as Locked.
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
    // An inserted row exists only in the model, so cancelling it removes the row. Cancelling an
    // edit keeps the row's old values, because m_buffer is simply dropped.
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
    // seq is set only when a row first becomes pending. A row pending at seq 4 and edited again
    // keeps 4, even if other changes took 5 and 6 meanwhile.
    if (row.pending == Pending::None)
        row.seq = m_nextSeq++;
    // The new values have to be written, so an earlier "maybe" no longer holds.
    row.maybe = false;
    // A row never written stays an Insert however often it is edited. A row already in the file
    // keeps its pending kind.
    if (!row.inFile)
        row.pending = Pending::Insert;
    else if (row.pending == Pending::None)
        row.pending = Pending::Update;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editing = 0;
    // Each post is followed by a write-through of everything pending, not just this row.
    writeThrough();
}

void Soak::saveOrDrop()
{
    // Nothing to end when no edit is open.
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
            // Under a fault, an update whose file form equals what the file already holds is
            // "maybe". m_file.at throws if the row's Id is absent, so a pending Update must refer
            // to an Id present in m_file.
            row.maybe = row.pending == Pending::Update
                && sameInFile(fileForm(row.values), m_file.at(row.id));
            // Example: two inserts, one no-op update and one delete under a fault give at least 3
            // reports and at most 4.
            m_reportsAtLeast += row.maybe ? 0 : 1;
            m_reportsAtMost += 1;
            continue;
        }
        items.emplace_back(row.seq, &row);
    }
    // Under a fault no delete lands, and each one is expected to be reported.
    if (faulty) {
        m_reportsAtLeast += int(m_deletes.size());
        m_reportsAtMost += int(m_deletes.size());
        return;
    }
    for (const MDelete &d : m_deletes)
        items.emplace_back(d.seq, nullptr);
    // Sorting by seq hands out Ids in the order changes became pending. With m_maxId 2, an insert
    // at seq 5 gets Id 3 and one at seq 7 gets Id 4.
    std::sort(items.begin(), items.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &item : items) {
        MRow *row = item.second;
        if (!row)
            continue;
        if (row->pending == Pending::Insert) {
            row->inFile = true;
            // Ids only grow from m_maxId, so an Id is never given out twice in the model.
            row->id = ++m_maxId;
        }
        m_file[row->id] = fileForm(row->values);
        row->pending = Pending::None;
        row->maybe = false;
    }
    // Deletes are applied to m_file after the inserts and updates.
    for (const MDelete &d : m_deletes)
        m_file.erase(d.id);
    m_deletes.clear();
}

// ---- checks

// After a load: every record, by bookmark, with its Id.
void Soak::loadFromRecordSet()
{
    RecordSet &rs = *m_store.rs;
    // Only m_rows is rebuilt here. Every loaded row is in the file with nothing pending, keyed by
    // its bookmark.
    m_rows.clear();
    for (int i = 0; i < rs.recordCount(); ++i) {
        rs.moveTo(i);
        MRow row;
        row.values = valuesOf(rs.current());
        row.inFile = true;
        row.id = rs.asInteger();
        m_rows[rs.bookmark()] = row;
    }
    // Leaves the record set on its first record.
    rs.first();
    check(int(m_rows.size()) == int(m_file.size()), QStringLiteral("loaded %1 records, the file should hold %2").arg(m_rows.size()).arg(m_file.size()));
    for (const auto &entry : m_rows) {
        auto it = m_file.find(entry.second.id);
        check(it != m_file.end(), QStringLiteral("loaded Id %1 that the file should not hold").arg(entry.second.id));
        check(sameInFile(entry.second.values, it->second),
              QStringLiteral("Id %1 loaded as [%2], expected [%3]")
                  .arg(entry.second.id)
                  .arg(describe(entry.second.values), describe(it->second)));
    }
}

// Every record compared, Id included.
void Soak::checkMemory()
{
    RecordSet &rs = *m_store.rs;
    check(!rs.isEditing(), QStringLiteral("memory check while editing"));
    // The walk moves the cursor, so the current record is restored afterwards. verify compares the
    // current record against the model.
    const RecordSet::Bookmark keep = rs.bookmark();
    check(rs.recordCount() == int(m_rows.size()),
          QStringLiteral("record set holds %1 records, model %2").arg(rs.recordCount()).arg(m_rows.size()));
    for (int i = 0; i < rs.recordCount(); ++i) {
        rs.moveTo(i);
        const auto it = m_rows.find(rs.bookmark());
        check(it != m_rows.end(), QStringLiteral("unknown record at %1").arg(i));
        const MRow &row = it->second;
        check(identical(valuesOf(rs.current()), row.values),
              QStringLiteral("record %1 shows [%2], expected [%3]").arg(i).arg(describe(valuesOf(rs.current())), describe(row.values)));
        // A row not yet written must show a null Id, since its Id is only assigned when it lands.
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
    // Reads through the second connection. A failed read aborts with the reader's own problems.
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
    // Only the first ten differences go into the message.
    check(problems.isEmpty(), QStringLiteral("file differs from the model:\n") + problems.mid(0, 10).join(QLatin1Char('\n')));
}

void Soak::verifySortOrder()
{
    // With no sort set, or an edit open, there is no order to check.
    if (m_sort.isEmpty())
        return;
    RecordSet &rs = *m_store.rs;
    if (rs.isEditing())
        return;
    // Dereferences without a check: m_sort must name a field.
    const Field f = *fieldByName(m_sort);
    QCollator collator(FormatSettings::global().locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    for (int i = 1; i < rs.recordCount(); ++i) {
        const CostRecord &a = rs.recordAt(i - 1);
        const CostRecord &b = rs.recordAt(i);
        bool ordered = true;
        // Nulls must come first. A null after a non-null fails, while a non-null after a null
        // passes.
        if (b.isNull(f)) {
            ordered = a.isNull(f);
        } else if (!a.isNull(f)) {
            switch (fieldType(f)) {
            case FieldType::Number: {
                const double x = a.number(f), y = b.number(f);
                // NaN counts as lowest among numbers. NaN before 1 passes, 1 before NaN fails.
                ordered = std::isnan(x) || (!std::isnan(y) && x <= y);
                break;
            }
            case FieldType::Date:
                ordered = a.day() <= b.day();
                break;
            case FieldType::Text:
                ordered = collator.compare(a.text(f), b.text(f)) <= 0;
                break;
            // Integer fields are not checked.
            default:
                break;
            }
        }
        check(ordered, QStringLiteral("not in %1 order at %2: [%3] before [%4]").arg(m_sort).arg(i).arg(describe(valuesOf(a)), describe(valuesOf(b))));
    }
}

void Soak::verify(bool full)
{
    RecordSet &rs = *m_store.rs;
    check(rs.state() == m_state, QStringLiteral("state %1, model %2").arg(int(rs.state())).arg(int(m_state)));
    // Example: 3 certain changes and 1 maybe accept a record set count of 3 or 4.
    if (rs.pendingCount() < pendingCount() || rs.pendingCount() > pendingCount() + maybeCount()) {
        QStringList pending;
        for (const auto &e : m_rows) {
            if (e.second.pending != Pending::None)
                pending << QStringLiteral("%1 Id %2 seq %3%4: [%5]")
                               .arg(e.second.pending == Pending::Insert ? QStringLiteral("insert") : QStringLiteral("update"))
                               .arg(e.second.id)
                               .arg(e.second.seq)
                               .arg(e.second.maybe ? QStringLiteral(" (maybe)") : QString())
                               .arg(describe(e.second.values));
        }
        for (const MDelete &d : m_deletes)
            pending << QStringLiteral("delete Id %1 seq %2").arg(d.id).arg(d.seq);
        check(false, QStringLiteral("%1 changes pending, model %2:\n").arg(rs.pendingCount()).arg(pendingCount()) + pending.join(QLatin1Char('\n')));
    }
    check(m_reports.size() >= m_reportsAtLeast && m_reports.size() <= m_reportsAtMost,
          QStringLiteral("%1 failures reported, model %2 to %3")
              .arg(m_reports.size())
              .arg(m_reportsAtLeast)
              .arg(m_reportsAtMost));
    for (const WriteFailure &w : std::as_const(m_reports)) {
        check(w.reason == expectedReason(), QStringLiteral("failure reported as %1 (%2) under fault %3").arg(int(w.reason)).arg(w.engineMessage).arg(int(m_fault)));
    }
    // Reports are tallied and then cleared, so each verify sees only the failures since the last
    // one.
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
    // The file is read when a write-through happened since the last verify, or on a full check.
    if (m_wroteThrough || full)
        verifyFile();
    m_wroteThrough = false;
    // The full memory and order checks need Browse, since checkMemory requires no edit to be open.
    if (full && m_state == DataSetState::Browse) {
        checkMemory();
        verifySortOrder();
    }
}

void Soak::step(int op)
{
    const int size = int(m_rows.size());
    // One draw of 0 to 999 is shared by every pick. Each weight claims the next slice, so with up
    // to 150 rows opInsert gets 0 to 109, opEdit 110 to 199 and opSetField 200 to 459.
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
    // Every 64th step, starting with step 0, runs the full check.
    verify(op % 64 == 0);
}

void Soak::run()
{
    for (int op = 0; op < m_operations; ++op) {
        try {
            step(op);
        } catch (const SoakFailure &) {
            // A SoakFailure passes through unchanged. Other standard exceptions are rewrapped with
            // the operation number, and anything else is not caught here.
            throw;
        } catch (const std::exception &e) {
            throw SoakFailure(std::string("unexpected exception at operation ") + std::to_string(op) + ": " + e.what());
        }
    }
    // Finally everything lands, and the file is what the model says.
    releaseFaults();
    opReopen();
}
