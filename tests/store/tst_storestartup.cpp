// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "tests/support/DataLocation.h"
#include "tests/support/WriteThrough.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

// A per-user data location of its own for one test.
struct DataHome {
    // The temporary directory is removed when the DataHome goes out of scope, so each test starts
    // from a data location that has never held a database.
    QTemporaryDir dir;
    // The destructor body runs before the member directory is destroyed, so the data location is
    // reset while the temporary directory still exists.
    DataHome() { setDataLocationForTests(dir.path()); }
    ~DataHome() { setDataLocationForTests(QString()); }
    QString folder() const { return dataFolderUnder(dir.path()); }
    // Appends the file name with no separator of its own, so folder() has to end in one, as the
    // expected paths in newAccountWithoutDataLocation do.
    QString db() const { return folder() + QStringLiteral("calc.db"); }
};

// What the cost window holds while it is open.
struct Store {
    SqliteConnection ZConnection1;
    RecordSet ClientDataSet1;
    // Both members are named as the cost window names them, and each test reaches into them
    // directly to check connection and data-set state after start().
    Store() { writeThrough(ClientDataSet1); }
    // Returns the failure's text, or "" when start-up succeeded.
    QString start(const QString &folder = dataFolder())
    {
        try {
            runStoreStartup(ZConnection1, ClientDataSet1, folder);
        } catch (const AppError &e) {
            // Only AppError is turned into text; any other exception escapes start() and fails the
            // test. Tests compare this text word for word.
            return e.message();
        }
        return QString();
    }
    qint32 add(const QString &supplier)
    {
        ClientDataSet1.insert();
        ClientDataSet1.setString(Field::Fornecedor, supplier);
        ClientDataSet1.post();
        // The id of the record just posted. On a freshly seeded file this is 3, because the seed's
        // sqlite_sequence already holds 2 for calc (checked in seedDatabase).
        return ClientDataSet1.asInteger();
    }
};

// Another program's look at the file.
QVariant scalar(const QString &path, const QString &sql)
{
    // Opens its own read-only handle, so it sees only what has reached the file, not what the
    // Store's connection holds. The result is invalid when open, prepare or step fails or the
    // first column is NULL. Integers come back as qint64, anything else as UTF-8 text. Only the
    // first column of the first row is read.
    sqlite3 *db = nullptr;
    QVariant result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER)
                result = sqlite3_column_int64(stmt, 0);
            else if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        // Called whether or not prepare succeeded; finalizing a null statement does nothing.
        sqlite3_finalize(stmt);
    }
    // Outside the if, because sqlite3_open_v2 can hand back a handle even when it fails, and that
    // handle still has to be closed.
    sqlite3_close(db);
    return result;
}

void exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    // No create flag is passed, so the file must already exist. Callers write a zero-byte file
    // first. A failed QVERIFY or QCOMPARE here returns from this helper only; the calling test
    // carries on with the failure already recorded.
    QVERIFY(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
    // sqlite3_exec runs every statement in a ';'-separated script. The code is kept and checked
    // only after close, so the handle is released even when the SQL fails.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array, the same as a zero-byte file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly truncates, so passing an empty array leaves a zero-byte file. Returns false on a
    // short write as well as on a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestStoreStartup : public QObject {
    Q_OBJECT
private slots:
    void specialFolderPath_data();
    void specialFolderPath();
    void freshFolderIsSeededAndOpensEmpty();
    void newAccountWithoutDataLocation_data();
    void newAccountWithoutDataLocation();
    void secondStartKeepsTheRecords();
    void existingFileIsOpenedAsItIs();
    void deletedDatabaseIsSeededAgain();
    void zeroByteDatabaseIsSeededAsIfMissing();
    void folderThatCannotBeCreated();
    void unusableExistingFile_data();
    void unusableExistingFile();
    void foreignCalcTable_data();
    void foreignCalcTable();
    void seedDatabase();
};

