// SPDX-License-Identifier: GPL-3.0-or-later
#include "costing/Calculation.h"

#include "store/CostRecord.h"
#include "store/RecordSet.h"

#include <cmath>
#include <limits>

// The costs must come out exactly as the x87 80-bit arithmetic makes them.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the cost calculation needs 80-bit extended long double");

namespace {

// Thrown when a result does not fit a double; caught below with everything
// else.
struct Overflow {};

// Intermediates stay in extended precision; only what goes into a field is
// rounded to double, and a value beyond the double range stops the run.
double rounded(long double value)
{
    // The smallest magnitude that rounds to infinity; checked before the
    // conversion, which is undefined for values out of range. NaN fails too.
    constexpr long double firstOverflow = 0x1p1024L - 0x1p970L;
    if (!(std::fabs(value) < firstOverflow))
        throw Overflow{};
    return static_cast<double>(value);
}

// The record set's current record, whose writes fail outside edit state.
struct CurrentRecord {
    RecordSet &r;
    bool isNull(Field f) const { return r.isNull(f); }
    double get(Field f) const { return r.asFloat(f); }
    void set(Field f, double v) { r.setFloat(f, v); }
};

// A detached record, written freely.
struct DetachedRecord {
    CostRecord &r;
    bool isNull(Field f) const { return r.isNull(f); }
    double get(Field f) const { return r.number(f); }
    void set(Field f, double v) { r.setNumber(f, v); }
};

template <typename R>
long double in(const R &r, Field f)
{
    return static_cast<long double>(r.get(f));
}

// A quote entered as 0 still runs its block; only an empty one skips it.
template <typename R>
bool hasQuote(const R &r, Field quote)
{
    return !r.isNull(quote) || r.get(quote) != 0;
}

// Shared by silver and rhodium; gold adds fineness and labour.
template <typename R>
void metalBlock(R &r, Field quote, Field cost, Field sale)
{
    const long double c = in(r, quote) / 1000.0L;
    const long double d = c * in(r, Field::PesoPeca);
    const long double e = d + in(r, Field::PrecoPeca);
    const long double f = e + in(r, Field::ValorAdicional);
    r.set(cost, rounded(f));
    r.set(sale, rounded(in(r, Field::MargemLucro) * in(r, cost)));
}

template <typename R>
void goldBlock(R &r)
{
    const long double a = in(r, Field::Milesimo) + in(r, Field::MaoObra);
    const long double b = a * in(r, Field::CotacaoOuro);
    const long double c = b / 1000.0L;
    const long double d = c * in(r, Field::PesoPeca);
    const long double e = d + in(r, Field::PrecoPeca);
    const long double f = e + in(r, Field::ValorAdicional);
    r.set(Field::CustoOuro, rounded(f));
    r.set(Field::VendaOuro, rounded(in(r, Field::MargemLucro) * in(r, Field::CustoOuro)));
}

template <typename R>
void calculate(R r)
{
    try {
        if (hasQuote(r, Field::CotacaoOuro))
            goldBlock(r);
        if (hasQuote(r, Field::CotacaoPrata))
            metalBlock(r, Field::CotacaoPrata, Field::CustoPrata, Field::VendaPrata);
        if (hasQuote(r, Field::CotacaoRodio))
            metalBlock(r, Field::CotacaoRodio, Field::CustoRodio, Field::VendaRodio);
    } catch (...) {
    }
}

} // namespace

void CalculateCostsAndPrices(RecordSet &ClientDataSet1)
{
    // The input editors also fire while the user only browses (nine times as
    // the cost window opens). Nothing may change then, and the record set
    // would refuse the first write anyway: no run, rather than a refused one.
    if (!ClientDataSet1.isEditing())
        return;
    calculate(CurrentRecord{ClientDataSet1});
}

void CalculateCostsAndPrices(CostRecord &record)
{
    calculate(DetachedRecord{record});
}
