// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchData.h"

#include "store/CalcSchema.h"
#include "store/ValueCodec.h"
#include "tests/support/WriteThrough.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace BenchData {

void createDatabase(const QString &path, int count, unsigned seed, Digits digits)
{
    // Any older file goes first, so the seed schema is created on an empty path and one seed
    // always yields the same file.
    QFile::remove(path);
    const QByteArray file = path.toUtf8();
    // An empty string means the schema was made; anything else is the reason, thrown.
    const std::string error = CalcSchema::createSeedDatabase(file.constData());
    if (!error.empty())
        throw std::runtime_error(error);

    sqlite3 *db = nullptr;
    sqlite3_open(file.constData(), &db);
    // All rows go in one transaction, committed once at the end rather than once per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Three text columns then fifteen numbers, bound below in the order of `values`.
    sqlite3_prepare_v2(db,
                       "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, "
                       "CotacaoRodio, Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, "
                       "CustoOuro, CustoPrata, CustoRodio, VendaOuro, VendaPrata, VendaRodio) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &stmt, nullptr);

    // Every value is drawn from this generator in a fixed order, so adding or moving a draw
    // changes every later record for the same seed.
    std::mt19937 rng(seed);
    const char *firstWords[] = {"Joias", "Ourivesaria", "Prata", "Metais", "Atacado", "Fábrica", "Distribuidora",
                                "Comércio", "ouro", "Brilho", "Gemas", "Artesanato"};
    const char *secondWords[] = {"São Paulo", "Minas", "Limeira", "Guaporé", "Belo Horizonte", "Ávila",
                                 "do Norte", "Irmãos", "e Filhos", "Real", "Estrela", "Íris"};
    std::vector<std::string> suppliers;
    // The index suffix keeps all 300 names distinct even when a word pair repeats.
    for (int i = 0; i < 300; ++i) {
        std::string s = firstWords[rng() % 12];
        s += ' ';
        s += secondWords[rng() % 12];
        s += " Ltda " + std::to_string(i);
        suppliers.push_back(s);
    }
    const char *kinds[] = {"AN", "BR", "CO", "PU", "PI", "TO"};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const bool rounded = digits == Digits::Fifteen;
    // Half-up to cents for positive values: 123.456 → 12346.1 → 12346 → 123.46. Seventeen-digit
    // data stays unrounded.
    auto cents = [rounded](double v) { return rounded ? double(long(v * 100 + 0.5)) / 100 : v; };

    for (int i = 0; i < count; ++i) {
        // Only the year follows `day`: 40730 gives 2009 + 730/365 = 2011. Month and day are drawn
        // apart, and day stops at 28 so every month is valid.
        const int day = 40000 + int(rng() % 3650);
        const int y = 2009 + (day - 40000) / 365;
        const int m = 1 + int(rng() % 12);
        const int d = 1 + int(rng() % 28);
        char date[16];
        snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
        const std::string &supplier = suppliers[rng() % suppliers.size()];
        const std::string ref = std::string(kinds[rng() % 6]) + "-" + std::to_string(1000 + rng() % 90000);

        const double ouro = cents(80 + unit(rng) * 220);
        const double prata = cents(400 + unit(rng) * 900);
        const double rodio = cents(100 + unit(rng) * 300);
        const double milesimo = (rng() % 2) ? 750 : 585;
        const double mao = double(rng() % 80);
        const double peso = cents(0.5 + unit(rng) * 30);
        const double preco = cents(unit(rng) * 50);
        const double adicional = cents(unit(rng) * 10);
        // From 1.5 to 3.4 in steps of 0.1.
        const double margem = 1.5 + double(rng() % 20) / 10;
        // Gold cost: milesimo 750, mao 50, ouro 100, peso 2, preco 10, adicional 1 give
        // 800×100/1000×2 + 10 + 1 = 171.
        const long double c1 = (milesimo + mao) * (long double)ouro / 1000 * peso + preco + adicional;
        const long double c2 = (long double)prata / 1000 * peso + preco + adicional;
        const long double c3 = (long double)rodio / 1000 * peso + preco + adicional;
        // Sale prices are the margin times each cost, the cost first narrowed to double.
        const double values[] = {ouro, prata, rodio, milesimo, mao, peso, preco, adicional, margem,
                                 double(c1), double(c2), double(c3),
                                 double(margem * double(c1)), double(margem * double(c2)), double(margem * double(c3))};

        // The supplier's text is bound without a copy, since the suppliers vector outlives the
        // step; ref and date are copied.
        sqlite3_bind_text(stmt, 1, supplier.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, ref.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, date, -1, SQLITE_TRANSIENT);
        for (int k = 0; k < 15; ++k)
            sqlite3_bind_double(stmt, 4 + k, rounded ? ValueCodec::round15(values[k]) : values[k]);
        sqlite3_step(stmt);
        // Reset lets the prepared statement run again; every binding is overwritten on the next
        // pass.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// NULL and blob columns are skipped; DoNotOptimize keeps the reads from being optimised away.
void stepThroughCalc(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from calc", -1, &stmt, nullptr);
    double sum = 0;
    long bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                bytes += sqlite3_column_bytes(stmt, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
}

void stepThroughCalc(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    stepThroughCalc(db);
    sqlite3_close(db);
}

LoadedStore::LoadedStore(int count)
{
    // `dir` is declared first, so it exists before this body runs.
    const QString path = dir.filePath(QStringLiteral("calc.db"));
    createDatabase(path, count);
    connection.setDatabase(path);
    connection.connect();
    rs.setConnection(&connection);
    // Set before open(), so loading runs with the write-through wiring already in place.
    writeThrough(rs);
    rs.open();
}

} // namespace BenchData
