// SPDX-License-Identifier: GPL-3.0-or-later
// A row of calc holding whatever another program could put in it: every
// column of any type and value. Loading it never fails, every display rule
// copes with what was loaded, and an edit and a delete of the record either
// reach the file or are reported.

#include "format/FormatSettings.h"
#include "fuzz/FuzzTarget.h"
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace {

// The connection lives across inputs; each input starts from an empty table.
SqliteConnection &connection()
{
    static SqliteConnection *c = [] {
        auto *conn = new SqliteConnection;
        conn->setDatabase(QStringLiteral(":memory:"));
        conn->connect();
        sqlite3_exec(conn->handle(), CalcSchema::createTableSql(), nullptr, nullptr, nullptr);
        return conn;
    }();
    return *c;
}

void bindColumn(sqlite3_stmt *stmt, int index, fuzzing::Bytes &in)
{
    static const double special[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1e308, 1.7976931348623157e308,
                                     4.9406564584124654e-324, 0.1 + 0.2, 1e15, 1e-5, 2.0};
    switch (in.byte() % 7) {
    case 0:
        sqlite3_bind_null(stmt, index);
        break;
    case 1:
        sqlite3_bind_int64(stmt, index, sqlite3_int64(in.word(8)));
        break;
    case 2: {
        const std::uint64_t bits = in.word(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        sqlite3_bind_double(stmt, index, v);
        break;
    }
    case 3:
        sqlite3_bind_double(stmt, index, special[in.byte() % (sizeof special / sizeof *special)]);
        break;
    case 4: {
        const std::string s = in.take(in.byte());
        sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case 5: {
        // A long text: a short pattern repeated past the 510 the record keeps.
        const std::string unit = in.take(1 + in.byte() % 4);
        std::string s;
        const std::size_t count = 100 + in.word(2) % 1000;
        for (std::size_t i = 0; i < count; ++i)
            s += unit;
        sqlite3_bind_text(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string s = in.take(in.byte());
        sqlite3_bind_blob(stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

int rowCount(sqlite3 *db, const char *where)
{
    sqlite3_stmt *stmt = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM calc WHERE ") + where;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    int n = -1;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

void showEverything(const RecordSet &rs, const FormatSettings &fs)
{
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        switch (fieldType(f)) {
        case FieldType::Integer:
            (void)rs.asInteger();
            break;
        case FieldType::Text:
            FUZZ_CHECK(rs.asString(f).size() <= MaxTextLength);
            FUZZ_CHECK(rs.isNull(f) || !rs.asString(f).isNull());
            break;
        case FieldType::Date: {
            const QDate d = rs.asDate();
            FUZZ_CHECK(d.isValid());
            FUZZ_CHECK(rs.isNull(f) || (d.year() >= 1 && d.year() <= 9999 && d != zeroDate()));
            (void)Format::shortDate(d, fs);
            break;
        }
        case FieldType::Number: {
            const double v = rs.asFloat(f);
            FUZZ_CHECK(!std::isnan(v)); // the engine keeps no NaN; nothing reads as one
            (void)Format::money(v, fs);
            (void)Format::decimal(v, fs);
            (void)Format::general(v, fs);
            break;
        }
        }
    }
}

} // namespace

PC_FUZZ_TARGET(LoadRow)
{
    static const FormatSettings fs = FormatSettings::brazilian();
    fuzzing::Bytes in(data, size);
    sqlite3 *db = connection().handle();
    sqlite3_exec(db, "DELETE FROM calc", nullptr, nullptr, nullptr);

    // Id: usually the next one, sometimes anything an INTEGER PRIMARY KEY holds.
    std::string sql = "INSERT INTO calc VALUES (?";
    for (int i = 1; i < FieldCount; ++i)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt *stmt = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK);
    if (in.byte() % 4 == 0)
        sqlite3_bind_int64(stmt, 1, sqlite3_int64(in.word(8)));
    else
        sqlite3_bind_null(stmt, 1);
    for (int i = 1; i < FieldCount; ++i)
        bindColumn(stmt, i + 1, in);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return 0; // not a row the engine takes (an Id it refuses)

    RecordSet rs;
    rs.setConnection(&connection());
    int failures = 0;
    QObject::connect(&rs, &RecordSet::writeFailed, &rs, [&](const QList<WriteFailure> &f) { failures += int(f.size()); });
    rs.open();
    FUZZ_CHECK(rs.recordCount() == 1);
    showEverything(rs, fs);

    // An edit of one field: it lands, or it is reported and stays pending.
    // When the loaded value already reads as the edited one (a date text
    // with trailing bytes, say) the edit changes nothing and sends nothing.
    const Field f = fieldAt(1 + in.byte() % (FieldCount - 1));
    const CostRecord loaded = rs.current();
    rs.edit();
    switch (fieldType(f)) {
    case FieldType::Text:
        rs.setString(f, QStringLiteral("fuzz edit"));
        break;
    case FieldType::Date:
        rs.setDate(QDate(2001, 2, 3));
        break;
    default:
        rs.setFloat(f, 4321.5);
        break;
    }
    const bool changed = !rs.current().sameValue(loaded, f);
    rs.post();
    rs.applyUpdates(-1);
    showEverything(rs, fs);
    const QString column = fieldName(f);
    const QString literal = fieldType(f) == FieldType::Text ? QStringLiteral("'fuzz edit'")
        : fieldType(f) == FieldType::Date                   ? QStringLiteral("'2001-02-03'")
                                                            : QStringLiteral("4321.5");
    const int landed = rowCount(db, QStringLiteral("\"%1\" = %2").arg(column, literal).toUtf8().constData());
    if (changed)
        FUZZ_CHECK(landed == 1 || (failures > 0 && rs.pendingCount() == 1));
    else
        FUZZ_CHECK(failures == 0 && rs.pendingCount() == 0);
    FUZZ_CHECK(landed == 1 || rowCount(db, "1") == 1);

    // A delete likewise.
    failures = 0;
    rs.deleteRecord();
    rs.applyUpdates(-1);
    const int left = rowCount(db, "1");
    FUZZ_CHECK(left == 0 || (failures > 0 && rs.pendingCount() >= 1));
    return 0;
}