void TestStoreStartup::specialFolderPath_data()
{
    QTest::addColumn<int>("folder");
    QTest::addColumn<bool>("isDataLocation");
    // Only 35 is expected to give the data location. Every other value, including 0 and a negative
    // one, must give an empty string.
    QTest::newRow("common application data") << 35 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("application data (26)") << 26 << false;
    QTest::newRow("36") << 36 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestStoreStartup::specialFolderPath()
{
    QFETCH(int, folder);
    QFETCH(bool, isDataLocation);
#ifdef Q_OS_WIN
    // On Windows only the data-location row runs.
    if (!isDataLocation)
        QSKIP("Windows gives every shell folder; platform_datafolder_windows pins them");
#endif
    DataHome home;
    QCOMPARE(GetSpecialFolderPath(folder), isDataLocation ? QDir::toNativeSeparators(home.dir.path()) : QString());
    // Whatever folder number was asked for, the data folder stays the one derived from the
    // DataHome.
    QCOMPARE(dataFolder(), home.folder());
}

void TestStoreStartup::freshFolderIsSeededAndOpensEmpty()
{
    DataHome home;
    // The folder does not exist yet, so start() itself has to create it.
    QVERIFY(!QFileInfo::exists(home.folder()));

    Store s;
    QCOMPARE(s.start(), QString());
    QVERIFY(s.ZConnection1.connected());
    QCOMPARE(s.ZConnection1.database(), home.db());
    QCOMPARE(s.ClientDataSet1.state(), DataSetState::Browse);
    QVERIFY(s.ClientDataSet1.isEmpty());
    // The seed went in whole, and nothing else was left beside it.
    QCOMPARE(QDir(home.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("calc.db")});

    QCOMPARE(s.add(QStringLiteral("ABC")), 3);
    // Read back through a separate handle: "3ABC" confirms that both the id and the supplier
    // reached the file.
    QCOMPARE(scalar(home.db(), QStringLiteral("SELECT Id || Fornecedor FROM calc")).toString(), QStringLiteral("3ABC"));
}

void TestStoreStartup::newAccountWithoutDataLocation_data()
{
    QTest::addColumn<bool>("viaHome");
    QTest::newRow("XDG_DATA_HOME not created yet") << false;
    QTest::newRow("HOME not created yet, no XDG_DATA_HOME") << true;
}

void TestStoreStartup::newAccountWithoutDataLocation()
{
    QFETCH(bool, viaHome);
#ifdef Q_OS_WIN
    QSKIP("Linux's per-user data location; Windows' per-machine folder always exists");
#endif
    QTemporaryDir tmp;
    const QByteArray oldHome = qgetenv("HOME");
    // Neither the home folder nor any of its parents under the temporary directory exists (checked
    // below), so start() has to create the whole chain.
    const QString home = tmp.filePath(QStringLiteral("home/jose"));
    QString expected;
    if (viaHome) {
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home));
        // With XDG_DATA_HOME unset, the expected folder falls under HOME: for example
        // <tmp>/home/jose/.local/share/tavrelun/.
        expected = home + QStringLiteral("/.local/share/tavrelun/");
    } else {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/dados")));
        expected = home + QStringLiteral("/dados/tavrelun/");
    }
    QVERIFY(!QFileInfo::exists(home));

    // The Store's results are copied out inside the scope, and all checks run only after HOME is
    // put back, so a failing comparison cannot leave the environment changed for later tests.
    QString failure;
    bool empty = false;
    {
        Store s;
        failure = s.start();
        empty = s.ClientDataSet1.active() && s.ClientDataSet1.isEmpty();
        // Adding only on success means a failed start is reported by the failure comparison rather
        // than by add().
        if (failure.isEmpty())
            s.add(QStringLiteral("Joalheria São João"));
    }
    const QString folder = dataFolder();
    qputenv("HOME", oldHome);
    qunsetenv("XDG_DATA_HOME");

    QCOMPARE(failure, QString());
    QCOMPARE(folder, expected);
    QVERIFY(empty);
    // The accented supplier must come back unchanged through a separate UTF-8 reader.
    QCOMPARE(scalar(expected + QStringLiteral("calc.db"), QStringLiteral("SELECT Fornecedor FROM calc")).toString(),
             QStringLiteral("Joalheria São João"));
}

