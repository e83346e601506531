// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/BackupCopy.h"

#include "store/StoreChoice.h"

#include <QDateTime>
#include <QString>

#include <functional>

class PgConnection;

// Copies in server mode: the server's records kept as a calc.db, and a copy
// put back on the server for every computer.
namespace ServerCopies {

// Writes the server's records, read in one REPEATABLE READ, READ ONLY
// transaction, to `target` as a calc.db like any other: the program's table
// and a sqlite_sequence past every Id the server gave, so that Ids continue
// if it is ever opened on this computer. Written under a temporary name and
// checked before it takes the target's name. Returns "" or why not.
QString snapshot(PgConnection &server, const QString &target,
                 BackupCopy::Existing existing = BackupCopy::Existing::Keep);

// Replaces the server's records with the copy's, in one transaction:
// 1. the copy must pass the same check as for calc.db;
// 2. with the table locked against other computers' writes, the server's
//    records are kept first in copias/antes-de-restaurar-AAAA-MM-DD-hhmmss.db,
//    so that copy is exactly what the restore replaces;
// 3. every row goes and the copy's come in with their Ids; the identity
//    continues past the highest Id the copy or the server ever gave;
// 4. the other computers hear once that everything changed.
// Returns the "before" copy's path. Throws AppError with the text for the
// user; the server's records are then unchanged.
QString restore(PgConnection &server, const QString &copyPath, const QString &dataFolder,
                const QDateTime &now = QDateTime::currentDateTime());

// The daily copy's maker in server mode: a snapshot over a connection of
// its own, which may run on any thread.
std::function<QString(const QString &target)> snapshotMaker(const ServerSettings &settings);

} // namespace ServerCopies
