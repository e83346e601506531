// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the shop's server is. Empty fields are left to libpq's own
// defaults, environment and files (service file, ~/.pgpass).
struct ServerSettings {
    QString service;
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString sslmode;     // "require", "verify-full"...; empty: libpq's default
    QString sslrootcert; // the server's certificate, for verify-full
    QString password;    // asked once per session; never stored
    QString applicationName;

    // "servidor 192.168.0.10", "serviço loja": how messages name the server.
    QString describe() const;
    // What the main window and the messages call the server: its host, or
    // the service name.
    QString displayName() const;
};

// Which store this computer uses: calc.db (the default, with nothing
// configured) or the shop's server. Kept in a small settings file in the
// platform's configuration folder; never the password.
struct StoreChoice {
    bool server = false;
    ServerSettings settings;

    static StoreChoice load();
    void save() const;
    // "Dados neste computador" or "Dados no servidor <host>".
    QString label() const;
};
