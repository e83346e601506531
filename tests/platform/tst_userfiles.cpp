// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own files, where each system keeps them: the program's settings
// file where earlier versions kept it, and the server's password and service
// files where PostgreSQL's client library reads them.
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString samePath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT
private slots:
    void settingsFileStaysWhereItWas()
    {
        Platform::setConfigFolderForTests(QString());
        // Where QSettings put it before the seam chose the path itself.
        const QString before = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrelun"),
                                         QStringLiteral("programa-custos"))
                                   .fileName();
        QCOMPARE(samePath(Platform::settingsFilePath()), samePath(before));

        QTemporaryDir dir;
        Platform::setConfigFolderForTests(dir.path());
        QCOMPARE(samePath(Platform::settingsFilePath()), samePath(dir.filePath(QStringLiteral("tavrelun/programa-custos.ini"))));
        Platform::setConfigFolderForTests(QString());
    }

    void serverFilesWhereLibpqReadsThem_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("defaultName");
        QTest::newRow("password") << QByteArray("PGPASSFILE")
#ifdef Q_OS_WIN
                                  << QStringLiteral("pgpass.conf");
#else
                                  << QStringLiteral(".pgpass");
#endif
        QTest::newRow("service") << QByteArray("PGSERVICEFILE") << QStringLiteral(".pg_service.conf");
    }

    void serverFilesWhereLibpqReadsThem()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, defaultName);
        const auto path = [&] {
            return samePath(variable == "PGPASSFILE" ? Platform::serverPasswordFilePath()
                                                     : Platform::serverServiceFilePath());
        };
        const QByteArray saved = qgetenv(variable.constData());
        qunsetenv(variable.constData());
#ifdef Q_OS_WIN
        // libpq's folder is "postgresql" in the roaming application data
        // folder, the one the settings file's folder sits in.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrelun"),
                           QStringLiteral("programa-custos"));
        const QString appData = QFileInfo(QFileInfo(settings.fileName()).absolutePath()).absolutePath();
        QCOMPARE(path(), samePath(appData + QStringLiteral("/postgresql/") + defaultName));
#else
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QCOMPARE(path(), samePath(home.filePath(defaultName)));
        qputenv("HOME", savedHome);
#endif
        // A file named in the environment is the one libpq reads.
        qputenv(variable.constData(), QFile::encodeName(QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/senhas da loja"))));
        QCOMPARE(path(), samePath(QDir::tempPath() + QStringLiteral("/senhas da loja")));
        if (saved.isNull())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), saved);
    }
};

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
