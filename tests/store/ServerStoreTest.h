// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server store's tests share these.

#include "format/FormatSettings.h"
#include "store/ChangeWatcher.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgStorage.h"
#include "store/pg/SendRecords.h"
#include "tests/support/CutProxy.h"
#include "tests/support/MessageOf.h"
#include "tests/support/PgTestSettings.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/WriteThrough.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(WriteFailure::Reason)

// What connecting says, or "" when it connects.
inline QString connectMessage(const PgSettings &s)
{
    PgConnection c;
    c.setSettings(s);
    return messageOf([&] { c.connect(); });
}

// A record set on the fixture's database through a proxy listening on
// `port`, wired as the cost window wires it.
struct ProxiedRecordSet {
    PgConnection connection;
    PgStorage storage{&connection};
    RecordSet rs;
    QList<WriteFailure> failures;

    ProxiedRecordSet(const QString &dbname, quint16 port)
    {
        PgSettings settings = settingsFor(dbname);
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = QString::number(port);
        connection.setSettings(settings);
        connection.connect();
        rs.setStorage(&storage);
        writeThrough(rs, &failures);
        rs.open();
    }
};