void TestStoreStartup::secondStartKeepsTheRecords()
{
    DataHome home;
    {
        Store first;
        QCOMPARE(first.start(), QString());
        first.add(QStringLiteral("ABC"));
        first.add(QStringLiteral("DEF"));
    }
    // Taken after the first Store has been destroyed at the end of the block.
    const QByteArray before = bytesOf(home.db());

    Store second;
    QCOMPARE(second.start(), QString());
    QCOMPARE(second.ClientDataSet1.recordCount(), 2);
    QStringList suppliers;
    for (second.ClientDataSet1.first(); !second.ClientDataSet1.eof(); second.ClientDataSet1.next())
        suppliers << QString::number(second.ClientDataSet1.asInteger()) + second.ClientDataSet1.asString(Field::Fornecedor);
    // The ids 3 and 4 continue from the seed's sequence, as in freshFolderIsSeededAndOpensEmpty.
    QCOMPARE(suppliers, (QStringList{QStringLiteral("3ABC"), QStringLiteral("4DEF")}));
    // A second start only reads: the file must be byte for byte what the first session left.
    QCOMPARE(bytesOf(home.db()), before);
}

void TestStoreStartup::existingFileIsOpenedAsItIs()
{
    DataHome home;
    QVERIFY(QDir().mkpath(home.folder()));
    // Not what the seed would give: 4096-byte pages, every column but in
    // another order, case and type, and rows of its own.
    QVERIFY(writeFile(home.db(), QByteArray()));
    exec(home.db(), QStringLiteral("PRAGMA page_size = 4096; CREATE TABLE calc (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                   "Fornecedor VARCHAR( 100 ), CotacaoOuro REAL, REFERENCIA TEXT, datacad TEXT, "
                                   "CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, "
                                   "MargemLucro, CustoOuro, CustoPrata, CustoRodio, VendaOuro, VendaPrata, VendaRodio NUMERIC, "
                                   "Observacao TEXT);"
                                   "INSERT INTO calc (Id, Fornecedor, CotacaoOuro) VALUES (10, 'Old', 99.5); "
                                   "INSERT INTO calc (Id, Fornecedor, CotacaoOuro) VALUES (11, 'Older', NULL);"));
    const QByteArray before = bytesOf(home.db());

    Store s;
    QCOMPARE(s.start(), QString());
    QCOMPARE(s.ClientDataSet1.recordCount(), 2);
    // The record at id 10 is current after start(). 99.5 is exact in binary, so comparing the
    // floats for equality is sound.
    QCOMPARE(s.ClientDataSet1.asInteger(), 10);
    QCOMPARE(s.ClientDataSet1.asString(Field::Fornecedor), QStringLiteral("Old"));
    QCOMPARE(s.ClientDataSet1.asFloat(Field::CotacaoOuro), 99.5);
    // Disconnected before the bytes are compared, so the comparison sees the file after the
    // connection has been closed.
    s.ZConnection1.disconnect();
    QCOMPARE(bytesOf(home.db()), before);
}

void TestStoreStartup::deletedDatabaseIsSeededAgain()
{
    DataHome home;
    {
        Store first;
        QCOMPARE(first.start(), QString());
        first.add(QStringLiteral("ABC"));
        first.add(QStringLiteral("DEF"));
    }
    QVERIFY(QFile::remove(home.db()));

    Store s;
    QCOMPARE(s.start(), QString());
    QVERIFY(s.ClientDataSet1.isEmpty());
    // 3 again, not 5: the file was seeded anew, so the old file's sequence is gone.
    QCOMPARE(s.add(QStringLiteral("New")), 3);
}

