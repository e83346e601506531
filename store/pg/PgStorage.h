// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Storage.h"

class PgConnection;

// The calc table on the shop's PostgreSQL server, over a connection someone
// else owns. Every statement is parameterised and commits on its own.
class PgStorage final : public Storage {
public:
    explicit PgStorage(PgConnection *connection)
        : m_connection(connection) {}

    void loadAll(const std::function<CostRecord &()> &newRecord) override;
    std::optional<StorageOutcome> prepareWrites() override;
    StorageOutcome execute(const StorageChange &change) override;
    std::optional<CostRecord> readRow(qint32 id) override;
    bool lastReadFailed() const override { return m_readFailed; }
    Landed landed(const QByteArray &changeId, qint32 &rowId) override;
    QString lastChangedBy(qint32 id) override;
    int changeSocket() const override;
    QList<qint32> takeChangedIds() override;
    bool takeMissedChanges() override;

private:
    StorageOutcome unreachable() const;
    PgConnection *m_connection;
    int m_heardGeneration = -1; // the connection whose notices were heard
    bool m_compareAll = false;  // another computer replaced every row
    bool m_readFailed = false;
};

// The text of one statement parameter for field `f` of `r`, by the rules of
// the store's literals; `isNull` says NULL. Shared with sending records.
QByteArray pgParameterText(const CostRecord &r, Field f, bool &isNull);
