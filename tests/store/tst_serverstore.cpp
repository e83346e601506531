// SPDX-License-Identifier: GPL-3.0-or-later
// The calc table on the shop's server: what an empty database gets, what is
// refused, values that come back as themselves and still find their row,
// this computer's records sent to the server, and why a connection fails.

#include "tests/store/ServerStoreTest.h"

// Qt Test runs the private slots in the order they are declared, and each slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class TestServerStore : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot. Pointing PGPASSFILE at a path that does not exist means
    // no password file can supply a password, so the "no password" row of connectFailuresSayWhy
    // really reaches the server without one.
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        // No password file of the machine's may answer for the tests.
        qputenv("PGPASSFILE", "/nonexistent");
    }

    void emptyDatabaseGetsCalcAndIdsFromThree();
    void unfamiliarCalcIsRefusedUnchanged_data();
    void unfamiliarCalcIsRefusedUnchanged();
    void writtenValuesReadBackAndFindTheirRow_data();
    void writtenValuesReadBackAndFindTheirRow();
    void foreignValuesAreToldApart_data();
    void foreignValuesAreToldApart();
    void sendingThisComputersRecordsKeepsTheirIds();
    void sendingRefusesAServerWithRecords();
    void connectFailuresSayWhy_data();
    void connectFailuresSayWhy();
};

// A fresh database gets calc_meta with schema version "1" and a calc table of fixed column types.
// Its first Id is 3, and a deleted Id is not handed out again: 3, then 4, even across a reopen.
void TestServerStore::emptyDatabaseGetsCalcAndIdsFromThree()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    QCOMPARE(s.scalar(QStringLiteral("SELECT value FROM calc_meta WHERE key = 'schema_version'")).toString(),
             QStringLiteral("1"));
    // attnum > 0 leaves out the system columns. The expected list is one integer, two texts, one
    // date and 15 doubles, which makes 19 columns. The refusal rows below count against that: 18
    // with one column dropped, 20 with one added.
    QCOMPARE(s.scalar(QStringLiteral("SELECT string_agg(format_type(atttypid, NULL), ',' ORDER BY attnum) "
                                     "FROM pg_attribute WHERE attrelid = 'calc'::regclass AND attnum > 0"))
                 .toString(),
             QStringLiteral("integer,text,text,date") + QStringLiteral(",double precision").repeated(15));

    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Primeiro"));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    // asInteger() here reads the Id of the record just posted.
    QCOMPARE(s.rs->asInteger(), 3);
    // The Id-3 record is deleted before the second insert, so a reused Id would show up as 3 again
    // instead of 4.
    s.rs->deleteRecord();
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, QStringLiteral("Segundo"));
    s.rs->post();
    QVERIFY(s.failures.isEmpty());
    // Never reused, also after a reconnect.
    QCOMPARE(s.rs->asInteger(), 4);
    // Reopening reads from the server. Only the second record is left there, so the count is 1 and
    // its Id is still 4.
    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    QCOMPARE(s.rs->asInteger(), 4);
}

void TestServerStore::unfamiliarCalcIsRefusedUnchanged_data()
{
    QTest::addColumn<QString>("change"); // made to our calc by someone else
    QTest::addColumn<QString>("reason"); // part of the message

    QTest::newRow("a column missing") << QStringLiteral("ALTER TABLE calc DROP COLUMN VendaRodio")
                                      << QStringLiteral("18 colunas");
    QTest::newRow("a column more") << QStringLiteral("ALTER TABLE calc ADD COLUMN extra text")
                                   << QStringLiteral("20 colunas");
    QTest::newRow("a number as text") << QStringLiteral("ALTER TABLE calc ALTER COLUMN PesoPeca TYPE text")
                                      << QStringLiteral("PesoPeca é text, e não double precision");
    QTest::newRow("a date as text") << QStringLiteral("ALTER TABLE calc ALTER COLUMN DataCad TYPE text")
                                    << QStringLiteral("DataCad é text, e não date");
    QTest::newRow("Id not generated") << QStringLiteral("ALTER TABLE calc ALTER COLUMN Id DROP IDENTITY")
                                      << QStringLiteral("Id não é gerado");
    QTest::newRow("a column renamed") << QStringLiteral("ALTER TABLE calc RENAME COLUMN MaoObra TO maoobra")
                                      << QStringLiteral("coluna maoobra desconhecida");
}