// An interrupted copy leaves a calc.db of zero bytes: it holds nothing, so
// it is seeded as a missing file is, and the next start keeps what was saved.
void TestStoreStartup::zeroByteDatabaseIsSeededAsIfMissing()
{
    DataHome home;
    QVERIFY(QDir().mkpath(home.folder()));
    QVERIFY(writeFile(home.db(), QByteArray()));

    {
        Store s;
        QCOMPARE(s.start(), QString());
        QVERIFY(s.ClientDataSet1.active());
        QVERIFY(s.ClientDataSet1.isEmpty());
        QCOMPARE(s.add(QStringLiteral("Joalheria Sao Joao")), 3);
    }
    // No longer zero bytes: the seed took the empty file's place.
    QVERIFY(bytesOf(home.db()).size() > 0);
    QCOMPARE(QDir(home.folder()).entryList(QDir::Files), QStringList{QStringLiteral("calc.db")});
    // integrity_check returns the single row "ok" on a sound file.
    QCOMPARE(scalar(home.db(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    Store again;
    QCOMPARE(again.start(), QString());
    QCOMPARE(again.ClientDataSet1.recordCount(), 1);
    QCOMPARE(again.ClientDataSet1.asString(Field::Fornecedor), QStringLiteral("Joalheria Sao Joao"));
}

void TestStoreStartup::folderThatCannotBeCreated()
{
    // The data location is an ordinary file, so no folder can go under it.
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(file, "not a folder"));
    // setDataLocationForTests is given a path that is a regular file, so creating the data folder
    // under it has to fail.
    setDataLocationForTests(file);

    Store s;
    // The failure is reported with a single general message, not the underlying error.
    QCOMPARE(s.start(), QStringLiteral("Erro ao carregar base de dados!"));
    setDataLocationForTests(QString());
    QVERIFY(!s.ZConnection1.connected());
    QVERIFY(!s.ClientDataSet1.active());
    // The file in the way must be left untouched.
    QCOMPARE(bytesOf(file), QByteArray("not a folder"));
}

void TestStoreStartup::unusableExistingFile_data()
{
    QTest::addColumn<bool>("sqlite");
    QTest::addColumn<QString>("message");
    // Both messages are SQLite's own error texts, passed through unchanged.
    QTest::newRow("not a database") << false << QStringLiteral("file is not a database");
    QTest::newRow("no table calc") << true << QStringLiteral("no such table: calc");
}

void TestStoreStartup::unusableExistingFile()
{
    QFETCH(bool, sqlite);
    QFETCH(QString, message);

    DataHome home;
    QVERIFY(QDir().mkpath(home.folder()));
    if (sqlite) {
        QVERIFY(writeFile(home.db(), QByteArray()));
        exec(home.db(), QStringLiteral("CREATE TABLE other (x)"));
    } else {
        // 40 lines of 30 bytes, 1200 bytes in all: not empty, so it is not seeded the way a
        // zero-byte file is.
        QVERIFY(writeFile(home.db(), QByteArray("Fornecedor;Referencia;DataCad\n").repeated(40)));
    }
    const QByteArray before = bytesOf(home.db());

    Store s;
    QCOMPARE(s.start(), message);
    QVERIFY(!s.ClientDataSet1.active());
    s.ZConnection1.disconnect();
    // A file that cannot be used is neither reseeded nor repaired; its bytes stay the same.
    QCOMPARE(bytesOf(home.db()), before);
}

// A calc that is not the program's: the window must not open it with blank
// fields and every save pending. A check that selects the columns by
// double-quoted names lets every refused one here through: the engine took
// a quoted name that is no column for a text.
void TestStoreStartup::foreignCalcTable_data()
{
    // Each row edits the program's own CREATE TABLE text by exact string replacement, so the
    // replaced fragments must match that text, indentation and quotes included. If they stop
    // matching, the row runs against the unchanged table and its expected refusal fails.
    const QString table = QString::fromUtf8(CalcSchema::createTableSql());
    QTest::addColumn<QString>("sql");
    // An empty refusal means start() is expected to succeed on that table.
    QTest::addColumn<QString>("refusal"); // empty: opened
    QTest::newRow("one column missing")
        << QString(table).replace(QStringLiteral("  \"MaoObra\" REAL,\n"), QString())
        << QStringLiteral("a tabela calc não tem a coluna MaoObra");
    QTest::newRow("column renamed")
        << QString(table).replace(QStringLiteral("\"PesoPeca\""), QStringLiteral("\"Peso\""))
        << QStringLiteral("a tabela calc não tem a coluna PesoPeca");
    QTest::newRow("two columns missing")
        << QString(table).replace(QStringLiteral("  \"VendaOuro\" REAL,\n  \"VendaPrata\" REAL,\n"), QString())
        << QStringLiteral("a tabela calc não tem as colunas VendaOuro, VendaPrata");
    // The table is renamed to dados, and calc becomes a view over it.
    QTest::newRow("calc a view")
        << QString(table).replace(QStringLiteral("\"calc\""), QStringLiteral("dados"))
            + QStringLiteral("; CREATE VIEW calc AS SELECT * FROM dados")
        << QStringLiteral("calc não é uma tabela");
    // A column the program does not know, and unquoted names in another case, are both accepted.
    QTest::newRow("an extra column") << QString(table).replace(QStringLiteral("\n)"), QStringLiteral(",\n  Obs TEXT\n)"))
                                     << QString();
    QTest::newRow("names in other case") << QString(table).replace(QStringLiteral("\"Milesimo\""), QStringLiteral("MILESIMO"))
                                         << QString();
}

void TestStoreStartup::foreignCalcTable()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    DataHome home;
    QVERIFY(QDir().mkpath(home.folder()));
    QVERIFY(writeFile(home.db(), QByteArray()));
    // The row goes into dados when calc is a view, because a plain SQLite view does not take
    // INSERT. The inserted row gets id 1, so the window's first add() gets 2.
    exec(home.db(), sql + QStringLiteral("; INSERT INTO %1 (Fornecedor) VALUES ('Ourivesaria São João')").arg(sql.contains(QLatin1String("VIEW")) ? QStringLiteral("dados") : QStringLiteral("calc")));
    const QByteArray before = bytesOf(home.db());

    Store s;
    if (refusal.isEmpty()) {
        QCOMPARE(s.start(), QString());
        QCOMPARE(s.ClientDataSet1.recordCount(), 1);
        QCOMPARE(s.add(QStringLiteral("Fábrica Íris")), 2);
        QCOMPARE(scalar(home.db(), QStringLiteral("SELECT count(*) FROM calc")).toInt(), 2);
        return;
    }
    // The message names the file with native separators and ends with the row's refusal text.
    QCOMPARE(s.start(), QStringLiteral("O arquivo %1 não é um banco de dados do Programa de Custos: %2. "
                                       "Uma cópia de segurança pode ser restaurada na janela principal.")
                            .arg(QDir::toNativeSeparators(home.db()), refusal));
    QVERIFY(!s.ClientDataSet1.active());
    s.ZConnection1.disconnect();
    // A refused table is left as it was found.
    QCOMPARE(bytesOf(home.db()), before);
}

void TestStoreStartup::seedDatabase()
{
    DataHome home;
    {
        Store s;
        QCOMPARE(s.start(), QString());
    }
    // start() must have copied the seed from this resource byte for byte; the Store has already
    // gone out of scope before the file is read.
    QFile resource(QStringLiteral(":/db/calc.db"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(bytesOf(home.db()), resource.readAll());

    const QString db = home.db();
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA page_size")).toInt(), 1024);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA encoding")).toString(), QStringLiteral("UTF-8"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY name)")).toString(),
             QStringLiteral("calc,sqlite_sequence"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM calc")).toInt(), 0);
    // The sequence stands at 2 with no rows, which is why the first add() elsewhere returns 3.
    QCOMPARE(scalar(db, QStringLiteral("SELECT name || ':' || seq FROM sqlite_sequence")).toString(), QStringLiteral("calc:2"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_sequence")).toInt(), 1);
    QVERIFY(scalar(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'calc'")).toString().contains(QLatin1String("VARCHAR( 100 )")));
    // Each entry is name, declared type, then pk and notnull written together: Id's "11" means
    // primary key and NOT NULL, and "00" means neither. Columns are listed in the declared order.
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(name || ' ' || type || ' ' || pk || \"notnull\", ', ') "
                                       "FROM pragma_table_info('calc')"))
                 .toString(),
             QStringLiteral("Id INTEGER 11, Fornecedor VARCHAR( 100 ) 00, Referencia VARCHAR( 100 ) 00, DataCad DATE 00, "
                            "CotacaoOuro REAL 00, CotacaoPrata REAL 00, CotacaoRodio REAL 00, Milesimo REAL 00, "
                            "MaoObra REAL 00, PesoPeca REAL 00, PrecoPeca REAL 00, ValorAdicional REAL 00, "
                            "MargemLucro REAL 00, CustoOuro REAL 00, CustoPrata REAL 00, CustoRodio REAL 00, "
                            "VendaOuro REAL 00, VendaPrata REAL 00, VendaRodio REAL 00"));
}

QTEST_GUILESS_MAIN(TestStoreStartup)
#include "tst_storestartup.moc"
