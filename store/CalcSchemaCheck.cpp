// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CalcSchemaCheck.h"

#include "store/CostRecord.h"

#include <sqlite3.h>

namespace CalcSchema {

TableCheck checkCalcTable(sqlite3 *db)
{
    TableCheck check;
    // Stores the connection's latest error code, finalizes whatever statement was prepared
    // (finalizing null does nothing) and returns a copy of the check.
    const auto unreadable = [&](sqlite3_stmt *stmt) {
        check.verdict = TableCheck::Verdict::Unreadable;
        check.code = sqlite3_errcode(db);
        sqlite3_finalize(stmt);
        return check;
    };
    // Names are matched as the engine matches them, without regard to case.
    sqlite3_stmt *stmt = nullptr;
    // Only a table or a view counts, so an index or trigger named calc is not taken for it.
    if (sqlite3_prepare_v2(db,
                           "SELECT type FROM main.sqlite_master "
                           "WHERE name = 'calc' COLLATE NOCASE AND type IN ('table', 'view')",
                           -1, &stmt, nullptr)
        != SQLITE_OK)
        return unreadable(stmt);
    int rc = sqlite3_step(stmt);
    // No row means no such object: NoTable, which callers can tell apart from a calc that is only
    // the wrong shape.
    if (rc == SQLITE_DONE) {
        sqlite3_finalize(stmt);
        check.verdict = TableCheck::Verdict::NoTable;
        return check;
    }
    if (rc != SQLITE_ROW)
        return unreadable(stmt);
    // A view reads like the table but takes no insert, update or delete.
    const bool view = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "view") == 0;
    sqlite3_finalize(stmt);
    stmt = nullptr;

    QStringList present;
    // The 'main' argument reads the columns of main's calc, not those of a same-named table in
    // another attached schema.
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('calc', 'main')", -1, &stmt, nullptr) != SQLITE_OK)
        return unreadable(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        present.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    if (rc != SQLITE_DONE)
        return unreadable(stmt);
    sqlite3_finalize(stmt);

    // Extra columns are ignored; `missing` keeps field order, so a table lacking MaoObra and
    // PesoPeca yields "MaoObra, PesoPeca".
    for (int i = 0; i < FieldCount; ++i) {
        const QString name = fieldName(fieldAt(i));
        if (!present.contains(name, Qt::CaseInsensitive))
            check.missing.append(name);
    }
    // A view with every column is still NotOurs, with `missing` left empty.
    check.verdict = view || !check.missing.isEmpty() ? TableCheck::Verdict::NotOurs : TableCheck::Verdict::Ours;
    return check;
}

QString notOursDetail(const TableCheck &check)
{
    // Empty `missing` can only come from the view case.
    if (check.missing.isEmpty())
        return QStringLiteral("calc não é uma tabela");
    if (check.missing.size() == 1)
        return QStringLiteral("a tabela calc não tem a coluna %1").arg(check.missing.first());
    return QStringLiteral("a tabela calc não tem as colunas %1").arg(check.missing.join(QStringLiteral(", ")));
}

} // namespace CalcSchema
