// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <libpq-fe.h>

// Owns one libpq result so that no early return leaks it.
class PgResult final {
public:
    explicit PgResult(PGresult *r)
        : m_r(r) {}
    ~PgResult() { PQclear(m_r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    PGresult *get() const { return m_r; }
    bool ok() const
    {
        const ExecStatusType s = PQresultStatus(m_r);
        return m_r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col); }
    QString text(int row, int col) const { return QString::fromUtf8(PQgetvalue(m_r, row, col)); }
    // The SQLSTATE of a failed statement, empty when the server sent none
    // (the connection broke before an answer came).
    QByteArray sqlState() const
    {
        const char *s = m_r ? PQresultErrorField(m_r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? QByteArray(s) : QByteArray();
    }
    QString message() const
    {
        const char *p = m_r ? PQresultErrorField(m_r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (p)
            return QString::fromUtf8(p);
        return QString::fromUtf8(m_r ? PQresultErrorMessage(m_r) : "").trimmed();
    }

private:
    PGresult *m_r;
};
