// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RowReader.h"

#include "store/ValueCodec.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace RowReader {

namespace {

// Each byte is XORed in and the value is then multiplied, so equal byte runs always hash alike; an
// n of 0 returns the starting value.
std::uint64_t hash(const char *p, int n)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i)
        h = (h ^ std::uint8_t(p[i])) * 1099511628211ull;
    return h;
}

void readField(CostRecord &r, Field f, sqlite3_value *value, TextInterner *suppliers)
{
    const int type = sqlite3_value_type(value);
    // A NULL leaves the field untouched, so in readRow's all-null record it stays null.
    if (type == SQLITE_NULL)
        return;
    // Only the text branches fetch this, and each calls it before sqlite3_value_bytes, which then
    // counts the bytes of the UTF-8 form.
    const auto text = [value] { return reinterpret_cast<const char *>(sqlite3_value_text(value)); };
    switch (fieldType(f)) {
    case FieldType::Integer:
        r.setId(qint32(sqlite3_value_int64(value)));
        break;
    case FieldType::Number:
        if (type == SQLITE_FLOAT) {
            // A REAL is read as the engine's text for it, its 15-digit
            // rounding; an infinite one is the text "Inf" or "-Inf", which
            // is no number and reads as 0.
            const double v = sqlite3_value_double(value);
            r.setNumber(f, std::isinf(v) ? 0.0 : ValueCodec::round15(v));
        } else if (type == SQLITE_INTEGER) {
            r.setNumber(f, ValueCodec::round15(double(sqlite3_value_int64(value))));
        } else {
            const char *t = text();
            r.setNumber(f, ValueCodec::numberFromText(t, sqlite3_value_bytes(value)));
        }
        break;
    case FieldType::Date: {
        const char *t = text();
        if (auto d = ValueCodec::dateFromText(t, sqlite3_value_bytes(value)))
            r.setDate(*d);
        break;
    }
    case FieldType::Text: {
        const char *t = text();
        const int length = sqlite3_value_bytes(value);
        // Only Fornecedor is interned, and only when an interner was given; every other text is
        // converted afresh.
        r.setText(f, f == Field::Fornecedor && suppliers ? suppliers->get(t, length) : ValueCodec::textFromStored(t, length));
        break;
    }
    }
}

} // namespace

QString TextInterner::get(const char *utf8, int length)
{
    const std::uint64_t h = hash(utf8, length);
    for (size_t probe = 0; probe < 8; ++probe) {
        // kSlots is a power of two, so the mask wraps the probe: a hash whose low bits are 4095
        // tries slot 4095, then slot 0, and so on for up to eight slots.
        Slot &slot = m_slots[(h + probe) & (kSlots - 1)];
        // Slots are never cleared, so an empty one on the probe path means the text is new, and it
        // is claimed here.
        if (slot.text.isNull()) {
            slot.hash = h;
            slot.utf8 = QByteArray(utf8, length);
            slot.text = ValueCodec::textFromStored(utf8, length);
            return slot.text;
        }
        // Hash, length and bytes must all match, so two texts whose hashes collide keep separate
        // slots.
        if (slot.hash == h && slot.utf8.size() == length
            && std::memcmp(slot.utf8.constData(), utf8, size_t(length)) == 0)
            return slot.text;
    }
    // When eight probed slots all hold other texts, this one is converted without being stored.
    return ValueCodec::textFromStored(utf8, length);
}

std::vector<int> columnFields(sqlite3_stmt *stmt)
{
    const int columns = sqlite3_column_count(stmt);
    // Columns whose name is no field keep -1, and readRow skips them.
    std::vector<int> columnField(size_t(columns), -1);
    for (int c = 0; c < columns; ++c) {
        if (auto f = fieldByName(QString::fromUtf8(sqlite3_column_name(stmt, c))))
            columnField[size_t(c)] = fieldIndex(*f);
    }
    return columnField;
}

void readRow(sqlite3_stmt *stmt, const std::vector<int> &columnField, CostRecord &r, TextInterner *suppliers)
{
    // columnField must come from columnFields on this same statement, since its size is that
    // statement's column count.
    for (size_t c = 0; c < columnField.size(); ++c) {
        const int fi = columnField[c];
        if (fi < 0)
            continue;
        // One value per column: each sqlite3_column_* call takes the
        // connection's mutex, the value accessors do not (one thread here).
        readField(r, fieldAt(fi), sqlite3_column_value(stmt, int(c)), suppliers);
    }
}

} // namespace RowReader
