// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statement forms both storages share: quoted names, the columns of an
// insert, the SET of an update and the row condition over all nineteen
// columns. Each storage gives its own parameter markers.

#include "store/Storage.h"

#include <QString>

#include <functional>
#include <vector>

namespace StorageSql {

struct Parameter {
    const CostRecord *record;
    Field field;
};

// `marker(n, f)` is the text standing for the n-th parameter (from 1),
// which carries field f. The parameters, in marker order, go to `params`;
// a value stored as NULL in the row condition becomes IS NULL, no parameter.
QString statement(const StorageChange &change, const std::function<QString(int, Field)> &marker,
                  std::vector<Parameter> &params);

QString quoted(Field f);

} // namespace StorageSql
