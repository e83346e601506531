// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfWinAnsi.h"

namespace {

// Codes 0x80..0x9f, where Windows-1252 departs from Latin-1.
constexpr char16_t High[32] = {
    0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178};

} // namespace

int PdfWinAnsi::code(char16_t c)
{
    // Printable ASCII and the upper half of Latin-1 keep their own values as codes; for example
    // 'é' (U+00E9) gives 0xe9.
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff))
        return c;
    // High holds 0 for its five unassigned codes, so without this a zero character would match the
    // first of them and return 0x81.
    if (c == 0)
        return -1;
    for (int i = 0; i < 32; ++i) {
        if (High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

char16_t PdfWinAnsi::character(int code)
{
    if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff))
        return char16_t(code);
    // Codes 0x80..0x9f come from High, whose unassigned entries already yield 0. Control codes and
    // 0x7f also yield 0.
    return code >= 0x80 && code < 0xa0 ? High[code - 0x80] : 0;
}
