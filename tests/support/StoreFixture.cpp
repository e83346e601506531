// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/StoreFixture.h"

#include "store/SqliteConnection.h"
#include "tests/support/StoreFixtureServer.h"
#include "tests/support/TestDb.h"
#include "tests/support/WriteThrough.h"

#include <QRandomGenerator>
#include <QtTest>

namespace PgTestServer {

// Both variables must be set and non-empty, and only builds with PC_HAVE_PG can report the server
// as running.
bool available()
{
#ifdef PC_HAVE_PG
    return !qEnvironmentVariableIsEmpty("PC_TEST_PG_HOST") && !qEnvironmentVariableIsEmpty("PC_TEST_PG_PORT");
#else
    return false;
#endif
}

QString skipMessage()
{
    return QStringLiteral("the PostgreSQL test server is not running (scripts/test.sh starts it; by hand: "
                          "scripts/pg-test-server.sh start DIR, then source DIR/env)");
}

Address address(const QString &dbname, bool tcp)
{
    // Variables that are not set give empty strings.
    return {tcp ? QStringLiteral("127.0.0.1") : qEnvironmentVariable("PC_TEST_PG_HOST"),
            qEnvironmentVariable("PC_TEST_PG_PORT"), qEnvironmentVariable("PC_TEST_PG_USER"), dbname};
}

} // namespace PgTestServer

// Only one of db and server is set, depending on the backend; connection is used only by the
// SQLite store.
struct StoreFixture::Impl {
    std::unique_ptr<TestDb> db;
    SqliteConnection connection;
    std::unique_ptr<StoreFixtureServer> server;
};

StoreFixture::StoreFixture(Backend backend, const QByteArray &sqliteVfs)
    : m_backend(backend)
    , m_sqliteVfs(sqliteVfs)
    , d(std::make_unique<Impl>())
{
    if (backend == Backend::Sqlite) {
        d->db = std::make_unique<TestDb>();
    } else {
        // Each server fixture gets its own database, "pc_" plus a random 64-bit number in base 36,
        // so fixtures and runs do not collide.
        m_dbname = QStringLiteral("pc_%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        d->server = makeStoreFixtureServer(m_dbname);
        // The factory returns null in builds without libpq.
        if (!d->server)
            qFatal("no server support in this build");
    }
    reopen();
}

StoreFixture::~StoreFixture()
{
    // rs is declared before d, so it would be destroyed after d's connection; resetting it first
    // means the record set never outlives the connection it uses.
    rs.reset();
}

void StoreFixture::close()
{
    // The record set goes before the disconnect so it never holds a closed connection.
    rs.reset();
    d->connection.disconnect();
}

void StoreFixture::reopen()
{
    // Because reopen starts with close, calling it again replaces the previous record set and
    // connection.
    close();
    rs = std::make_unique<RecordSet>();
    if (m_backend == Backend::Sqlite) {
        d->connection.setDatabase(d->db->path());
        // The VFS name must be set before connect for the connection to use it.
        d->connection.setVfsName(m_sqliteVfs);
        d->connection.connect();
        rs->setConnection(&d->connection);
    } else {
        // On the server the record set owns its new connection and storage, so close() frees them
        // with rs.
        d->server->attach(*rs);
    }
    // failures is a member that outlives rs, as writeThrough requires.
    writeThrough(*rs, &failures);
    rs->open();
}

namespace {
// A QObject wrapper lets the connection be parented to a record set and destroyed with it.
struct OwnedConnection : QObject {
    SqliteConnection connection;
};
} // namespace

std::unique_ptr<RecordSet> StoreFixture::openAnother()
{
    auto r = std::make_unique<RecordSet>();
    if (m_backend == Backend::Sqlite) {
        // Owned by r through setParent; this connection is given no VFS name, so it uses the
        // engine's default one.
        auto *own = new OwnedConnection;
        own->setParent(r.get());
        own->connection.setDatabase(d->db->path());
        own->connection.connect();
        r->setConnection(&own->connection);
    } else {
        d->server->attach(*r);
    }
    // No failure list is given, so this record set's write failures are not gathered.
    writeThrough(*r);
    r->open();
    return r;
}

void StoreFixture::exec(const QString &sql)
{
    if (m_backend == Backend::Sqlite) {
        d->db->exec(sql);
        return;
    }
    QString error;
    // QVERIFY2 returns only from this function, so the test itself runs on after a failure.
    QVERIFY2(d->server->exec(sql, error), qPrintable(error + QStringLiteral(" in ") + sql));
}

QVariant StoreFixture::scalar(const QString &sql)
{
    return m_backend == Backend::Sqlite ? d->db->scalar(sql) : d->server->scalar(sql);
}

int StoreFixture::rowCount()
{
    return scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt();
}

qint64 StoreFixture::insertRow(const QString &columns, const QString &literals)
{
    if (m_backend == Backend::Sqlite)
        return d->db->insertRow(columns, literals);
    // The server hands the new Id back through RETURNING; if the insert fails, scalar is invalid
    // and this gives 0.
    return scalar(QStringLiteral("INSERT INTO calc (%1) VALUES (%2) RETURNING Id").arg(columns, literals)).toLongLong();
}

QString StoreFixture::tableText()
{
    if (m_backend == Backend::Postgres)
        return scalar(QStringLiteral("SELECT string_agg(calc::text, ';' ORDER BY Id) FROM calc")).toString();
    // For SQLite each row becomes its columns in field order, each through quote() and joined by
    // commas, and rows are joined by ';'.
    QStringList columns;
    for (int i = 0; i < FieldCount; ++i)
        columns << QStringLiteral("quote(%1)").arg(fieldName(fieldAt(i)));
    return scalar(QStringLiteral("SELECT group_concat(%1, ';') FROM (SELECT * FROM calc ORDER BY Id)")
                      .arg(columns.join(QStringLiteral(" || ',' || "))))
        .toString();
}

SqliteConnection *StoreFixture::sqliteConnection() const
{
    // Null for the server store, which has no SQLite connection.
    return m_backend == Backend::Sqlite ? &d->connection : nullptr;
}

QString StoreFixture::sqlitePath() const
{
    return d->db ? d->db->path() : QString();
}

TestDb &StoreFixture::testDb() const
{
    // Only the SQLite store has a calc.db; asking for it on the server aborts the run.
    if (!d->db)
        qFatal("the server store has no calc.db");
    return *d->db;
}

void StoreFixture::add(const QString &fornecedor, double peso)
{
    rs->insert();
    rs->setString(Field::Fornecedor, fornecedor);
    rs->setFloat(Field::PesoPeca, peso);
    // Posting runs afterPost, which writeThrough set to write the record to the store at once.
    rs->post();
}

bool StoreFixture::go(const QString &fornecedor)
{
    // The first record with this supplier wins when there are several.
    for (int i = 0; i < rs->recordCount(); ++i) {
        if (rs->recordAt(i).text(Field::Fornecedor) == fornecedor) {
            rs->moveTo(i);
            return true;
        }
    }
    return false;
}
