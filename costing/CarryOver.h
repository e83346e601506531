// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RecordSet;

// The values a new record takes over from the record the cursor stood on
// when the user asked for it: supplier, date, quotes, fineness, labour and
// margin. Owned by the cost window; attach() wires it to the record set.
class CarryOver final {
public:
    CarryOver() = default;
    // attach() captures this object, so it must not be copied or moved.
    CarryOver(const CarryOver &) = delete;
    CarryOver &operator=(const CarryOver &) = delete;

    // Days since 30/12/1899; 0 is the zero date, meaning "no date".
    double DataCad() const { return FDataCad; }
    void setDataCad(double value) { FDataCad = value; }
    const QString &Fornecedor() const { return FFornecedor; }
    void setFornecedor(const QString &value) { FFornecedor = value; }
    double CotacaoOuro() const { return FCotacaoOuro; }
    void setCotacaoOuro(double value) { FCotacaoOuro = value; }
    double CotacaoPrata() const { return FCotacaoPrata; }
    void setCotacaoPrata(double value) { FCotacaoPrata = value; }
    double CotacaoRodio() const { return FCotacaoRodio; }
    void setCotacaoRodio(double value) { FCotacaoRodio = value; }
    double MaoDeObra() const { return FMaoDeObra; }
    void setMaoDeObra(double value) { FMaoDeObra = value; }
    double Milesimo() const { return FMilesimo; }
    void setMilesimo(double value) { FMilesimo = value; }
    double MargemLucro() const { return FMargemLucro; }
    void setMargemLucro(double value) { FMargemLucro = value; }

    // Remembers the current record's values (zero or empty on an empty list).
    void ClientDataSet1BeforeInsert(RecordSet &DataSet);
    // Writes the remembered values that are set into the new record.
    void ClientDataSet1AfterInsert(RecordSet &DataSet);

    // Makes the two handlers the record set's before- and after-insert events.
    void attach(RecordSet &ClientDataSet1);

private:
    double FDataCad = 0;
    QString FFornecedor;
    double FCotacaoOuro = 0;
    double FCotacaoPrata = 0;
    double FCotacaoRodio = 0;
    double FMaoDeObra = 0;
    double FMilesimo = 0;
    double FMargemLucro = 0;
};