// The database is set up by hand with a calc table the program did not make. Connecting must
// refuse it with a message that names the reason, and must leave both the rows and the missing
// tables as they were.
void TestServerStore::unfamiliarCalcIsRefusedUnchanged()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    // Without calc_meta and calc_changes the database looks as if the program never set it up. The
    // connect therefore has to judge calc by its columns alone.
    s.exec(QStringLiteral("DROP TABLE calc_meta; DROP TABLE calc_changes"));
    s.exec(change);
    // A row with Id 7 gives tableText something to compare, so any change to the rows during the
    // refused connect would show.
    s.exec(QStringLiteral("INSERT INTO calc (Id, Fornecedor) VALUES (7, 'dela')"));
    const QString before = s.tableText();

    const QString message = connectMessage(settingsFor(s.dbname()));
    QVERIFY2(message.startsWith(QStringLiteral("A tabela calc deste banco de dados não é do Programa de Custos")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The message is checked at three points: its opening words, the reason for the row, and the
    // closing "Nada foi alterado.".
    QVERIFY2(message.endsWith(QStringLiteral("Nada foi alterado.")), qPrintable(message));
    QCOMPARE(s.tableText(), before);
    // to_regclass returns NULL for a table that does not exist. This shows the refused connect did
    // not create calc_meta.
    QVERIFY(s.scalar(QStringLiteral("SELECT to_regclass('calc_meta')")).isNull());
}

// Every case runs once against calc.db and once against the server. Ten cases times two backends
// gives 20 rows, with names such as "server: a third".
void TestServerStore::writtenValuesReadBackAndFindTheirRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    // One third has no finite decimal form, so it checks the rounding to 15 digits rather than an
    // exact copy.
    const double third = 1.0 / 3.0;
    struct Case {
        const char *name;
        double number;
        const char *text;
    } cases[] = {
        {"a third", third, "D'Ouro"},
        {"0.1 + 0.2", 0.1 + 0.2, "Referência ção"},
        {"1E-5", 1e-5, "  blanks kept  "},
        {"1E15", 1e15, "\xF0\x9F\x92\x8D anel"},
        {"2.5E20", 2.5e20, "'; DROP TABLE calc; --"},
        {"17 digits", 123456789.12345678, "$1 ? :a"},
        {"negative", -2.5, ""},
        {"largest", std::numeric_limits<double>::max(), "x"},
        {"smallest", std::numeric_limits<double>::denorm_min(), "y"},
        {"minus zero", -0.0, "z"},
    };
    // The texts include quotes, query-like words and placeholder-like marks. Each must come back
    // exactly as written, on both backends.
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", b == Backend::Sqlite ? "calc.db" : "server", c.name)
                << b << c.number << QString::fromUtf8(c.text);
        }
    }
}

