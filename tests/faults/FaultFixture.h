// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// What the file holds, read through a connection of "another program": one
// line per row of calc in Id order, each column as its stored type and value
// (REALs bit for bit), then the AUTOINCREMENT counter. Two equal lists mean
// two files with the same content. A failing read gives one "ERROR:" line.
QStringList fileRows(sqlite3 *db);
QString integrityCheck(sqlite3 *db);
// The raw bytes of a file, "" when it cannot be read.
QByteArray fileBytes(const QString &path);

// A record set over a seeded temporary database, wired as the cost window
// wires it (every save and delete writes through at once), on the
// fault-injecting VFS unless asked otherwise. Failures reported by the
// record set are collected in `failures`.
struct StoreUnderTest {
    TestDb db;
    SqliteConnection connection;
    std::unique_ptr<RecordSet> rs;
    QList<WriteFailure> failures;
    bool faultVfs = true;

    explicit StoreUnderTest(bool useFaultVfs = true);
    ~StoreUnderTest();
    // Closes what is open and opens connection and record set again.
    void reopen();
    void close();

    // Adds a record and saves it (which writes it through).
    void add(const QString &fornecedor, double peso);
    // Makes the record with this supplier current; false when there is none.
    bool go(const QString &fornecedor);
};
