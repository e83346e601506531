// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The nineteen fields, in table and record order.
enum class Field : int {
    Id = 0,
    Fornecedor,
    Referencia,
    DataCad,
    CotacaoOuro,
    CotacaoPrata,
    CotacaoRodio,
    Milesimo,
    MaoObra,
    PesoPeca,
    PrecoPeca,
    ValorAdicional,
    MargemLucro,
    CustoOuro,
    CustoPrata,
    CustoRodio,
    VendaOuro,
    VendaPrata,
    VendaRodio,
};

constexpr int FieldCount = 19;
constexpr int MaxTextLength = 510;

enum class FieldType { Integer,
                       Text,
                       Date,
                       Number };

FieldType fieldType(Field f);
QString fieldName(Field f);
std::optional<Field> fieldByName(const QString &name);
inline Field fieldAt(int index) { return static_cast<Field>(index); }
inline int fieldIndex(Field f) { return static_cast<int>(f); }

// The longest start of `t` of at most `max` UTF-16 units that ends on a
// whole character: a surrogate pair, or a letter with its accents, is kept
// whole or left out whole.
QString leftWholeCharacters(const QString &t, qsizetype max);

// Dates are whole days counted from 30/12/1899, which is day 0.
QDate zeroDate();
int dayNumber(const QDate &date);
QDate dateFromDayNumber(int day);

// One cost record. Nulls are kept in a mask; reading a null gives 0, the zero
// date or the empty text. Kept small: the whole table lives in memory.
class CostRecord final {
public:
    CostRecord() = default;

    bool isNull(Field f) const { return (m_nullMask >> fieldIndex(f)) & 1u; }
    bool isAllNull() const { return m_nullMask == AllNull; }

    qint32 id() const { return isNull(Field::Id) ? 0 : m_id; }
    double number(Field f) const; // Number fields; 0 when null
    QDate date() const;           // DataCad; the zero date when null
    int day() const { return isNull(Field::DataCad) ? 0 : m_day; }
    QString text(Field f) const; // Fornecedor/Referencia; "" when null

    void setId(qint32 id);
    void setNumber(Field f, double v);
    void setDate(const QDate &d); // an invalid date clears the field
    void setDay(int day);
    void setText(Field f, const QString &t); // cut to 510 units, at a whole character
    void clear(Field f);

    // Equality of one field: both null, or both set to the same value
    // (numbers compared bitwise-equal as doubles, -0 == 0).
    bool sameValue(const CostRecord &other, Field f) const;
    bool operator==(const CostRecord &other) const;
    bool operator!=(const CostRecord &other) const { return !(*this == other); }

private:
    static constexpr std::uint32_t AllNull = (1u << FieldCount) - 1u;
    static int numberSlot(Field f);
    void setNull(Field f, bool null)
    {
        const std::uint32_t bit = 1u << fieldIndex(f);
        m_nullMask = null ? (m_nullMask | bit) : (m_nullMask & ~bit);
    }

    std::array<double, 15> m_numbers{};
    QString m_fornecedor;
    QString m_referencia;
    qint32 m_id = 0;
    qint32 m_day = 0;
    std::uint32_t m_nullMask = AllNull;
};
