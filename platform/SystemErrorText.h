// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Platform {

// Why a file operation failed, for the user, in Portuguese and in lower case
// so it can follow a colon: ENOSPC gives "o disco está cheio". `error` is an
// errno value. The C library's own text is English and is never used; an
// unknown code still gives a Portuguese sentence with its number.
QString systemErrorText(int error);

} // namespace Platform
