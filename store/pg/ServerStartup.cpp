// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/pg/ServerStartup.h"

#include "store/ChangeWatcher.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgSchema.h"
#include "store/pg/PgStorage.h"

#include <QSysInfo>

#include <libpq-fe.h>

// The constructor and destructor are defaulted here, not in the header, because unique_ptr needs
// the full types of PgConnection, PgStorage and ChangeWatcher to destroy them, and the header only
// forward-declares them.
ServerStore::ServerStore() = default;
ServerStore::~ServerStore() = default;

void runServerStartup(ServerStore &store, const ServerSettings &settings, RecordSet &ClientDataSet1)
{
    // Torn down in reverse order of dependence: the watcher holds the storage, and the storage
    // holds the old connection, so each goes before what it points to.
    store.watcher.reset();
    store.storage.reset();
    store.connection = std::make_unique<PgConnection>();
    ServerSettings s = settings;
    // Other computers' warnings can name this one.
    if (s.applicationName.isEmpty())
        s.applicationName = QStringLiteral("Programa de Custos em %1").arg(QSysInfo::machineHostName()).left(63);
    // Only the local copy `s` gets the filled-in name, so the caller's settings stay as they were
    // passed.
    store.connection->setSettings(s);
    // If this throws, the store keeps a fresh connection but no storage or watcher, because both
    // were reset above, and the record set is never opened.
    store.connection->connect();
    store.storage = std::make_unique<PgStorage>(store.connection.get());
    ClientDataSet1.setStorage(store.storage.get());
    // The storage must be set before open(), which loads the rows through it.
    ClientDataSet1.open();
    // The watcher is built only after the set is open and loaded.
    store.watcher = std::make_unique<ChangeWatcher>(&ClientDataSet1, store.storage.get());
}

// Both outputs are cleared first, so every early return leaves them defined.
QString testServerConnection(const ServerSettings &settings, bool &ok, bool &needsPassword)
{
    ok = false;
    needsPassword = false;
    PgConnection c;
    c.setSettings(settings);
    if (!c.ensureConnected()) {
        switch (c.lastFailure()) {
        case PgConnection::Failure::Password:
            // Asking for a password only helps when none was given; a refused non-empty password
            // is a wrong one.
            needsPassword = settings.password.isEmpty();
            return QStringLiteral("O %1 recusou a senha do usuário. Confira o usuário e a senha.")
                .arg(settings.describe());
        case PgConnection::Failure::Certificate:
            return QStringLiteral("O certificado do %1 não é confiável. Confira o certificado indicado "
                                  "ou a opção de segurança.\n\n%2")
                .arg(settings.describe(), c.lastMessage());
        case PgConnection::Failure::NoDatabase:
            return QStringLiteral("O banco de dados indicado não existe no %1. Confira o campo “Banco”.")
                .arg(settings.describe());
        case PgConnection::Failure::Unreachable:
            return QStringLiteral("O %1 não foi encontrado ou não está aceitando conexões. Confira o nome, "
                                  "a porta e a rede.\n\n%2")
                .arg(settings.describe(), c.lastMessage());
        // Any other failure kind falls back to the connection's own message.
        default:
            return QStringLiteral("Não foi possível conectar ao %1: %2").arg(settings.describe(), c.lastMessage());
        }
    }
    bool exists = false;
    // A non-empty answer means the database is not one this code accepts, and `ok` stays false;
    // `exists` tells whether the calc table is already there.
    const QString unfamiliar = PgSchema::check(c.handle(), exists);
    if (!unfamiliar.isEmpty())
        return unfamiliar;
    // From here on the connection counts as a success, whether the table exists or not.
    ok = true;
    const QString version = c.serverVersion();
    if (!exists) {
        return QStringLiteral("Conectado ao %1 (PostgreSQL %2). O banco de dados está vazio: a tabela dos "
                              "registros será criada na primeira abertura.")
            .arg(settings.describe(), version);
    }
    // The rows are counted only when the table exists, and the count goes into the message as the
    // server's own text.
    PgResult count(PQexec(c.handle(), "SELECT count(*) FROM \"calc\""));
    return QStringLiteral("Conectado ao %1 (PostgreSQL %2), com %3 registros.")
        .arg(settings.describe(), version, count.text(0, 0));
}
