// SPDX-License-Identifier: GPL-3.0-or-later
#include "costing/CarryOver.h"

#include "store/RecordSet.h"

#include <cmath>

// Reads the record the cursor stands on before the insert begins; the after-insert handler relies
// on this call coming first, since it only writes back what was stored here.
void CarryOver::ClientDataSet1BeforeInsert(RecordSet &DataSet)
{
    // Kept as a day number so the after-insert handler can test it for zero and range before
    // turning it back into a date.
    setDataCad(dayNumber(DataSet.asDate()));
    setFornecedor(DataSet.asString(Field::Fornecedor));
    setCotacaoOuro(DataSet.asFloat(Field::CotacaoOuro));
    setCotacaoPrata(DataSet.asFloat(Field::CotacaoPrata));
    setCotacaoRodio(DataSet.asFloat(Field::CotacaoRodio));
    setMaoDeObra(DataSet.asFloat(Field::MaoObra));
    setMilesimo(DataSet.asFloat(Field::Milesimo));
    setMargemLucro(DataSet.asFloat(Field::MargemLucro));
}

void CarryOver::ClientDataSet1AfterInsert(RecordSet &DataSet)
{
    // Only the day counts; a value no calendar can hold is left out rather
    // than turned into some other date.
    if (FDataCad != 0 && std::isfinite(FDataCad) && std::fabs(FDataCad) < 1e8)
        DataSet.setDate(dateFromDayNumber(int(std::trunc(FDataCad))));
    // A value is carried only when set: an empty supplier or a quote of exactly 0 is skipped, so
    // the new record keeps its own default.
    if (!FFornecedor.isEmpty())
        DataSet.setString(Field::Fornecedor, FFornecedor);
    if (FCotacaoOuro != 0)
        DataSet.setFloat(Field::CotacaoOuro, FCotacaoOuro);
    if (FCotacaoPrata != 0)
        DataSet.setFloat(Field::CotacaoPrata, FCotacaoPrata);
    if (FCotacaoRodio != 0)
        DataSet.setFloat(Field::CotacaoRodio, FCotacaoRodio);
    if (FMaoDeObra != 0)
        DataSet.setFloat(Field::MaoObra, FMaoDeObra);
    if (FMilesimo != 0)
        DataSet.setFloat(Field::Milesimo, FMilesimo);
    if (FMargemLucro != 0)
        DataSet.setFloat(Field::MargemLucro, FMargemLucro);
}

void CarryOver::attach(RecordSet &ClientDataSet1)
{
    // Assigning replaces any handler already set on these events; the lambdas hold this, so the
    // object must outlive the record set's use of them.
    ClientDataSet1.beforeInsert = [this](RecordSet &r) { ClientDataSet1BeforeInsert(r); };
    ClientDataSet1.afterInsert = [this](RecordSet &r) { ClientDataSet1AfterInsert(r); };
}
