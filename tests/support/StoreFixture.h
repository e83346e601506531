// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A record set as the cost window wires it, on either store: a seeded
// calc.db in a temporary folder, or a fresh database of its own on the test
// server that scripts/test.sh starts. A second connection plays another
// program (calc.db) or another computer (the server).

#include "store/RecordSet.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class SqliteConnection;
class Storage;

enum class Backend { Sqlite, Postgres };

namespace PgTestServer {
// Whether the test server is running; its absence makes server tests skip.
bool available();
QString skipMessage();
// Settings for a database on it; `tcp` goes through 127.0.0.1 instead of
// the socket.
struct Address {
    QString host;
    QString port;
    QString user;
    QString dbname;
};
Address address(const QString &dbname, bool tcp = false);
} // namespace PgTestServer

class StoreFixture final {
public:
    explicit StoreFixture(Backend backend);
    ~StoreFixture();
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    Backend backend() const { return m_backend; }
    // A new record set on a new connection, opened; writes through after
    // every save and delete, failures gathered in `failures`.
    void reopen();
    // Another record set on a connection of its own: a second computer.
    std::unique_ptr<RecordSet> openAnother();

    std::unique_ptr<RecordSet> rs;
    QList<WriteFailure> failures;

    // The other program's connection. Column names in `sql` are quoted for
    // the server, so one text serves both stores.
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);
    int rowCount();
    qint64 insertRow(const QString &columns, const QString &literals);
    // Every column of every row, as stored, in Id order.
    QString tableText();

    SqliteConnection *sqliteConnection() const;
    QString dbname() const { return m_dbname; }
    QString sqlitePath() const;

private:
    struct Impl;
    Backend m_backend;
    QString m_dbname;
    std::unique_ptr<Impl> d;
};
