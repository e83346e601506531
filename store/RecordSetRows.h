// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record set's own bookkeeping, shared by its source files only.

#include "store/RecordSet.h"

#include <cstdint>
#include <memory>

namespace RecordSetDetail {

enum PendingKind { PendingNone = 0, PendingInsert = 1, PendingUpdate = 2 };

inline QString emptyDataSetMessage() { return QStringLiteral("Cannot perform this operation on an empty dataset"); }

} // namespace RecordSetDetail

// An attempt whose reply was lost: it may have landed. Asked about before
// the change is sent again.
struct RecordSet::Doubt {
    QByteArray changeId;
    WriteFailure::Change kind = WriteFailure::Change::Update;
    CostRecord sent;                      // the values the attempt wrote
};

struct RecordSet::Row {
    CostRecord values;
    std::unique_ptr<CostRecord> stored;   // kept only while an update is pending
    Bookmark uid = 0;
    quint64 pendingSeq = 0;
    std::uint32_t assigned = 0;           // fields given a value while new
    std::uint8_t pending = RecordSetDetail::PendingNone;
    bool hasStored = false;               // the row exists in the file
    std::unique_ptr<Doubt> doubt;

    const CostRecord &storedValues() const { return stored ? *stored : values; }
};

struct RecordSet::DeletedRow {
    CostRecord stored;
    quint64 pendingSeq = 0;
    // The row's own attempt in doubt (an insert: the row exists only if it
    // landed), or this deletion's.
    std::unique_ptr<Doubt> doubt;
};

