// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small rules shared by the renderers and the parsers of the locale formats.

#include "format/FormatSettings.h"

namespace FormatDetail {

inline bool isMinus(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2212);
}

// The short date pattern in force, "dd/MM/yyyy" when the settings have none.
inline const QString &datePattern(const FormatSettings &fs)
{
    static const QString fallback = QStringLiteral("dd/MM/yyyy");
    return fs.shortDateFormat.isEmpty() ? fallback : fs.shortDateFormat;
}

} // namespace FormatDetail
