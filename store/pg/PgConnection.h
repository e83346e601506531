// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreChoice.h"

#include <QString>

typedef struct pg_conn PGconn;

using PgSettings = ServerSettings;

// One libpq connection to the shop's server: UTF-8, ISO dates, numbers
// printed exactly, a short lock timeout. Reconnects on demand.
class PgConnection final {
public:
    enum class Failure { None,
                         Unreachable,
                         Password,
                         Certificate,
                         NoDatabase,
                         Other };

    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    void setSettings(const PgSettings &settings) { m_settings = settings; }
    const PgSettings &settings() const { return m_settings; }

    // Opens the connection and makes sure the database holds our table
    // (creating it on an empty database). Throws AppError naming the server
    // and the reason.
    void connect();
    void disconnect();
    // True when the connection is usable now; a connection the server ended
    // (terminated, restarted) is noticed here and opened afresh. False, with
    // lastFailure()/lastMessage() set, when the server cannot be reached.
    bool ensureConnected();
    bool connected() const;
    PGconn *handle() const { return m_conn; }

    Failure lastFailure() const { return m_lastFailure; }
    QString lastMessage() const { return m_lastMessage; }
    // Counts the connections opened: a new one may have missed notices
    // sent while there was none.
    int generation() const { return m_generation; }
    // The server's version as "16.4", empty when not connected.
    QString serverVersion() const;

private:
    bool open();
    PgSettings m_settings;
    PGconn *m_conn = nullptr;
    int m_generation = 0;
    Failure m_lastFailure = Failure::None;
    QString m_lastMessage;
};
