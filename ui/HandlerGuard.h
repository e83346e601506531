// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/FailureHandler.h"

class QWidget;

// Qt cannot carry an exception out of a slot or an event handler, so the
// search dialog's handlers show their failures where they happen, the way
// the program's default failure handling does.
namespace HandlerGuard {

// Runs a handler's work; a failure is shown, an abort stays silent.
// Returns whether the work completed.
template <typename Work>
bool run(QWidget *parent, Work &&work)
{
    try {
        work();
        return true;
    } catch (...) {
        Failure::reportCurrent(parent);
    }
    return false;
}

} // namespace HandlerGuard
