// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A record set as the cost window wires it, on either store: a seeded
// calc.db in a temporary folder, or a fresh database of its own on the test
// server that scripts/test.sh starts. A second connection plays another
// program (calc.db) or another computer (the server).

#include "store/RecordSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class SqliteConnection;
class Storage;
class TestDb;

enum class Backend { Sqlite,
                     Postgres };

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

class StoreFixture {
public:
    // `sqliteVfs` names the SQLite VFS the record set's connection goes
    // through (the fault tests' one); empty for the default.
    explicit StoreFixture(Backend backend = Backend::Sqlite, const QByteArray &sqliteVfs = QByteArray());
    ~StoreFixture();
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    Backend backend() const { return m_backend; }
    // A new record set on a new connection, opened; writes through after
    // every save and delete, failures gathered in `failures`.
    void reopen();
    // Closes the record set and its connection.
    void close();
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

    // Adds a record and saves it (which writes it through).
    void add(const QString &fornecedor, double peso);
    // Makes the record with this supplier current; false when there is none.
    bool go(const QString &fornecedor);

    SqliteConnection *sqliteConnection() const;
    // The calc.db of the SQLite store and its other program's connection.
    TestDb &testDb() const;
    QString dbname() const { return m_dbname; }
    QString sqlitePath() const;

private:
    struct Impl;
    Backend m_backend;
    QString m_dbname;
    QByteArray m_sqliteVfs;
    std::unique_ptr<Impl> d;
};
