// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CostRecord.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace {

struct FieldInfo {
    const char *name;
    FieldType type;
};

// Indexed by fieldIndex, so the order must follow enum Field; the fifteen Number fields are
// contiguous, which numberSlot relies on.
constexpr FieldInfo kFields[FieldCount] = {
    {"Id", FieldType::Integer},
    {"Fornecedor", FieldType::Text},
    {"Referencia", FieldType::Text},
    {"DataCad", FieldType::Date},
    {"CotacaoOuro", FieldType::Number},
    {"CotacaoPrata", FieldType::Number},
    {"CotacaoRodio", FieldType::Number},
    {"Milesimo", FieldType::Number},
    {"MaoObra", FieldType::Number},
    {"PesoPeca", FieldType::Number},
    {"PrecoPeca", FieldType::Number},
    {"ValorAdicional", FieldType::Number},
    {"MargemLucro", FieldType::Number},
    {"CustoOuro", FieldType::Number},
    {"CustoPrata", FieldType::Number},
    {"CustoRodio", FieldType::Number},
    {"VendaOuro", FieldType::Number},
    {"VendaPrata", FieldType::Number},
    {"VendaRodio", FieldType::Number},
};

constexpr qint64 kZeroDateJulianDay = 2415019; // 30/12/1899

} // namespace

FieldType fieldType(Field f)
{
    return kFields[fieldIndex(f)].type;
}

QString fieldName(Field f)
{
    return QString::fromLatin1(kFields[fieldIndex(f)].name);
}

std::optional<Field> fieldByName(const QString &name)
{
    for (int i = 0; i < FieldCount; ++i) {
        // Case-insensitive, as the engine matches column names; "mAoObRa" gives Field::MaoObra.
        if (name.compare(QLatin1String(kFields[i].name), Qt::CaseInsensitive) == 0)
            return fieldAt(i);
    }
    return std::nullopt;
}

QString leftWholeCharacters(const QString &t, qsizetype max)
{
    // A text that already fits is returned as it is, a null one included.
    if (t.size() <= max)
        return t;
    if (max <= 0)
        return QString(QLatin1String(""));
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, t);
    // Example: "abe" plus a combining accent is four units; with max 3 position 3 splits the
    // accent from its "e", so the previous boundary, 2, keeps "ab".
    characters.setPosition(max);
    qsizetype keep = characters.isAtBoundary() ? max : characters.toPreviousBoundary();
    // One character longer than the whole room (a letter under hundreds of
    // accents) is cut between its code points rather than dropped entirely.
    if (keep <= 0)
        keep = max;
    // Never a lone surrogate.
    if (t.at(keep - 1).isHighSurrogate())
        --keep;
    QString out = t.left(keep);
    // keep can fall to 0 (max 1 and a high surrogate first), and the result must be an empty, not
    // null, string.
    if (out.isNull())
        out = QLatin1String("");
    return out;
}

QDate zeroDate()
{
    return QDate::fromJulianDay(kZeroDateJulianDay);
}

int dayNumber(const QDate &date)
{
    // Day 0 is the zero date itself; 31/12/1899 gives 1 and 29/12/1899 gives -1.
    return int(date.toJulianDay() - kZeroDateJulianDay);
}

QDate dateFromDayNumber(int day)
{
    return QDate::fromJulianDay(kZeroDateJulianDay + day);
}

int CostRecord::numberSlot(Field f)
{
    Q_ASSERT(fieldType(f) == FieldType::Number);
    // CotacaoOuro (index 4) maps to slot 0 and VendaRodio (index 18) to slot 14, filling the
    // fifteen doubles.
    return fieldIndex(f) - fieldIndex(Field::CotacaoOuro);
}

double CostRecord::number(Field f) const
{
    // A null field reads as 0.0 whatever value is stored.
    return isNull(f) ? 0.0 : m_numbers[numberSlot(f)];
}

QDate CostRecord::date() const
{
    return dateFromDayNumber(day());
}

QString CostRecord::text(Field f) const
{
    if (isNull(f))
        return QString();
    // Only the two Text fields are meant here; any field other than Fornecedor reads m_referencia.
    return f == Field::Fornecedor ? m_fornecedor : m_referencia;
}

void CostRecord::setId(qint32 id)
{
    m_id = id;
    setNull(Field::Id, false);
}

void CostRecord::setNumber(Field f, double v)
{
    m_numbers[numberSlot(f)] = v;
    setNull(f, false);
}

void CostRecord::setDate(const QDate &d)
{
    // An invalid date becomes null, never the zero date.
    if (!d.isValid()) {
        clear(Field::DataCad);
        return;
    }
    setDay(dayNumber(d));
}

void CostRecord::setDay(int day)
{
    m_day = day;
    setNull(Field::DataCad, false);
}

void CostRecord::setText(Field f, const QString &t)
{
    QString &slot = f == Field::Fornecedor ? m_fornecedor : m_referencia;
    slot = leftWholeCharacters(t, MaxTextLength);
    // An empty text is a value of its own, distinct from null.
    if (slot.isNull())
        slot = QLatin1String("");
    setNull(f, false);
}

void CostRecord::clear(Field f)
{
    // The stored value goes back to its default, so nothing stale stays behind the null bit.
    switch (fieldType(f)) {
    case FieldType::Text:
        (f == Field::Fornecedor ? m_fornecedor : m_referencia) = QString();
        break;
    case FieldType::Number:
        m_numbers[numberSlot(f)] = 0.0;
        break;
    case FieldType::Date:
        m_day = 0;
        break;
    case FieldType::Integer:
        m_id = 0;
        break;
    }
    setNull(f, true);
}

bool CostRecord::sameValue(const CostRecord &other, Field f) const
{
    const bool n1 = isNull(f);
    // A null number and a set 0.0 differ here, even though number() returns 0 for both.
    if (n1 != other.isNull(f))
        return false;
    if (n1)
        return true;
    switch (fieldType(f)) {
    case FieldType::Text:
        return text(f) == other.text(f);
    case FieldType::Number: {
        const double a = number(f);
        const double b = other.number(f);
        // NaN written by another program is still "the same" value.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case FieldType::Date:
        return m_day == other.m_day;
    case FieldType::Integer:
        return m_id == other.m_id;
    }
    // Reached only for a value outside FieldType.
    return false;
}

bool CostRecord::operator==(const CostRecord &other) const
{
    // Stops at the first field that differs.
    for (int i = 0; i < FieldCount; ++i) {
        if (!sameValue(other, fieldAt(i)))
            return false;
    }
    return true;
}
