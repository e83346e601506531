// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test server's address as the program's own connection settings, and
// the skip for builds or runs without that server.

#include "store/pg/PgConnection.h"
#include "tests/support/StoreFixture.h"

#include <QTest>

#define SKIP_WITHOUT_SERVER()       \
    if (!PgTestServer::available()) \
    QSKIP(qPrintable(PgTestServer::skipMessage()))

inline PgSettings settingsFor(const QString &dbname)
{
    const auto a = PgTestServer::address(dbname);
    PgSettings s;
    s.host = a.host;
    s.port = a.port;
    s.user = a.user;
    s.dbname = a.dbname;
    return s;
}
