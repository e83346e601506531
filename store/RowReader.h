// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading rows of calc into cost records, by the loading rules: shared by
// the load and by the look at a row that an update or delete did not find.

#include "store/CostRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct sqlite3_stmt;

namespace RowReader {

// Suppliers repeat from record to record (the new-record carry-over copies
// them), so the load shares one string per distinct supplier: less memory
// and no conversion for a supplier seen before. Bounded; beyond its size a
// text is simply converted.
class TextInterner final {
public:
    QString get(const char *utf8, int length);

private:
    static constexpr size_t kSlots = 4096;
    struct Slot {
        std::uint64_t hash = 0;
        QByteArray utf8;
        QString text;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
};

// The field of each result column, -1 for a column that is no field.
std::vector<int> columnFields(sqlite3_stmt *stmt);

// The current row of the statement into `r`, which starts all null.
// `suppliers` may be null.
void readRow(sqlite3_stmt *stmt, const std::vector<int> &columnField, CostRecord &r,
             TextInterner *suppliers = nullptr);

} // namespace RowReader
