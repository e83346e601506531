// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the record set's tests.

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "tests/support/MessageOf.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TestDb.h"

#include <QCollator>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <memory>

Q_DECLARE_METATYPE(QList<WriteFailure>)

// The record set as the cost window wires it, on calc.db.
using Fixture = StoreFixture;
