// SPDX-License-Identifier: GPL-3.0-or-later
// A password the shop saved in libpq's password file, where the program
// tells the user it goes, lets the program in without asking; without the
// file the same role is refused.
#include "platform/Platform.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "tests/support/PgTestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestServerPassword : public QObject {
    Q_OBJECT
private slots:
    void savedPasswordLetsTheProgramIn_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("the system's own place") << false;
        QTest::newRow("the file PGPASSFILE names") << true;
    }

    void savedPasswordLetsTheProgramIn()
    {
        QFETCH(bool, named);
        SKIP_WITHOUT_SERVER();
        QTemporaryDir dir;
        const QByteArray savedFile = qgetenv("PGPASSFILE");
        const QByteArray savedHome = qgetenv("HOME");
        if (named) {
            qputenv("PGPASSFILE", QFile::encodeName(QDir::toNativeSeparators(dir.filePath(QStringLiteral("senhas")))));
        } else {
            qunsetenv("PGPASSFILE");
#ifndef Q_OS_WIN
            qputenv("HOME", QFile::encodeName(dir.path()));
#endif
        }
        const QString path = Platform::serverPasswordFilePath();
#ifdef Q_OS_WIN
        // The user's own folder, which a test cannot move: never touch a
        // file that is already there.
        if (!named && QFileInfo::exists(path))
            QSKIP("this user already has a password file");
#endif
        PgSettings s = settingsFor(QStringLiteral("postgres"));
        // The role that must give its password, over TCP.
        s.host = QStringLiteral("127.0.0.1");
        s.user = QStringLiteral("pc_secret");

        const auto connects = [&s](QString &message) {
            PgConnection c;
            c.setSettings(s);
            try {
                c.connect();
            } catch (const AppError &e) {
                message = e.message();
                return false;
            }
            return true;
        };
        QString message;
        QVERIFY(!connects(message));

        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            file.write(QStringLiteral("127.0.0.1:%1:*:pc_secret:segredo\n").arg(s.port).toUtf8());
            // libpq ignores a password file others may read.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        const bool in = connects(message);
        QFile::remove(path);
        if (savedFile.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", savedFile);
        qputenv("HOME", savedHome);
        QVERIFY2(in, qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestServerPassword)
#include "tst_serverpassword.moc"
