// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: the data folder is the machine's common application data
// folder + "\tavrelun\", hidden when the program creates it, and the first
// start creates and seeds it.
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "tests/support/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

// Cleans the path and turns its separators into backslashes before asking Windows, and a missing
// path gives INVALID_FILE_ATTRIBUTES. The UTF-16 buffer is passed as wchar_t, which is 16 bits on
// Windows.
DWORD attributesOf(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    return GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
}

bool isHiddenFolder(const QString &path)
{
    // Gives false for a missing path, for a file, and for a folder without the hidden attribute.
    const DWORD a = attributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_HIDDEN);
}

QByteArray seedBytes()
{
    // The calc.db built into the program's resources, which a fresh data folder's calc.db must
    // match byte for byte; empty if the resource cannot be opened.
    QFile resource(QStringLiteral(":/db/calc.db"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs start-up as the cost window does; "" on success, else the failure.
QString start(const QString &folder, int *records = nullptr)
{
    SqliteConnection ZConnection1;
    RecordSet ClientDataSet1;
    try {
        // An AppError thrown here becomes the returned message, and the record count is read only
        // after start-up succeeded.
        runStoreStartup(ZConnection1, ClientDataSet1, folder);
    } catch (const AppError &e) {
        return e.message();
    }
    if (records)
        *records = ClientDataSet1.recordCount();
    return QString();
}

} // namespace

class TestDataFolderWindows : public QObject {
    Q_OBJECT
private slots:
    void shellFolders_data();
    void shellFolders();
    void dataFolderIsCommonAppDataTavrelun();
    void firstStartCreatesHiddenSeededFolder_data();
    void firstStartCreatesHiddenSeededFolder();
    void existingFolderKeepsItsAttributes();
    void firstStartOnTheMachinesFolder();
};

void TestDataFolderWindows::shellFolders_data()
{
    QTest::addColumn<int>("folder");
    QTest::addColumn<QString>("environment");
    // Each row pairs a folder number with the environment variable naming the same folder, and -1
    // must give an empty path.
    QTest::newRow("common application data (35)") << 35 << QStringLiteral("ProgramData");
    QTest::newRow("application data (26)") << 26 << QStringLiteral("APPDATA");
    QTest::newRow("windows (36)") << 36 << QStringLiteral("SystemRoot");
    QTest::newRow("-1: no such folder") << -1 << QString();
}

void TestDataFolderWindows::shellFolders()
{
    QFETCH(int, folder);
    QFETCH(QString, environment);
    const QString path = GetSpecialFolderPath(folder);
    if (environment.isEmpty()) {
        QCOMPARE(path, QString());
        return;
    }
    // The shell's path as the system names it, without a trailing separator.
    QCOMPARE(path.toLower(), qEnvironmentVariable(qPrintable(environment)).toLower());
    QVERIFY(!path.endsWith(QLatin1Char('\\')));
    QVERIFY(path.length() < MAX_PATH);
}

void TestDataFolderWindows::dataFolderIsCommonAppDataTavrelun()
{
    // The folder ends in a separator, so callers append file names directly, as folder + "calc.db"
    // does below.
    QCOMPARE(dataFolder(), GetSpecialFolderPath(35) + QStringLiteral("\\tavrelun\\"));
    QVERIFY(dataFolder().startsWith(qEnvironmentVariable("ProgramData"), Qt::CaseInsensitive));
}

void TestDataFolderWindows::firstStartCreatesHiddenSeededFolder_data()
{
    QTest::addColumn<QString>("below");
    QTest::newRow("application data folder present") << QString();
    // A base folder that does not exist yet, with a space and a non-ASCII letter in its name, so
    // start-up must create it as well.
    QTest::newRow("application data folder missing too") << QStringLiteral("\\ainda não existe");
}

void TestDataFolderWindows::firstStartCreatesHiddenSeededFolder()
{
    QFETCH(QString, below);
    QTemporaryDir tmp;
    const QString base = QDir::toNativeSeparators(tmp.path()) + below;
    // Redirects dataFolder only long enough to read it, and clearing it at once keeps later tests
    // on the real location.
    setDataLocationForTests(base);
    const QString folder = dataFolder();
    setDataLocationForTests(QString());
    QCOMPARE(folder, base + QStringLiteral("\\tavrelun\\"));
    // The folder must be absent for this to count as a first start.
    QVERIFY(!QFileInfo::exists(folder));

    int records = -1;
    QCOMPARE(start(folder, &records), QString());
    // The seed holds no records.
    QCOMPARE(records, 0);
    QVERIFY(isHiddenFolder(folder));
    // Only the program's own folder is hidden, not what was made above it.
    QVERIFY(!(attributesOf(base) & FILE_ATTRIBUTE_HIDDEN));
    QCOMPARE(bytesOf(folder + QStringLiteral("calc.db")), seedBytes());

    // A second start finds everything and writes nothing.
    const QByteArray before = bytesOf(folder + QStringLiteral("calc.db"));
    QCOMPARE(start(folder), QString());
    QCOMPARE(bytesOf(folder + QStringLiteral("calc.db")), before);
}

void TestDataFolderWindows::existingFolderKeepsItsAttributes()
{
    QTemporaryDir tmp;
    // The folder is made beforehand with mkpath, so start-up finds it present and must only seed
    // calc.db, without hiding it.
    const QString folder = dataFolderUnder(tmp.path());
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(start(folder), QString());
    QVERIFY(!isHiddenFolder(folder));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("calc.db")));
}

void TestDataFolderWindows::firstStartOnTheMachinesFolder()
{
    // The real C:\ProgramData\tavrelun\, on a machine (or Wine prefix) where
    // the program never ran; an existing one is someone's data: left alone.
    const QString folder = dataFolder();
    if (QFileInfo::exists(folder))
        QSKIP("the machine's data folder exists already; it is not touched");
    const QString parent = GetSpecialFolderPath(35);
    // Seeding needs write access to the parent, and without it start-up would fail for a reason
    // unrelated to the folder rules.
    if (!QFileInfo(parent).isWritable())
        QSKIP("the common application data folder is not writable here");

    int records = -1;
    // Everything is read before cleanup and compared only after it, because a failed QCOMPARE
    // returns at once and would leave the machine's folder behind.
    const QString failure = start(folder, &records);
    const bool hidden = isHiddenFolder(folder);
    const QByteArray db = bytesOf(folder + QStringLiteral("calc.db"));
    QFile::remove(folder + QStringLiteral("calc.db"));
    QDir().rmdir(folder);

    QCOMPARE(failure, QString());
    QCOMPARE(records, 0);
    QVERIFY(hidden);
    QCOMPARE(db, seedBytes());
}

QTEST_GUILESS_MAIN(TestDataFolderWindows)
#include "tst_datafolder_windows.moc"
