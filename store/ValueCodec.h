#pragma once

#include "store/CostRecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

// How values travel to and from the calc table. Numbers are written with
// 15 significant digits and "." whatever the locale; dates as 'yyyy-mm-dd';
// texts quoted with inner quotes doubled.
namespace ValueCodec {

// The double nearest to the value rounded to 15 significant digits: what a
// 15-digit literal denotes. NaN and infinities come back unchanged.
double round15(double v);

// Number literal: "2", "0.5", "0.0001", "1E-5", "1.5E-7", "1E15", "-2.5".
QString numberLiteral(double v);
// Date literal with its quotes: "'2013-03-05'".
QString dateLiteral(const QDate &d);
// The date text the literal holds, without quotes: "2013-03-05".
QByteArray dateText(const QDate &d);
// Text literal: single-quoted, inner quotes doubled.
QString textLiteral(const QString &t);
// The literal of one field of a record, "NULL" for a null field.
QString fieldLiteral(const CostRecord &r, Field f);

// Readers for values stored as text.
double numberFromText(const char *utf8, int length);
inline double numberFromText(const QByteArray &s) { return numberFromText(s.constData(), int(s.size())); }
// nullopt means the field is null (unreadable, or the zero date).
std::optional<QDate> dateFromText(const char *utf8, int length);
inline std::optional<QDate> dateFromText(const QByteArray &s) { return dateFromText(s.constData(), int(s.size())); }
// Invalid UTF-8 is replaced, never rejected.
QString textFromStored(const char *utf8, int length);

} // namespace ValueCodec