// Every number field, the date and both texts written by the program read
// back as their 15-digit selves, and the row condition made from what was
// read finds the row: an edit and then a delete land at once.
void TestServerStore::writtenValuesReadBackAndFindTheirRow()
{
    QFETCH(Backend, backend);
    QFETCH(double, number);
    QFETCH(QString, text);
    if (backend == Backend::Postgres)
        SKIP_WITHOUT_SERVER();

    StoreFixture s(backend);
    s.rs->insert();
    s.rs->setString(Field::Fornecedor, text);
    s.rs->setString(Field::Referencia, text + text);
    s.rs->setDate(QDate(2013, 3, 5));
    // Fields 4 and up are the double precision columns; 0 to 3 are the Id, the two texts and the
    // date. Each field gets number * i, so each field holds a different value: for "a third",
    // field 4 holds 4/3.
    for (int i = 4; i < FieldCount; ++i)
        s.rs->setFloat(fieldAt(i), number * i);
    s.rs->post();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));

    s.reopen();
    QCOMPARE(s.rs->recordCount(), 1);
    QCOMPARE(s.rs->asString(Field::Fornecedor), text);
    QCOMPARE(s.rs->asString(Field::Referencia), text + text);
    QCOMPARE(s.rs->asDate(), QDate(2013, 3, 5));
    for (int i = 4; i < FieldCount; ++i) {
        // The expected value is the product rounded to 15 significant digits. For "0.1 + 0.2",
        // field 4 holds 1.2000000000000002, and that rounds to 1.2.
        const double want = ValueCodec::round15(number * i);
        // For "largest", number * 4 and every higher product overflow to infinity, so those fields
        // are not compared. With ==, minus zero also equals plus zero, so its sign is not checked.
        QVERIFY2(std::isinf(number * i) ? true : s.rs->asFloat(fieldAt(i)) == want,
                 qPrintable(QStringLiteral("%1: %2 != %3").arg(fieldName(fieldAt(i))).arg(s.rs->asFloat(fieldAt(i)), 0, 'g', 17).arg(want, 0, 'g', 17)));
    }

    // The edit and the delete each use a row condition built from the values read back. If a value
    // had not come back exactly, the save would fail here and show up in failures.
    s.rs->edit();
    s.rs->setString(Field::Referencia, QStringLiteral("editada"));
    s.rs->post();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    s.rs->deleteRecord();
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    // A row count of 0 confirms the delete reached the table, not just the record set.
    QCOMPARE(s.rowCount(), 0);
}

// 22.400000000000002 equals 22.4 to 15 digits but differs at 17, and a BC date is still a date.
// Both must be told apart from a truly changed value or a deleted row, which give RowChanged.
void TestServerStore::foreignValuesAreToldApart_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<WriteFailure::Reason>("reason");

    QTest::newRow("17 digits stored by another program")
        << QStringLiteral("UPDATE calc SET PesoPeca = 22.400000000000002") << WriteFailure::Reason::ForeignValues;
    QTest::newRow("a date before Christ") << QStringLiteral("UPDATE calc SET DataCad = '2013-03-05 BC'")
                                          << WriteFailure::Reason::ForeignValues;
    QTest::newRow("a truly other value") << QStringLiteral("UPDATE calc SET PesoPeca = 30")
                                         << WriteFailure::Reason::RowChanged;
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM calc") << WriteFailure::Reason::RowChanged;
}

// The row is read as written, then changed behind the record set's back. An edit to an unrelated
// field then fails on the row condition, and the reason shows which kind of difference the program
// found. In every row the change stays pending.
void TestServerStore::foreignValuesAreToldApart()
{
    QFETCH(QString, change);
    QFETCH(WriteFailure::Reason, reason);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor, DataCad, PesoPeca"), QStringLiteral("'A', '2013-03-05', 22.4"));
    s.reopen();
    // The change comes after the reopen, so the record set holds the values from before it.
    s.exec(change);
    s.rs->edit();
    s.rs->setFloat(Field::MargemLucro, 3);
    s.rs->post();
    QCOMPARE(s.failures.size(), 1);
    QCOMPARE(s.failures.first().reason, reason);
    QCOMPARE(s.rs->pendingCount(), 1);
}

