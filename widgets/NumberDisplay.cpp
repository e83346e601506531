// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/NumberDisplay.h"

namespace NumberDisplay {

QString text(double value, Pattern pattern, bool focused, const FormatSettings &fs)
{
    // A focused editor gets the plain form, whatever the pattern.
    if (focused)
        return Format::plain(value, fs);
    // When unfocused, Money uses the money form and Decimal, the only other pattern, uses the
    // decimal form.
    return pattern == Pattern::Money ? Format::money(value, fs) : Format::decimal(value, fs);
}

} // namespace NumberDisplay
