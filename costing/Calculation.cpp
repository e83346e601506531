#include "costing/Calculation.h"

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

long double in(const RecordSet &r, Field f)
{
    return static_cast<long double>(r.asFloat(f));
}

// A quote entered as 0 still runs its block; only an empty one skips it.
bool hasQuote(const RecordSet &r, Field quote)
{
    return !r.isNull(quote) || r.asFloat(quote) != 0;
}

// Shared by silver and rhodium; gold adds fineness and labour.
void metalBlock(RecordSet &r, Field quote, Field cost, Field sale)
{
    const long double c = in(r, quote) / 1000.0L;
    const long double d = c * in(r, Field::PesoPeca);
    const long double e = d + in(r, Field::PrecoPeca);
    const long double f = e + in(r, Field::ValorAdicional);
    r.setFloat(cost, rounded(f));
    r.setFloat(sale, rounded(in(r, Field::MargemLucro) * in(r, cost)));
}

void goldBlock(RecordSet &r)
{
    const long double a = in(r, Field::Milesimo) + in(r, Field::MaoObra);
    const long double b = a * in(r, Field::CotacaoOuro);
    const long double c = b / 1000.0L;
    const long double d = c * in(r, Field::PesoPeca);
    const long double e = d + in(r, Field::PrecoPeca);
    const long double f = e + in(r, Field::ValorAdicional);
    r.setFloat(Field::CustoOuro, rounded(f));
    r.setFloat(Field::VendaOuro, rounded(in(r, Field::MargemLucro) * in(r, Field::CustoOuro)));
}

} // namespace

void CalculateCostsAndPrices(RecordSet &ClientDataSet1)
{
    // The input editors also fire while the user only browses; the first
    // write then fails and nothing changes, which is what we want.
    try {
        if (hasQuote(ClientDataSet1, Field::CotacaoOuro))
            goldBlock(ClientDataSet1);
        if (hasQuote(ClientDataSet1, Field::CotacaoPrata))
            metalBlock(ClientDataSet1, Field::CotacaoPrata, Field::CustoPrata, Field::VendaPrata);
        if (hasQuote(ClientDataSet1, Field::CotacaoRodio))
            metalBlock(ClientDataSet1, Field::CotacaoRodio, Field::CustoRodio, Field::VendaRodio);
    } catch (...) {
    }
}
