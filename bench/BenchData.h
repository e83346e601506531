#pragma once

#include <QString>

// Realistic cost records for the benchmarks: a few hundred suppliers with
// accents and mixed case, references, dates over ten years, quotes that move
// with the date, and costs computed as the program would.
namespace BenchData {

// Creates a seeded database at `path` holding `count` records (one
// transaction). The same seed gives the same file.
void createDatabase(const QString &path, int count, unsigned seed = 42);

} // namespace BenchData
