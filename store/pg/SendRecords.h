// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/CostRecord.h"

#include <QString>

#include <functional>
#include <vector>

class PgConnection;
typedef struct pg_conn PGconn;

// "Enviar registros deste computador para o servidor": every record of
// this computer's calc.db into the server's empty calc, in one
// transaction, keeping the Ids; the server's identity then continues past
// the highest Id calc.db ever gave. Refuses a server table that has rows;
// deletes nothing anywhere. `progress(done, total)` may return false to
// stop (nothing is then sent). Returns "" on success, else the reason.
QString sendLocalRecords(const QString &calcDbPath, PgConnection &server,
                         const std::function<bool(int, int)> &progress = {});

// What sending and restoring share, inside a transaction the caller opened.
namespace PgRecords {
// Inserts the records as they are, Ids included. "" or the server's reason.
QString insertAll(PGconn *conn, const std::vector<CostRecord> &records,
                  const std::function<bool(int, int)> &progress = {});
// The next record gets an Id above `highest`.
QString continueIdsPast(PGconn *conn, qint64 highest);
// The highest Id the server's identity ever gave (0 when it cannot tell).
qint64 highestIdGiven(PGconn *conn);
} // namespace PgRecords