// calc.db's records go to the empty server table as the program reads
// them, with their Ids; the next record on the server gets an Id calc.db
// never gave. calc.db keeps everything.
void TestServerStore::sendingThisComputersRecordsKeepsTheirIds()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture local(Backend::Sqlite);
    // The doubled quote in 'D''Ouro' is SQL's way of writing one quote inside a string.
    local.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, PesoPeca, VendaOuro"),
                    QStringLiteral("'D''Ouro', 'Referência', '2013-03-05', 22.4, 0.333333333333333"));
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("''"));
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Excluído'"));
    // The three inserts got Ids 3, 4 and 5. Deleting 5 and then inserting the empty row (Id 6)
    // leaves Ids 3, 4 and 6 in calc.db.
    local.exec(QStringLiteral("DELETE FROM calc WHERE Id = 5"));
    local.exec(QStringLiteral("INSERT INTO calc DEFAULT VALUES")); // Id 6, every field null
    local.reopen();

    StoreFixture server(Backend::Postgres);
    PgConnection connection;
    connection.setSettings(settingsFor(server.dbname()));
    // The callback keeps the last progress pair it was given. Both values end at 3, one for each
    // record. An empty result string means the records were sent.
    int lastDone = 0, lastTotal = 0;
    QCOMPARE(sendLocalRecords(local.sqlitePath(), connection,
                              [&](int done, int total) {
                                  lastDone = done;
                                  lastTotal = total;
                                  return true;
                              }),
             QString());
    QCOMPARE(lastDone, 3);
    QCOMPARE(lastTotal, 3);
    QCOMPARE(local.rowCount(), 3);

    server.reopen();
    QCOMPARE(server.rs->recordCount(), 3);
    // Records are compared in the order each record set shows them, fields and Id together.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(server.rs->recordAt(i) == local.rs->recordAt(i), qPrintable(QString::number(i)));
    server.rs->last();
    server.rs->insert();
    server.rs->setString(Field::Fornecedor, QStringLiteral("Primeiro no servidor"));
    server.rs->post();
    QVERIFY(server.failures.isEmpty());
    // The server's next Id is 7. Id 5 was given by calc.db and then deleted, so the server must
    // not hand it out again.
    QCOMPARE(server.rs->asInteger(), 7);
}

// When the server table already holds a row, sending is refused as a whole. The server rows and
// calc.db are both left as they were.
void TestServerStore::sendingRefusesAServerWithRecords()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture local(Backend::Sqlite);
    local.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Daqui'"));
    StoreFixture server(Backend::Postgres);
    server.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Já estava'"));
    const QString before = server.tableText();
    PgConnection connection;
    connection.setSettings(settingsFor(server.dbname()));
    const QString why = sendLocalRecords(local.sqlitePath(), connection);
    // The count in the message is the server's one row, not calc.db's.
    QVERIFY2(why.contains(QStringLiteral("já tem 1 registros")), qPrintable(why));
    QVERIFY(why.contains(QStringLiteral("nada foi enviado")));
    QCOMPARE(server.tableText(), before);
    QCOMPARE(local.rowCount(), 1);
}

// Seven failure cases times three languages gives 21 rows. The "what" value picks the change made
// to the connection settings.
void TestServerStore::connectFailuresSayWhy_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("language"); // of the program's environment
    struct Case {
        const char *name, *what, *reason;
    } cases[] = {
        {"nothing listens", "port", "o servidor não foi encontrado"},
        {"no such socket folder", "socket", "o servidor não foi encontrado"},
        {"wrong password", "password", "a senha está errada"},
        {"no password", "nopassword", "a senha está errada ou não foi informada"},
        {"no such database", "dbname", "o banco de dados “nao_existe” não existe no servidor"},
        {"certificate not the server's", "certificate", "o certificado do servidor não é confiável"},
        {"certificate file missing", "nocertificate", "o certificado do servidor não é confiável"},
    };
    // Brazilian Portuguese is the shop's; German because Debian's libpq has
    // its own German words, so they are seen to play no part either.
    for (const char *language : {"C", "pt_BR", "de"}) {
        for (const Case &c : cases)
            QTest::addRow("%s, %s", c.name, language)
                << QString::fromLatin1(c.what) << QString::fromUtf8(c.reason) << QString::fromLatin1(language);
    }
}

