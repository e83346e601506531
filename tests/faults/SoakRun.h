// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The soak run: a seeded random sequence of what the user and the disk do
// to the record set, each step checked against a plain model (SoakModel) of
// what memory and the file must hold.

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

enum class Pending { None,
                     Insert,
                     Update };

struct MRow {
    MValues values; // what the record set shows
    bool inFile = false;
    // A pending update that leaves the row in the file exactly as it is may
    // succeed even under a fault: the engine skips writing a row that does
    // not change. Such a change is pending or not; either is right.
    bool maybe = false;
    qint64 id = 0;
    Pending pending = Pending::None;
    quint64 seq = 0; // when it became pending: changes are sent oldest first
};

struct MDelete {
    quint64 seq;
    qint64 id;
};

enum class FaultKind { None,
                       Write,
                       Sync,
                       VfsLock,
                       OtherReserved,
                       OtherExclusive,
                       OtherReading };

class SoakFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------------ the run

class Soak {
public:
    Soak(quint64 seed, int operations)
        : m_rng(seed)
        , m_seed(seed)
        , m_operations(operations)
        , m_store(true)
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
    std::vector<MDelete> m_deletes; // removals not yet in the file
    quint64 m_nextSeq = 1;
    std::map<qint64, MValues> m_file; // what the file must hold
    qint64 m_maxId = 2;               // the seed's sequence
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
