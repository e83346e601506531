// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// Whether a database's table calc is the program's, judged by its columns'
// names as the engine lists them. Types are not judged: the engine keeps any
// value in any column, and the program reads every one in its text form.
namespace CalcSchema {

struct TableCheck {
    enum class Verdict {
        Ours,       // a table with every column the program reads; others may be there
        NoTable,    // no table or view named calc
        NotOurs,    // calc is a view, or lacks columns
        Unreadable, // the engine could not read the schema; `code` says why
    };
    Verdict verdict = Verdict::Unreadable;
    int code = 0;        // the engine's code when unreadable
    QStringList missing; // the program's columns calc lacks
};
TableCheck checkCalcTable(sqlite3 *db);

// Why a file whose calc is not ours is refused, in words for the user:
// "a tabela calc não tem a coluna MaoObra".
QString notOursDetail(const TableCheck &check);

} // namespace CalcSchema
