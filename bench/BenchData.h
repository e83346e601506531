// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/RecordSet.h"
#include "store/SqliteConnection.h"

#include <QString>
#include <QTemporaryDir>

struct sqlite3;

// Realistic cost records for the benchmarks: a few hundred suppliers with
// accents and mixed case, references, dates over ten years, quotes that move
// with the date, and costs computed as the program would.
namespace BenchData {

// How the numbers are stored: rounded to 15 digits as the program writes
// them, or as another program writes them, with the 16 or 17 digits that a
// double computed without rounding carries (quotes, weights and prices
// unrounded to cents, costs straight from the arithmetic).
enum class Digits { Fifteen,
                    Seventeen };

// Creates a seeded database at `path` holding `count` records (one
// transaction). The same seed gives the same file.
void createDatabase(const QString &path, int count, unsigned seed = 42, Digits digits = Digits::Fifteen);

// The typed C step: every row of "select * from calc" on the file at
// `path` (or an open connection), each column read by the type the engine
// reports. The floor that opening is measured against. Not inlined, so that
// callgrind can count it on its own (--toggle-collect).
[[gnu::noinline]] void stepThroughCalc(sqlite3 *db);
void stepThroughCalc(const QString &path);

// A record set open on a fresh database of `count` records in a temporary
// folder, wired as the cost window wires it: every save and delete is
// written through at once.
struct LoadedStore {
    explicit LoadedStore(int count);
    QTemporaryDir dir;
    SqliteConnection connection;
    RecordSet rs;
};

} // namespace BenchData
