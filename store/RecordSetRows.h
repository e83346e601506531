// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record set's own bookkeeping, shared by its source files only.

#include "store/RecordSet.h"

#include <cstdint>
#include <memory>

namespace RecordSetDetail {

enum PendingKind { PendingNone = 0,
                   PendingInsert = 1,
                   PendingUpdate = 2 };

inline QString emptyDataSetMessage() { return QStringLiteral("Cannot perform this operation on an empty dataset"); }

} // namespace RecordSetDetail

// An attempt whose reply was lost: it may have landed. Asked about before
// the change is sent again.
struct RecordSet::Doubt {
    QByteArray changeId;
    WriteFailure::Change kind = WriteFailure::Change::Update;
    CostRecord sent; // the values the attempt wrote
};

// What a row carries only once it has been changed: kept apart, so that
// the many rows never changed stay small (the whole table lives in memory).
struct RecordSet::RowChanges {
    std::unique_ptr<CostRecord> stored; // kept only while an update is pending
    quint64 pendingSeq = 0;
    std::uint32_t assigned = 0; // fields given a value while new
    std::unique_ptr<Doubt> doubt;
};

struct RecordSet::Row {
    Row()
        : uid(0)
        , pending(RecordSetDetail::PendingNone)
        , hasStored(false) {}

    CostRecord values;
    // One word: bookmarks never come near 2^48.
    std::uint64_t uid : 48;
    std::uint64_t pending : 8;   // RecordSetDetail::PendingKind
    std::uint64_t hasStored : 1; // the row exists in the file

    // The row's changes, made on first use.
    RowChanges &changes()
    {
        if (!m_changes)
            m_changes = std::make_unique<RowChanges>();
        return *m_changes;
    }
    bool inDoubt() const { return m_changes && m_changes->doubt; }
    quint64 pendingSeq() const { return m_changes ? m_changes->pendingSeq : 0; }
    std::uint32_t assigned() const { return m_changes ? m_changes->assigned : 0; }
    const CostRecord &storedValues() const { return m_changes && m_changes->stored ? *m_changes->stored : values; }

private:
    std::unique_ptr<RowChanges> m_changes;
};

struct RecordSet::DeletedRow {
    CostRecord stored;
    quint64 pendingSeq = 0;
    // The row's own attempt in doubt (an insert: the row exists only if it
    // landed), or this deletion's.
    std::unique_ptr<Doubt> doubt;
};
