// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Header only, over the store alone, so the benchmarks use it too.

#include "store/RecordSet.h"

#include <QList>
#include <QObject>

// The record set as the cost window wires it: every save and every delete
// goes to the store at once. Failures, when a list is given, are gathered in
// it; the list must outlive the record set.
inline void writeThrough(RecordSet &rs, QList<WriteFailure> *failures = nullptr)
{
    rs.afterPost = [](RecordSet &r) { r.applyUpdates(-1); };
    rs.afterDelete = [](RecordSet &r) { r.applyUpdates(-1); };
    if (failures) {
        QObject::connect(&rs, &RecordSet::writeFailed, &rs,
                         [failures](const QList<WriteFailure> &f) { *failures += f; });
    }
}
