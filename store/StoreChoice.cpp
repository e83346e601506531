// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreChoice.h"

#include "platform/Platform.h"

#include <QSettings>

namespace {

QSettings settingsFile()
{
    // An INI file at the platform's settings path; load and save each open it afresh.
    return QSettings(Platform::settingsFilePath(), QSettings::IniFormat);
}

} // namespace

QString ServerSettings::displayName() const
{
    // Host comes first, then service, and "local" when both are empty.
    if (!host.isEmpty())
        return host;
    if (!service.isEmpty())
        return service;
    return QStringLiteral("local");
}

QString ServerSettings::describe() const
{
    // Only a service without a host is named as a service; "servidor local" results when neither
    // is set.
    if (host.isEmpty() && !service.isEmpty())
        return QStringLiteral("serviço %1").arg(service);
    return QStringLiteral("servidor %1").arg(displayName());
}

StoreChoice StoreChoice::load()
{
    QSettings s = settingsFile();
    StoreChoice c;
    // Only the exact text "server" selects the server; a missing or other value means calc.db.
    c.server = s.value(QStringLiteral("store/kind")).toString() == QLatin1String("server");
    s.beginGroup(QStringLiteral("server"));
    // password and applicationName are not read, so they come back empty.
    c.settings.service = s.value(QStringLiteral("service")).toString();
    c.settings.host = s.value(QStringLiteral("host")).toString();
    c.settings.port = s.value(QStringLiteral("port")).toString();
    c.settings.dbname = s.value(QStringLiteral("dbname")).toString();
    c.settings.user = s.value(QStringLiteral("user")).toString();
    c.settings.sslmode = s.value(QStringLiteral("sslmode")).toString();
    c.settings.sslrootcert = s.value(QStringLiteral("sslrootcert")).toString();
    s.endGroup();
    return c;
}

void StoreChoice::save() const
{
    QSettings s = settingsFile();
    s.setValue(QStringLiteral("store/kind"), server ? QStringLiteral("server") : QStringLiteral("local"));
    s.beginGroup(QStringLiteral("server"));
    // Every field is written, empty ones too, so a cleared field replaces an earlier value.
    s.setValue(QStringLiteral("service"), settings.service);
    s.setValue(QStringLiteral("host"), settings.host);
    s.setValue(QStringLiteral("port"), settings.port);
    s.setValue(QStringLiteral("dbname"), settings.dbname);
    s.setValue(QStringLiteral("user"), settings.user);
    s.setValue(QStringLiteral("sslmode"), settings.sslmode);
    s.setValue(QStringLiteral("sslrootcert"), settings.sslrootcert);
    s.endGroup();
    // The sync writes the file now rather than when s is destroyed.
    s.sync();
}

QString StoreChoice::label() const
{
    // The server is named by displayName, so by its host or its service.
    return server ? QStringLiteral("Dados no servidor %1").arg(settings.displayName())
                  : QStringLiteral("Dados neste computador");
}
