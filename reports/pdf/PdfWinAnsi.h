// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows-1252, which PDF viewers know as WinAnsiEncoding: the one table the
// writer's simple fonts and their widths are built from.
namespace PdfWinAnsi {

// The code of a character, -1 when it has none.
int code(char16_t c);
// The character of a code, 0 when the code has none.
char16_t character(int code);

} // namespace PdfWinAnsi
