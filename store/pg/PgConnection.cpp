#include "store/pg/PgConnection.h"

#include "store/StoreError.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgSchema.h"

#include <libpq-fe.h>

#include <vector>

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

PgConnection::Failure classify(PGconn *conn, const QString &message)
{
    if (PQconnectionNeedsPassword(conn) || message.contains(QLatin1String("password authentication failed"))
        || message.contains(QLatin1String("no password supplied")))
        return PgConnection::Failure::Password;
    if (message.contains(QLatin1String("certificate verify failed"))
        || message.contains(QLatin1String("root certificate"))
        || message.contains(QLatin1String("server certificate")))
        return PgConnection::Failure::Certificate;
    if (message.contains(QLatin1String("Connection refused")) || message.contains(QLatin1String("timeout"))
        || message.contains(QLatin1String("could not translate host name"))
        || message.contains(QLatin1String("No such file or directory"))
        || message.contains(QLatin1String("Network is unreachable"))
        || message.contains(QLatin1String("No route to host"))
        || message.contains(QLatin1String("the database system is")))
        return PgConnection::Failure::Unreachable;
    return PgConnection::Failure::Other;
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
    add("application_name", m_settings.applicationName.isEmpty() ? QStringLiteral("Programa de Custos")
                                                                  : m_settings.applicationName);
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
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        m_lastMessage = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("sem memória");
        m_lastFailure = conn ? classify(conn, m_lastMessage) : Failure::Other;
        PQfinish(conn);
        return false;
    }
    // The server's farewell to a terminated connection comes as a notice
    // while idle; the program says what matters in its own words.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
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
