// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// The program's default failure handler: every failure that reaches the
// event loop is shown in the error box and the program goes on.
namespace Failure {

// The text as the box shows it: a "." is added when the last character's
// code is above ".", so "Erro ao carregar base de dados!" stays as it is.
QString displayText(const QString &message);

// Call inside a catch block: shows the failure being handled. AbortError is
// silent, since whoever raised it has told the user already.
void reportCurrent(QWidget *parent = nullptr);

// Runs a handler and reports whatever it throws.
template <class F>
void guarded(F &&handler, QWidget *parent = nullptr)
{
    try {
        handler();
    } catch (...) {
        reportCurrent(parent);
    }
}

} // namespace Failure
