// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

typedef struct pg_conn PGconn;

// The calc table on the server and the little the program keeps beside it.
namespace PgSchema {

constexpr int Version = 1;

// Creates calc and its companions on a database without calc, in one
// transaction; accepts a calc of ours; refuses anything else, changing
// nothing. Returns the reason in Portuguese, empty when all is well.
QString ensure(PGconn *conn);

// Only looks: why the calc there is not ours, empty when it is or when
// there is none (`exists` tells which).
QString check(PGconn *conn, bool &exists);

// The statement that creates calc, for tests and the migration tool.
const char *createTableSql();

} // namespace PgSchema
