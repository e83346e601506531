#pragma once

#include "store/RecordSet.h"

#include <QList>
#include <QString>

// What the cost window tells the user about changes that did not reach the
// database file, in plain words.
namespace WriteFailureText {

// Why one change failed: "o banco de dados está bloqueado por outro programa"...
QString reason(const WriteFailure &failure);

// The warning shown at once when a save or delete could not be written.
QString warning(const QList<WriteFailure> &failures);

// The line the window shows while changes are pending; empty for none.
QString pendingLine(int count);

// The question asked on closing with pending changes.
QString closeQuestion(int count, const QList<WriteFailure> &lastFailures);

} // namespace WriteFailureText
