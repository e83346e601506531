#pragma once

#include <QString>

typedef struct pg_conn PGconn;

// Where the shop's server is. Empty fields are left to libpq's own
// defaults, environment and files (service file, ~/.pgpass).
struct PgSettings {
    QString service;
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString sslmode;       // "require", "verify-full"...; empty: libpq's default
    QString sslrootcert;   // the server's certificate, for verify-full
    QString password;      // asked once per session; never stored
    QString applicationName;

    // "servidor 192.168.0.10", "serviço loja": how messages name the server.
    QString describe() const;
};

// One libpq connection to the shop's server: UTF-8, ISO dates, numbers
// printed exactly, a short lock timeout. Reconnects on demand.
class PgConnection final {
public:
    enum class Failure { None, Unreachable, Password, Certificate, Other };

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
    // The server's version as "16.4", empty when not connected.
    QString serverVersion() const;

private:
    bool open();
    PgSettings m_settings;
    PGconn *m_conn = nullptr;
    Failure m_lastFailure = Failure::None;
    QString m_lastMessage;
};
