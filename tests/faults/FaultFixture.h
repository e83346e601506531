// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/StoreFixture.h"
#include "tests/support/TestDb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// What the file holds, read through a connection of "another program": one
// line per row of calc in Id order, each column as its stored type and value
// (REALs bit for bit), then the AUTOINCREMENT counter. Two equal lists mean
// two files with the same content. A failing read gives one "ERROR:" line.
QStringList fileRows(sqlite3 *db);
QString integrityCheck(sqlite3 *db);
// The raw bytes of a file, "" when it cannot be read.
QByteArray fileBytes(const QString &path);

// The store fixture on the fault-injecting VFS unless asked otherwise, with
// the VFS's faults cleared when it starts and when it ends.
struct StoreUnderTest final : StoreFixture {
    explicit StoreUnderTest(bool useFaultVfs = true);
    ~StoreUnderTest();
};