// Each refusal is told apart whatever language libpq, the system and the
// server speak.
void TestServerStore::connectFailuresSayWhy()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QFETCH(QString, language);
    SKIP_WITHOUT_SERVER();

    // setlocale with nullptr only reads the current locale. The locale and both variables are
    // saved so that the guard can put them back on any exit, QSKIP and failed checks included.
    const QByteArray oldLocale = setlocale(LC_ALL, nullptr);
    const QByteArray oldLcAll = qgetenv("LC_ALL"), oldLanguage = qgetenv("LANGUAGE");
    const auto restore = qScopeGuard([&] {
        qputenv("LC_ALL", oldLcAll);
        qputenv("LANGUAGE", oldLanguage);
        setlocale(LC_ALL, oldLocale.constData());
    });
    if (language == QLatin1String("pt_BR")) {
        qputenv("LC_ALL", "pt_BR.UTF-8");
        qputenv("LANGUAGE", "pt_BR");
        // setlocale(LC_ALL, "") takes the locale from the environment, and it returns null when
        // pt_BR.UTF-8 is not installed.
        if (!setlocale(LC_ALL, ""))
            QSKIP("the pt_BR.UTF-8 locale is not generated here (scripts/install-deps.sh does it)");
    } else if (language == QLatin1String("de")) {
        // Messages that follow LANGUAGE come in German, while the locale itself stays C.UTF-8.
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANGUAGE", "de");
        QVERIFY(setlocale(LC_ALL, ""));
    } else {
        qputenv("LC_ALL", "C");
        qunsetenv("LANGUAGE");
        QVERIFY(setlocale(LC_ALL, ""));
    }
#ifndef Q_OS_WIN
    // The system's words really are translated now (Windows' socket errors
    // come from Winsock, not from strerror).
    const QString refused = QString::fromLocal8Bit(strerror(ECONNREFUSED));
    // strerror gives the English words only under "C". In the other two languages the text must
    // differ, which shows the translation is really in effect.
    QCOMPARE(refused == QLatin1String("Connection refused"), language == QLatin1String("C"));
#endif

    PgSettings settings = settingsFor(QStringLiteral("postgres"));
    settings.host = QStringLiteral("127.0.0.1");
    // Nothing listens on port 1. A host starting with "/" is taken by libpq as a socket folder,
    // and the pid makes sure that folder does not exist.
    if (what == QLatin1String("port")) {
        settings.port = QStringLiteral("1");
    } else if (what == QLatin1String("socket")) {
        settings.host = QDir::temp().filePath(QStringLiteral("nao-existe-%1").arg(QCoreApplication::applicationPid()));
    } else if (what == QLatin1String("password")) {
        settings.user = QStringLiteral("pc_secret");
        settings.password = QStringLiteral("errada");
    } else if (what == QLatin1String("nopassword")) {
        // With no password given, and PGPASSFILE pointing nowhere, nothing supplies a password for
        // pc_secret.
        settings.user = QStringLiteral("pc_secret");
    } else if (what == QLatin1String("dbname")) {
        settings.dbname = QStringLiteral("nao_existe");
    } else {
        // The two certificate rows need the test server to run with TLS, which PC_TEST_PG_CERT
        // signals.
        if (qEnvironmentVariableIsEmpty("PC_TEST_PG_CERT"))
            QSKIP("the test server runs without TLS (no openssl)");
        // verify-full checks both the certificate chain and the host name.
        settings.sslmode = QStringLiteral("verify-full");
        // The system's authorities never signed the test server's own
        // certificate.
        settings.sslrootcert = what == QLatin1String("certificate")
            ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt")
            : QDir::temp().filePath(QStringLiteral("nao-existe.crt"));
        if (what == QLatin1String("certificate") && !QFile::exists(settings.sslrootcert))
            QSKIP("no system certificate bundle here");
    }
    const QString message = connectMessage(settings);
    QVERIFY2(message.startsWith(QStringLiteral("Não foi possível conectar ao servidor ")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The server's code and the source line it came from are for telling
    // failures apart, not for the user.
    static const QRegularExpression extras(QStringLiteral(":  [0-9A-Z]{5}: |\\w+\\.c:\\d+"));
    QVERIFY2(!message.contains(extras), qPrintable(message));
}

// QTEST_GUILESS_MAIN builds main with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
