#pragma once

#include <QString>

#include <functional>

class PgConnection;

// "Enviar registros deste computador para o servidor": every record of
// this computer's calc.db into the server's empty calc, in one
// transaction, keeping the Ids; the server's identity then continues past
// the highest Id calc.db ever gave. Refuses a server table that has rows;
// deletes nothing anywhere. `progress(done, total)` may return false to
// stop (nothing is then sent). Returns "" on success, else the reason.
QString sendLocalRecords(const QString &calcDbPath, PgConnection &server,
                         const std::function<bool(int, int)> &progress = {});
