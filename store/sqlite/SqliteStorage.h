// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Storage.h"

#include <QString>

class SqliteConnection;

// The calc table in calc.db, over a connection someone else opens and owns:
// autocommit, no busy timeout, a statement that meets a lock fails at once.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(SqliteConnection *connection)
        : m_connection(connection) {}

    SqliteConnection *connection() const { return m_connection; }
    void setCommandText(const QString &sql) { m_commandText = sql; }

    void loadAll(const std::function<CostRecord &()> &newRecord) override;
    std::optional<StorageOutcome> prepareWrites() override;
    StorageOutcome execute(const StorageChange &change) override;
    std::optional<CostRecord> readRow(qint32 id) override;
    // The highest Id the file ever gave (its AUTOINCREMENT sequence); 0
    // when it cannot tell.
    qint64 highestIdEverUsed();
    // A local file answers every statement or fails it: never in doubt.
    Landed landed(const QByteArray &, qint32 &) override { return Landed::No; }

private:
    SqliteConnection *m_connection;
    QString m_commandText = QStringLiteral("select * from calc");
};
