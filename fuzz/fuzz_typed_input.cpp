// SPDX-License-Identifier: GPL-3.0-or-later
// What the user types into a number or date editor, read in the Brazilian
// locale: any text at all.

#include "format/FormatSettings.h"
#include "fuzz/FuzzTarget.h"
#include "store/ValueCodec.h"

#include <cmath>

PC_FUZZ_TARGET(TypedInput)
{
    static const FormatSettings fs = FormatSettings::brazilian();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto v = Format::parseNumber(text, fs)) {
        FUZZ_CHECK(std::isfinite(*v));
        // Every display of the value works, and the editor's plain form reads
        // back as the value to 15 digits, so focusing and leaving an editor
        // does not change what it holds.
        (void)Format::money(*v, fs);
        (void)Format::decimal(*v, fs);
        const QString plain = Format::plain(*v, fs);
        const auto again = Format::parseNumber(plain, fs);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == ValueCodec::round15(*v));
        FUZZ_CHECK(Format::plain(*again, fs) == plain);
    }

    if (const auto d = Format::parseDate(text, fs)) {
        FUZZ_CHECK(d->isValid());
        const QString shown = Format::shortDate(*d, fs);
        const auto again = Format::parseDate(shown, fs);
        FUZZ_CHECK(again && *again == *d);
    }
    return 0;
}
