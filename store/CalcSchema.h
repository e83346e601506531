// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The calc table exactly as the program's files declare it.
namespace CalcSchema {

const char *createTableSql();

// Creates a new database file the way a fresh installation starts: 1024-byte
// pages, UTF-8, the empty calc table and sqlite_sequence holding ("calc", 2),
// so that the first record saved gets Id 3. Returns "" on success, else the
// engine's message. The file must not exist yet.
std::string createSeedDatabase(const char *path);

} // namespace CalcSchema
