// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server half of StoreFixture, built only where libpq is.

#include "store/RecordSet.h"

#include <QString>
#include <QVariant>

#include <memory>

class StoreFixtureServer {
public:
    virtual ~StoreFixtureServer() = default;
    // Points `rs` at a new connection (and storage) of its own, owned by `rs`.
    virtual void attach(RecordSet &rs) = 0;
    // The other computer's connection.
    virtual bool exec(const QString &sql, QString &error) = 0;
    virtual QVariant scalar(const QString &sql) = 0;
};

// A fresh database named `dbname` with calc created as the program does;
// dropped when the result goes. Null in builds without libpq.
std::unique_ptr<StoreFixtureServer> makeStoreFixtureServer(const QString &dbname);
