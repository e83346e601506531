// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/RecordSet.h"

#include <QList>
#include <QString>

// What the cost window tells the user about changes that did not reach the
// database file, in plain words.
namespace WriteFailureText {

// Why one change failed: "o banco de dados está bloqueado por outro programa"...
QString reason(const WriteFailure &failure);

// One change by kind and record: "inclusão de Joalheria X / AN-12",
// "alteração do registro 7 (Joalheria X / AN-12)".
QString change(const WriteFailure &change);

// The warning shown after a save or delete: every change that failed, with
// its record and reason. `landed` is the change that save or delete made
// when it was written while older ones still failed (seq 0 for none).
QString warning(const QList<WriteFailure> &failures, const WriteFailure &landed = WriteFailure());

// The line the window shows while changes are pending; empty for none.
QString pendingLine(int count);

// The question asked on closing with pending changes.
QString closeQuestion(int count, const QList<WriteFailure> &lastFailures);

} // namespace WriteFailureText
