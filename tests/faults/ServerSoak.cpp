// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/ServerSoak.h"

#include "tests/support/StoreFixture.h"

#include <QDataStream>
#include <QFile>

#include <libpq-fe.h>

#include <cstdlib>

// Writes the count, then for each record its key, its Id and the four parts of every field from
// index 1 on; index 0 is not written. loadSoakModel must read the same order and types.
bool saveSoakModel(const QString &path, const std::vector<SoakRecord> &records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    // qint32 fixes the count's width in the stream, whatever the width of size_t.
    out << qint32(records.size());
    for (const SoakRecord &r : records) {
        out << r.key << r.id;
        for (int i = 1; i < FieldCount; ++i) {
            const MField &m = r.values[size_t(i)];
            out << m.null << m.num << m.text << m.date;
        }
    }
    // The stream status catches failed writes, and flush pushes the buffer to the file before it
    // closes.
    return out.status() == QDataStream::Ok && f.flush();
}

// Appends to records without clearing it. A failed read stops the loop, and the function returns
// false.
bool loadSoakModel(const QString &path, std::vector<SoakRecord> &records)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&f);
    // If the file is empty the read fails, count stays 0 and the loop never runs.
    qint32 count = 0;
    in >> count;
    for (qint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        SoakRecord r;
        in >> r.key >> r.id;
        for (int i = 1; i < FieldCount; ++i) {
            MField &m = r.values[size_t(i)];
            in >> m.null >> m.num >> m.text >> m.date;
        }
        records.push_back(r);
    }
    return in.status() == QDataStream::Ok;
}

PGconn *soakConnect(const QString &dbname, QString &error)
{
    const auto a = PgTestServer::address(dbname);
    const QByteArray host = a.host.toUtf8(), port = a.port.toUtf8(), user = a.user.toUtf8(), db = a.dbname.toUtf8();
    // Null-terminated keyword and value arrays as PQconnectdbParams expects. With expand_dbname 0,
    // dbname is taken as a plain name.
    const char *keys[] = {"host", "port", "user", "dbname", "options", "application_name", nullptr};
    const char *values[] = {host.constData(), port.constData(), user.constData(), db.constData(),
                            "-c DateStyle=ISO,YMD -c extra_float_digits=3", "soak control", nullptr};
    // The ISO date style makes dates come back as YYYY-MM-DD for Qt::ISODate, and
    // extra_float_digits=3 sends enough digits for a double to read back exactly.
    PGconn *c = PQconnectdbParams(keys, values, 0);
    // PQconnectdbParams returns an object even on failure, so its status is checked and it is
    // freed with PQfinish.
    if (PQstatus(c) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return nullptr;
    }
    // Server notices are discarded instead of being printed to stderr.
    PQsetNoticeProcessor(
        c, [](void *, const char *) {}, nullptr);
    return c;
}

bool readCalcServer(PGconn *conn, std::map<qint64, MValues> &rows, QStringList &problems)
{
    QStringList columns;
    // Quoted names keep their mixed case, since PostgreSQL folds unquoted identifiers to lower
    // case.
    for (int i = 0; i < FieldCount; ++i)
        columns << QLatin1Char('"') + fieldName(fieldAt(i)) + QLatin1Char('"');
    const QByteArray sql = QStringLiteral("SELECT %1 FROM calc ORDER BY \"Id\"").arg(columns.join(QLatin1Char(','))).toUtf8();
    PGresult *res = PQexec(conn, sql.constData());
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        problems << QStringLiteral("cannot read calc: ") + QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQclear(res);
        return false;
    }
    for (int row = 0; row < PQntuples(res); ++row) {
        // Column 0 is the Id, parsed from its text with strtoll.
        const qint64 id = std::strtoll(PQgetvalue(res, row, 0), nullptr, 10);
        MValues v;
        for (int i = 1; i < FieldCount; ++i) {
            // A NULL column leaves the default MField, the same value setRandomField stores for a
            // cleared field.
            if (PQgetisnull(res, row, i))
                continue;
            MField &m = v[size_t(i)];
            m.null = false;
            const QString s = QString::fromUtf8(PQgetvalue(res, row, i), PQgetlength(res, row, i));
            switch (fieldType(fieldAt(i))) {
            case FieldType::Number:
                m.num = std::strtod(PQgetvalue(res, row, i), nullptr);
                break;
            case FieldType::Date:
                m.date = QDate::fromString(s, Qt::ISODate);
                if (!m.date.isValid())
                    problems << QStringLiteral("Id %1 date '%2'").arg(id).arg(s);
                break;
            default:
                m.text = s;
                break;
            }
        }
        // A repeated Id is reported, and the later row overwrites the earlier one.
        if (rows.count(id))
            problems << QStringLiteral("Id %1 twice in calc").arg(id);
        rows[id] = v;
    }
    PQclear(res);
    return true;
}

// Rows are matched to records by the key in Fornecedor, not by Id. The Id is compared on its own,
// so a row with the right key under another Id is reported as such, not as lost.
QStringList compareWithTable(const std::map<qint64, MValues> &table, const std::vector<SoakRecord> &model)
{
    const int keyField = int(Field::Fornecedor);
    QStringList problems;
    std::map<QString, const SoakRecord *> byKey;
    for (const SoakRecord &r : model) {
        if (!byKey.emplace(r.key, &r).second)
            problems << QStringLiteral("%1 claimed twice").arg(r.key);
    }
    std::map<QString, int> seen;
    for (const auto &row : table) {
        const MField &key = row.second[size_t(keyField)];
        // A null key is looked up as an empty QString, so it matches only a record whose key is
        // empty.
        const auto it = byKey.find(key.null ? QString() : key.text);
        if (it == byKey.end()) {
            problems << QStringLiteral("Id %1 in calc but no worker made it or kept it: [%2]")
                            .arg(row.first)
                            .arg(describe(row.second));
            continue;
        }
        // seen counts the rows per key. A second row with the same key is reported as doubled, and
        // its values are still compared.
        if (++seen[it->first] > 1)
            problems << QStringLiteral("%1 doubled: Id %2 too").arg(it->first).arg(row.first);
        if (it->second->id != row.first)
            problems << QStringLiteral("%1 is Id %2 in calc, its computer shows Id %3")
                            .arg(it->first)
                            .arg(row.first)
                            .arg(it->second->id);
        // The expected values go through fileForm before sameInFile compares them with the row.
        const MValues want = fileForm(it->second->values);
        if (!sameInFile(row.second, want))
            problems << QStringLiteral("%1 (Id %2) holds [%3], expected [%4]")
                            .arg(it->first)
                            .arg(row.first)
                            .arg(describe(row.second), describe(want));
    }
    // Any key that no row matched is reported as lost.
    for (const auto &k : byKey) {
        if (!seen.count(k.first))
            problems << QStringLiteral("%1 lost: [%2]").arg(k.first).arg(describe(k.second->values));
    }
    return problems;
}
