// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"

#include <QString>

// How a numeric editor shows its value: the plain number while it is typed
// in, the money or decimal form once it is left. The cost window's editors
// and the preview's quote editors follow the same rule.
namespace NumberDisplay {

enum class Pattern { Money,
                     Decimal };

QString text(double value, Pattern pattern, bool focused, const FormatSettings &fs);

} // namespace NumberDisplay
