// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/StoreFixtureServer.h"

#include "store/pg/PgConnection.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgStorage.h"
#include "tests/support/StoreFixture.h"

#include <QRegularExpression>

#include <libpq-fe.h>

// The options fix dates to ISO year-month-day and ask for full float precision, so values read
// back as text are comparable; a failed connection aborts the run.
PGconn *pgTestConnect(const QString &dbname)
{
    const auto a = PgTestServer::address(dbname);
    const QByteArray host = a.host.toUtf8(), port = a.port.toUtf8(), user = a.user.toUtf8(), db = a.dbname.toUtf8();
    const char *keys[] = {"host", "port", "user", "dbname", "options", nullptr};
    const char *values[] = {host.constData(), port.constData(), user.constData(), db.constData(),
                            "-c DateStyle=ISO,YMD -c extra_float_digits=3", nullptr};
    PGconn *c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK)
        qFatal("cannot reach the test server: %s", PQerrorMessage(c));
    // Notices the server sends are discarded instead of printed.
    PQsetNoticeProcessor(
        c, [](void *, const char *) {}, nullptr);
    return c;
}

namespace {

// Field names as the server wants them: quoted, or they fold to lower case.
QString quoteFields(QString sql)
{
    for (int i = 0; i < FieldCount; ++i) {
        const QString name = fieldName(fieldAt(i));
        // The lookarounds skip a name that is already quoted or part of a longer word, so quoting
        // twice changes nothing; PesoPeca becomes "PesoPeca".
        sql.replace(QRegularExpression(QStringLiteral("(?<![\"\\w])%1(?![\"\\w])").arg(name)),
                    QLatin1Char('"') + name + QLatin1Char('"'));
    }
    return sql;
}

// storage is built after connection and destroyed before it, and the wrapper's parent frees both
// with the record set.
struct OwnedStorage : QObject {
    PgConnection connection;
    PgStorage storage{&connection};
};

class Server final : public StoreFixtureServer {
public:
    explicit Server(const QString &dbname)
        : m_dbname(dbname)
    {
        // The database is created from a connection to the postgres database, and the name is
        // unquoted, so the server folds it to lower case.
        m_admin = pgTestConnect(QStringLiteral("postgres"));
        PgResult r(PQexec(m_admin, QStringLiteral("CREATE DATABASE %1").arg(dbname).toUtf8().constData()));
        if (!r.ok())
            qFatal("cannot create a test database: %s", qPrintable(r.message()));
        m_other = pgTestConnect(dbname);
    }
    ~Server() override
    {
        // FORCE ends sessions still connected, such as record sets that were not yet freed.
        PQfinish(m_other);
        PQclear(PQexec(m_admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_dbname).toUtf8().constData()));
        PQfinish(m_admin);
    }

    void attach(RecordSet &rs) override
    {
        auto *own = new OwnedStorage;
        own->setParent(&rs);
        const auto a = PgTestServer::address(m_dbname);
        PgSettings s;
        s.host = a.host;
        s.port = a.port;
        s.user = a.user;
        s.dbname = a.dbname;
        own->connection.setSettings(s);
        // Each attach opens a new connection, so two record sets act as two computers.
        own->connection.connect();
        rs.setStorage(&own->storage);
    }

    bool exec(const QString &sql, QString &error) override
    {
        PgResult r(PQexec(m_other, quoteFields(sql).toUtf8().constData()));
        // error is set on success too, so callers read it only when exec returns false.
        error = r.message();
        return r.ok();
    }

    QVariant scalar(const QString &sql) override
    {
        PgResult r(PQexec(m_other, quoteFields(sql).toUtf8().constData()));
        // An error, no row and NULL all give an invalid QVariant; values come back as text for
        // callers to convert.
        if (!r.ok() || r.rows() < 1 || r.isNull(0, 0))
            return QVariant();
        return r.text(0, 0);
    }

private:
    QString m_dbname;
    PGconn *m_admin = nullptr;
    PGconn *m_other = nullptr;
};

} // namespace

std::unique_ptr<StoreFixtureServer> makeStoreFixtureServer(const QString &dbname)
{
    return std::make_unique<Server>(dbname);
}
