// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/pg/PgConnection.h"

#include "store/StoreError.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgSchema.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

PgConnection::~PgConnection()
{
    disconnect();
}

void PgConnection::disconnect()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool PgConnection::connected() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

namespace {

// libpq's words, the server's and the system's come in the language of
// whichever computer wrote them (a Brazilian desktop turns "Connection
// refused" into "Conexão recusada"), so a failure is told by what does not
// change with the language: the SQLSTATE the server sent, whether a
// password was wanted, and how far the connection got.
struct Attempt {
    QByteArray sqlState;        // of the server's refusal, if it sent one
    bool reachedServer = false; // the network connection was made
    bool failedInTls = false;   // it ended while agreeing on TLS
    bool timedOut = false;
};

// The SQLSTATE in a verbose error ("FATAL:  28P01: ..."); the severity
// before it is translated, the code never is.
QByteArray sqlStateIn(const QString &message)
{
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    const QRegularExpressionMatch m = code.match(message);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The verbose extras are for classifying; the user reads the plain message.
QString plainMessage(QString message)
{
    static const QRegularExpression code(QStringLiteral(":  [0-9A-Z]{5}: "));
    static const QRegularExpression location(QStringLiteral("\\n[^\\n]*:  \\w+, [\\w.]+:\\d+(?=\\n|$)"));
    message.replace(code, QStringLiteral(":  "));
    message.remove(location);
    return message.trimmed();
}

PgConnection::Failure classify(PGconn *conn, const Attempt &a, const QString &sslmode)
{
    if (a.timedOut)
        return PgConnection::Failure::Unreachable;
    if (PQconnectionNeedsPassword(conn) || a.sqlState == "28P01")
        return PgConnection::Failure::Password;
    if (a.sqlState == "3D000")
        return PgConnection::Failure::NoDatabase;
    // Starting up or shutting down.
    if (a.sqlState == "57P03")
        return PgConnection::Failure::Unreachable;
    if (!a.sqlState.isEmpty())
        return PgConnection::Failure::Other;
    if (a.failedInTls && sslmode.startsWith(QLatin1String("verify")))
        return PgConnection::Failure::Certificate;
    if (!a.reachedServer)
        return PgConnection::Failure::Unreachable;
    return PgConnection::Failure::Other;
}

// Waits until libpq's socket is ready as asked, or the deadline passes.
bool waitSocket(PGconn *conn, PostgresPollingStatusType want, const QDeadlineTimer &deadline)
{
    const int fd = PQsocket(conn);
    if (fd < 0)
        return true; // libpq has nothing to wait on; let it say why
    pollfd p{};
    p.fd = static_cast<decltype(p.fd)>(fd);
    p.events = want == PGRES_POLLING_READING ? POLLIN : POLLOUT;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
#ifdef _WIN32
        const int rc = WSAPoll(&p, 1, int(left));
#else
        const int rc = ::poll(&p, 1, int(left));
#endif
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
#ifndef _WIN32
        if (errno != EINTR)
            return true;
#else
        return true;
#endif
    }
}

// Connects step by step, so that how far it got is known, with libpq's
// errors verbose, so that the server's SQLSTATE is in them.
PGconn *connectStepByStep(const char *const *keys, const char *const *values, Attempt &a)
{
    PGconn *conn = PQconnectStartParams(keys, values, 0);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    const QDeadlineTimer deadline(10000);
    PostgresPollingStatusType st = PGRES_POLLING_WRITING;
    while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
        if (!waitSocket(conn, st, deadline)) {
            a.timedOut = true;
            break;
        }
        const ConnStatusType before = PQstatus(conn);
        st = PQconnectPoll(conn);
        const ConnStatusType after = PQstatus(conn);
        for (ConnStatusType s : {before, after}) {
            if (s != CONNECTION_STARTED && s != CONNECTION_NEEDED && s != CONNECTION_BAD)
                a.reachedServer = true;
        }
        if (st == PGRES_POLLING_FAILED)
            a.failedInTls = before == CONNECTION_SSL_STARTUP;
    }
    return conn;
}

} // namespace

bool PgConnection::open()
{
    disconnect();
    std::vector<QByteArray> keys, values;
    const auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        }
    };
    add("service", m_settings.service);
    add("host", m_settings.host);
    add("port", m_settings.port);
    add("dbname", m_settings.dbname);
    add("user", m_settings.user);
    add("password", m_settings.password);
    add("sslmode", m_settings.sslmode);
    add("sslrootcert", m_settings.sslrootcert);
    add("application_name", m_settings.applicationName.isEmpty() ? QStringLiteral("Programa de Custos") : m_settings.applicationName);
    add("client_encoding", QStringLiteral("UTF8"));
    add("connect_timeout", QStringLiteral("5"));
    // Session rules every statement relies on: dates as yyyy-mm-dd; every
    // double printed so that it reads back exactly; a row another computer
    // holds makes a write give up after about two seconds.
    add("options", QStringLiteral("-c DateStyle=ISO,YMD -c extra_float_digits=3 -c lock_timeout=2000"));
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    Attempt attempt;
    PGconn *conn = connectStepByStep(k.data(), v.data(), attempt);
    if (!conn || attempt.timedOut || PQstatus(conn) != CONNECTION_OK) {
        const QString verbose = conn ? QString::fromUtf8(PQerrorMessage(conn)) : QStringLiteral("sem memória");
        attempt.sqlState = sqlStateIn(verbose);
        m_lastMessage = plainMessage(verbose);
        if (attempt.timedOut)
            m_lastMessage = QStringLiteral("sem resposta em 10 segundos");
        m_lastFailure = conn ? classify(conn, attempt, m_settings.sslmode) : Failure::Other;
        PQfinish(conn);
        return false;
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    // The server's farewell to a terminated connection comes as a notice
    // while idle; the program says what matters in its own words.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    // Every change to calc is announced on channel calc with its Id.
    PQclear(PQexec(conn, "LISTEN \"calc\""));
    m_conn = conn;
    ++m_generation;
    m_lastFailure = Failure::None;
    m_lastMessage.clear();
    return true;
}

void PgConnection::connect()
{
    if (connected())
        return;
    if (!open()) {
        QString why;
        switch (m_lastFailure) {
        case Failure::Password:
            why = QStringLiteral("a senha está errada ou não foi informada");
            break;
        case Failure::Certificate:
            why = QStringLiteral("o certificado do servidor não é confiável");
            break;
        case Failure::Unreachable:
            why = QStringLiteral("o servidor não foi encontrado ou não está aceitando conexões");
            break;
        case Failure::NoDatabase:
            why = m_settings.dbname.isEmpty()
                ? QStringLiteral("o banco de dados indicado não existe no servidor")
                : QStringLiteral("o banco de dados “%1” não existe no servidor").arg(m_settings.dbname);
            break;
        default:
            why = m_lastMessage;
            break;
        }
        throw AppError(QStringLiteral("Não foi possível conectar ao %1: %2.\n\n%3")
                           .arg(m_settings.describe(), why, m_lastMessage));
    }
    const QString schema = PgSchema::ensure(m_conn);
    if (!schema.isEmpty()) {
        disconnect();
        throw AppError(schema);
    }
}

bool PgConnection::ensureConnected()
{
    if (m_conn) {
        // A connection the server ended says so only when read: take in
        // what has arrived, which marks it broken if the server hung up.
        PQconsumeInput(m_conn);
        if (PQstatus(m_conn) == CONNECTION_OK)
            return true;
    }
    return open();
}

QString PgConnection::serverVersion() const
{
    if (!connected())
        return QString();
    const int v = PQserverVersion(m_conn);
    return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
}
