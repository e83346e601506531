// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreChoice.h"

#include <QString>

#include <memory>

class ChangeWatcher;
class PgConnection;
class PgStorage;
class RecordSet;

// The cost window's store on the shop's server: the connection, the storage
// over it and the watcher that brings in other computers' changes.
struct ServerStore {
    ServerStore();
    ~ServerStore();
    std::unique_ptr<PgConnection> connection;
    std::unique_ptr<PgStorage> storage;
    std::unique_ptr<ChangeWatcher> watcher;
};

// Connects (creating calc on an empty database), opens the record set on
// it and starts hearing other computers' changes. Throws AppError naming
// the server and the reason; the record set is then left closed.
void runServerStartup(ServerStore &store, const ServerSettings &settings, RecordSet &ClientDataSet1);

// What "Testar conexão" says: connected (server version, record count),
// wrong password, server not reached, certificate not trusted, or not a
// database of ours. Changes nothing on the server. `ok` tells success;
// `needsPassword` that asking for one may help.
QString testServerConnection(const ServerSettings &settings, bool &ok, bool &needsPassword);
