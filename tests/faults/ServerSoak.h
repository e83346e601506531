// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server soak's shared half: what each worker believes landed, kept in
// a file for the coordinator, and the table as the server holds it.

#include "tests/faults/SoakModel.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

typedef struct pg_conn PGconn;

// One record a worker made and did not delete: its own key (in Fornecedor,
// never edited), the Id its record set shows and the values it set.
struct SoakRecord {
    QString key;
    qint64 id = 0;
    MValues values;
};

bool saveSoakModel(const QString &path, const std::vector<SoakRecord> &records);
bool loadSoakModel(const QString &path, std::vector<SoakRecord> &records);

// A plain libpq connection to `dbname` on the test server, or null (with
// `error`) when it cannot be had now.
PGconn *soakConnect(const QString &dbname, QString &error);

// Every row of calc by Id, each column read from its text form without the
// program's readers. False (with `problems`) when the table cannot be read.
bool readCalcServer(PGconn *conn, std::map<qint64, MValues> &rows, QStringList &problems);

// What differs between the table and the records every worker believes
// landed: missing, doubled, unclaimed or different rows.
QStringList compareWithTable(const std::map<qint64, MValues> &table, const std::vector<SoakRecord> &model);
