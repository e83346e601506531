// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CalcSchema.h"

#include <sqlite3.h>

namespace CalcSchema {

// Lists the same nineteen columns, in the same order, as the field table in CostRecord.cpp, so a
// fresh file passes checkCalcTable with nothing missing.
const char *createTableSql()
{
    return "CREATE TABLE \"calc\" (\n"
           "  \"Id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
           "  \"Fornecedor\" VARCHAR( 100 ),\n"
           "  \"Referencia\" VARCHAR( 100 ),\n"
           "  \"DataCad\" DATE,\n"
           "  \"CotacaoOuro\" REAL,\n"
           "  \"CotacaoPrata\" REAL,\n"
           "  \"CotacaoRodio\" REAL,\n"
           "  \"Milesimo\" REAL,\n"
           "  \"MaoObra\" REAL,\n"
           "  \"PesoPeca\" REAL,\n"
           "  \"PrecoPeca\" REAL,\n"
           "  \"ValorAdicional\" REAL,\n"
           "  \"MargemLucro\" REAL,\n"
           "  \"CustoOuro\" REAL,\n"
           "  \"CustoPrata\" REAL,\n"
           "  \"CustoRodio\" REAL,\n"
           "  \"VendaOuro\" REAL,\n"
           "  \"VendaPrata\" REAL,\n"
           "  \"VendaRodio\" REAL\n"
           ")";
}

std::string createSeedDatabase(const char *path)
{
    sqlite3 *db = nullptr;
    // A failed open can still hand back a handle that carries the message; only a null handle
    // means the engine could not allocate one, and closing a null handle does nothing.
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return message;
    }
    // Page size and encoding must be set before the first table exists.
    std::string script = "PRAGMA page_size = 1024;\n"
                         "PRAGMA encoding = 'UTF-8';\n"
                         "BEGIN;\n";
    script += createTableSql();
    // sqlite_sequence exists only because the table just created uses AUTOINCREMENT. If any
    // statement fails, exec stops there without reaching COMMIT, and closing the connection rolls
    // the open transaction back.
    script += ";\n"
              "INSERT INTO sqlite_sequence (name, seq) VALUES ('calc', 2);\n"
              "COMMIT;\n";
    char *error = nullptr;
    std::string message;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The engine normally supplies a message with the failing code; the fallback keeps the
        // result non-empty, since "" means success.
        message = error ? error : "error";
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return message;
}

} // namespace CalcSchema
