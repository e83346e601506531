// SPDX-License-Identifier: GPL-3.0-or-later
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
// A value whose rounding would pass the largest double gives
// ±1.79769313486231E308 instead, so that nothing finite turns infinite.
double round15(double v);

// Number literal: "2", "0.5", "0.0001", "1E-5", "1.5E-7", "1E15", "-2.5".
// NaN gives "NULL"; infinities give "9e999" and "-9e999", which the engine
// stores as infinite REALs. Those read back as 0: the engine's text for them
// is "Inf" or "-Inf", which is no number.
QString numberLiteral(double v);
// Date literal with its quotes: "'2013-03-05'".
// Only years 1 to 9999 have a 'yyyy-mm-dd' form; other dates and an invalid
// date give "NULL".
QString dateLiteral(const QDate &d);
// The date text the literal holds, without quotes: "2013-03-05"; empty when
// the literal would be NULL.
QByteArray dateText(const QDate &d);
// Text literal: single-quoted, inner quotes doubled.
QString textLiteral(const QString &t);
// The literal of one field of a record, "NULL" for a null field.
QString fieldLiteral(const CostRecord &r, Field f);

// Readers for values stored as text. None of them throws or allocates for
// ordinary values, and any byte sequence is safe.
// A number text too large for a double (1e999) is unreadable and gives 0;
// trailing blanks are ignored. The result is rounded with round15.
double numberFromText(const char *utf8, int length);
inline double numberFromText(const QByteArray &s) { return numberFromText(s.constData(), int(s.size())); }
// nullopt means the field is null (unreadable, the zero date, or a year
// outside 1..9999).
std::optional<QDate> dateFromText(const char *utf8, int length);
inline std::optional<QDate> dateFromText(const QByteArray &s) { return dateFromText(s.constData(), int(s.size())); }
// Invalid UTF-8 is replaced, never rejected. A text longer than a record
// holds keeps its first 510 units, cut at a whole character;
// the result is never a null QString.
QString textFromStored(const char *utf8, int length);

} // namespace ValueCodec
