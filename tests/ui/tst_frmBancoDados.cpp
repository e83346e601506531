// SPDX-License-Identifier: GPL-3.0-or-later
// "Banco de dados": the choice of store, kept in the settings file without
// the password; "Testar conexão" against the real test server; the main
// window's line that says where the records are; the cost window on the
// server, and a server it cannot reach.

#include "app/ufrmPrincipal.h"
#include "format/FormatSettings.h"
#include "store/CalcSchema.h"
#include "store/DailyBackup.h"
#include "store/SqliteConnection.h"
#include "store/StoreChoice.h"
#include "store/StoreStartup.h"
#include "tests/support/CutProxy.h"
#include "tests/support/DataLocation.h"
#include "tests/support/StoreFixture.h"
#include "tests/ui/OtherCertificate.h"
#include "ui/ufrmBancoDados.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmCopias.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Tests the database dialog TfrmBancoDados, and how the main window TfrmPrincipal, the cost window
// TfrmCalc and the copies dialog TfrmCopias behave once a StoreChoice points at a PostgreSQL test
// server or at the local calc.db. The dialogs run modally, so whenModal queues a step that acts on
// the modal widget once it is visible. That lets a test press a button inside a call that blocks
// until the dialog closes. child finds widgets by object name, and fillServer fills the server
// fields. Every message box text goes into m_boxes. Tests that need the server skip when
// PgTestServer is not available.
void whenModal(const std::function<void(QWidget *)> &step)
{
    // A zero-delay single shot runs once control is back in an event loop, which for a modal
    // dialog is the dialog's own loop.
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        // Until a modal widget is up and shown, the step schedules itself again on the next pass
        // of the event loop.
        if (!modal || !modal->isVisible()) {
            whenModal(step);
            return;
        }
        step(modal);
    });
}

// qFatal ends the whole run, so a renamed widget is reported by its name at once instead of
// failing later on a null pointer.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

// The fields of the dialog for a database on the test server, over TCP.
void fillServer(TfrmBancoDados &d, const QString &dbname, const QString &port, const QString &user)
{
    // Checking rbServidor first enables the server fields; the host is always the loopback
    // address.
    child<QRadioButton>(&d, "rbServidor")->setChecked(true);
    child<QLineEdit>(&d, "edtServidor")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(&d, "edtPorta")->setText(port);
    child<QLineEdit>(&d, "edtBanco")->setText(dbname);
    child<QLineEdit>(&d, "edtUsuario")->setText(user);
}

// Skips the current test with the server's own explanation when the test server cannot be used.
#define SKIP_WITHOUT_SERVER()       \
    if (!PgTestServer::available()) \
    QSKIP(qPrintable(PgTestServer::skipMessage()))

} // namespace

class TestFrmBancoDados : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_boxes;

private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        // PGPASSFILE names a file that does not exist, so libpq finds no password in a password
        // file and the only one is what ServerPassword holds.
        qputenv("PGPASSFILE", "/nonexistent");
        // Boxes are gathered; a question on closing drops what is pending.
        MessageBox::setHook([this](const MessageRequest &r) {
            m_boxes << r.text;
            // The hook's return value is taken as the index of the chosen button.
            const int discard = r.buttons.indexOf(QStringLiteral("Descartar"));
            return discard >= 0 ? discard : 0;
        });
    }
    void init()
    {
        // Each test gets its own subfolder of the temporary directory, so one test's settings and
        // copies never meet another's.
        setDataLocationForTests(m_dir.path() + QStringLiteral("/") + QString::number(qrand64()));
        m_boxes.clear();
        // An empty session password keeps one test's password from reaching the next.
        ServerPassword::set(QString());
    }

    void defaultIsThisComputer();
    void okKeepsTheChoiceButNeverThePassword();
    void testConnectionSaysWhatHappened_data();
    void testConnectionSaysWhatHappened();
    void costWindowWorksOnTheServer();
    void unreachableServerKeepsTheWindowShut();
    void sendButtonMovesThisComputersRecords();
    void copiesOfTheServersRecords();
    void costWindowWarnsWithTheServersReasons_data();
    void costWindowWarnsWithTheServersReasons();

private:
    // Returns 1, 2, 3 and so on across calls; the static count is shared by all tests in the run.
    static quint64 qrand64()
    {
        static quint64 n = 0;
        return ++n;
    }
};

void TestFrmBancoDados::defaultIsThisComputer()
{
    TfrmBancoDados d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Banco de dados"));
    QVERIFY(child<QRadioButton>(&d, "rbLocal")->isChecked());
    QCOMPARE(child<QRadioButton>(&d, "rbLocal")->text(), QStringLiteral("Neste computador"));
    QCOMPARE(child<QRadioButton>(&d, "rbServidor")->text(), QStringLiteral("Servidor da loja"));
    // With the local choice the server fields and the test button are disabled.
    QVERIFY(!child<QLineEdit>(&d, "edtServidor")->isEnabled());
    QVERIFY(!child<QPushButton>(&d, "btnTestar")->isEnabled());
    QCOMPARE(child<QPushButton>(&d, "btnTestar")->text(), QStringLiteral("Testar conexão"));
    QCOMPARE(child<QPushButton>(&d, "btnCancelar")->text(), QStringLiteral("Cancelar"));
    // verify-full is the one that needs the server's certificate.
    child<QRadioButton>(&d, "rbServidor")->setChecked(true);
    QVERIFY(child<QLineEdit>(&d, "edtServidor")->isEnabled());
    // Under the default security mode the certificate field stays disabled.
    QVERIFY(!child<QLineEdit>(&d, "edtCertificado")->isEnabled());
    child<QComboBox>(&d, "cbSeguranca")->setCurrentText(QStringLiteral("verify-full"));
    QVERIFY(child<QLineEdit>(&d, "edtCertificado")->isEnabled());

    // With no saved choice the main window's label ends by placing the data on this computer.
    TfrmPrincipal main;
    QVERIFY(child<QLabel>(&main, "Label2")->text().endsWith(QStringLiteral("\nDados neste computador")));
}

// OK keeps the choice in the settings file; the password of the session
// is nowhere in it. The main window then names the server.
void TestFrmBancoDados::okKeepsTheChoiceButNeverThePassword()
{
    // A session password is set so every written file can be searched for it afterwards.
    ServerPassword::set(QStringLiteral("segredo-da-loja"));
    TfrmPrincipal main;
    main.show();
    auto *button = child<QPushButton>(&main, "btnBancoDados");
    QCOMPARE(button->text(), QStringLiteral("Banco de dados…"));
    // Queued before the click, because the click opens the dialog modally and returns only after
    // it closes.
    whenModal([](QWidget *modal) {
        auto *d = qobject_cast<TfrmBancoDados *>(modal);
        QVERIFY(d);
        // These values need no live server; only the saved choice is checked.
        fillServer(*d, QStringLiteral("loja"), QStringLiteral("5433"), QStringLiteral("balcao"));
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);

    const StoreChoice c = StoreChoice::load();
    QVERIFY(c.server);
    QCOMPARE(c.settings.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(c.settings.port, QStringLiteral("5433"));
    QCOMPARE(c.settings.dbname, QStringLiteral("loja"));
    QCOMPARE(c.settings.user, QStringLiteral("balcao"));
    // The security mode was never touched, so require is what the dialog saves by default.
    QCOMPARE(c.settings.sslmode, QStringLiteral("require"));
    QVERIFY(c.settings.password.isEmpty());
    QVERIFY(child<QLabel>(&main, "Label2")->text().endsWith(QStringLiteral("\nDados no servidor 127.0.0.1")));

    // Every file under the temporary directory is read: none may hold the password, and at least
    // one must exist so the check cannot pass on an empty folder.
    QDirIterator files(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains("segredo"), qPrintable(f.fileName()));
        ++seen;
    }
    QVERIFY(seen > 0);

    // Back to this computer.
    whenModal([](QWidget *modal) {
        child<QRadioButton>(modal, "rbLocal")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(modal, "btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!StoreChoice::load().server);
    QVERIFY(child<QLabel>(&main, "Label2")->text().endsWith(QStringLiteral("\nDados neste computador")));
}

void TestFrmBancoDados::testConnectionSaysWhatHappened_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("said");
    // situation picks the change made before the click; said is a piece that the single box must
    // contain.
    QTest::newRow("connected") << QStringLiteral("ok") << QStringLiteral("com 1 registros");
    QTest::newRow("empty database") << QStringLiteral("empty") << QStringLiteral("está vazio");
    QTest::newRow("not reached") << QStringLiteral("port") << QStringLiteral("não foi encontrado");
    QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("recusou a senha");
    QTest::newRow("no such database") << QStringLiteral("dbname")
                                      << QStringLiteral("O banco de dados indicado não existe no servidor 127.0.0.1");
    QTest::newRow("certificate verified") << QStringLiteral("verified") << QStringLiteral("com 1 registros");
    QTest::newRow("certificate not trusted") << QStringLiteral("certificate") << QStringLiteral("não é confiável");
    QTest::newRow("not ours") << QStringLiteral("foreign") << QStringLiteral("não é do Programa de Custos");
}

void TestFrmBancoDados::testConnectionSaysWhatHappened()
{
    QFETCH(QString, situation);
    QFETCH(QString, said);
    SKIP_WITHOUT_SERVER();

    // A fresh database on the test server with one row, so the success box can report 1 record.
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'A'"));
    const auto a = PgTestServer::address(s.dbname());
    TfrmBancoDados d;
    fillServer(d, s.dbname(), a.port, a.user);
    // Each situation changes one thing from the working setup: no calc table, port 1, a database
    // that does not exist, the pc_secret user with a wrong password, a verified or another
    // certificate, or an extra column in calc.
    if (situation == QLatin1String("empty")) {
        s.exec(QStringLiteral("DROP TABLE calc"));
    } else if (situation == QLatin1String("port")) {
        child<QLineEdit>(&d, "edtPorta")->setText(QStringLiteral("1"));
    } else if (situation == QLatin1String("dbname")) {
        child<QLineEdit>(&d, "edtBanco")->setText(QStringLiteral("nao_existe"));
    } else if (situation == QLatin1String("password")) {
        child<QLineEdit>(&d, "edtUsuario")->setText(QStringLiteral("pc_secret"));
        ServerPassword::set(QStringLiteral("errada"));
    } else if (situation == QLatin1String("verified")) {
        // The verified row needs the server's certificate from PC_TEST_PG_CERT and skips without
        // it.
        if (qEnvironmentVariableIsEmpty("PC_TEST_PG_CERT"))
            QSKIP("the test server runs without TLS (no openssl)");
        child<QComboBox>(&d, "cbSeguranca")->setCurrentText(QStringLiteral("verify-full"));
        child<QLineEdit>(&d, "edtCertificado")->setText(qEnvironmentVariable("PC_TEST_PG_CERT"));
    } else if (situation == QLatin1String("certificate")) {
        child<QComboBox>(&d, "cbSeguranca")->setCurrentText(QStringLiteral("verify-full"));
        // A certificate that is not the server's.
        const QString other = m_dir.filePath(QStringLiteral("outro.crt"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OtherCertificate);
        file.close();
        child<QLineEdit>(&d, "edtCertificado")->setText(other);
    } else if (situation == QLatin1String("foreign")) {
        s.exec(QStringLiteral("ALTER TABLE calc ADD COLUMN extra text"));
    }
    // The table's text before the click lets the test show that the check wrote nothing.
    const QString before = s.tableText();
    QTest::mouseClick(child<QPushButton>(&d, "btnTestar"), Qt::LeftButton);
    // Exactly one box per click, whatever the outcome.
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().contains(said), qPrintable(m_boxes.first()));
    if (situation == QLatin1String("ok"))
        QVERIFY2(m_boxes.first().startsWith(QStringLiteral("Conectado ao servidor 127.0.0.1 (PostgreSQL ")),
                 qPrintable(m_boxes.first()));
    // Testing changes nothing, not even on an empty database.
    QCOMPARE(s.tableText(), before);
    // to_regclass gives NULL for a missing table, so the check did not create calc on the empty
    // database.
    if (situation == QLatin1String("empty"))
        QVERIFY(s.scalar(QStringLiteral("SELECT to_regclass('calc')")).isNull());
}

// Pointed at the server, the cost window shows its records, and a save
// there reaches the server; the button of the dialog is unavailable
// meanwhile.
void TestFrmBancoDados::costWindowWorksOnTheServer()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Do servidor'"));
    const auto a = PgTestServer::address(s.dbname());
    // The choice is saved directly, without the dialog, and the main window reads it when built.
    StoreChoice c;
    c.server = true;
    c.settings.host = QStringLiteral("127.0.0.1");
    c.settings.port = a.port;
    c.settings.dbname = s.dbname();
    c.settings.user = a.user;
    c.settings.sslmode = QStringLiteral("require");
    c.save();

    TfrmPrincipal main;
    main.show();
    bool buttonEnabled = true;
    QString shown;
    // The step runs while the cost window is modal: it notes the database button's state, reads
    // the row, saves a change and closes the window.
    whenModal([&](QWidget *modal) {
        auto *calc = qobject_cast<TfrmCalc *>(modal);
        QVERIFY(calc);
        buttonEnabled = child<QPushButton>(&main, "btnBancoDados")->isEnabled();
        RecordSet *rs = calc->dataSet();
        shown = rs->asString(Field::Fornecedor);
        rs->edit();
        rs->setString(Field::Referencia, QStringLiteral("gravada"));
        rs->post();
        calc->close();
    });
    QTest::mouseClick(child<QPushButton>(&main, "btnCalculo"), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("Do servidor"));
    // The database button was disabled while the cost window was open and is enabled again after
    // it closed.
    QVERIFY(!buttonEnabled);
    QVERIFY(child<QPushButton>(&main, "btnBancoDados")->isEnabled());
    QCOMPARE(s.scalar(QStringLiteral("SELECT Referencia FROM calc")).toString(), QStringLiteral("gravada"));
    // No box may appear; the first one is printed if any does.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0)));
}

// In server mode the cost window's daily copy holds the server's records,
// and the copies dialog restores a copy on the server after a question that
// names it, keeping the server's records first.
void TestFrmBancoDados::copiesOfTheServersRecords()
{
    SKIP_WITHOUT_SERVER();
    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Na cópia'"));
    const auto a = PgTestServer::address(s.dbname());
    StoreChoice c;
    c.server = true;
    c.settings.host = QStringLiteral("127.0.0.1");
    c.settings.port = a.port;
    c.settings.dbname = s.dbname();
    c.settings.user = a.user;
    c.save();

    TfrmPrincipal main;
    main.show();
    // Opening the cost window and closing it at once makes today's copy in the copias subfolder of
    // the data folder.
    whenModal([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(child<QPushButton>(&main, "btnCalculo"), Qt::LeftButton);
    const QString daily = dataFolder() + QStringLiteral("copias/") + Backup::dailyName(QDate::currentDate());
    QVERIFY2(QFileInfo::exists(daily), qPrintable(m_boxes.value(0)));

    // The server now differs from the copy: a changed supplier and a second row.
    s.exec(QStringLiteral("UPDATE calc SET Fornecedor = 'Depois da cópia'"));
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Outro'"));
    TfrmCopias copias(dataFolder());
    QCOMPARE(copias.copies().size(), 1);
    const CopyInfo copy = copias.copies().first();
    QCOMPARE(copy.records, 1);
    // The restore asks one question and reports the result, so two boxes are caught.
    QTest::mouseClick(child<QPushButton>(&copias, "btnRestaurar"), Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(0), TfrmCopias::restoreOnServerQuestion(copy, QStringLiteral("servidor 127.0.0.1")));
    QVERIFY2(m_boxes.at(1).contains(QStringLiteral("foi restaurada no servidor 127.0.0.1")), qPrintable(m_boxes.at(1)));
    // After the restore only the copy's single row is left on the server.
    QCOMPARE(s.scalar(QStringLiteral("SELECT string_agg(Fornecedor, ',') FROM calc")).toString(),
             QStringLiteral("Na cópia"));
    // The server's records as they were, now listed too.
    QCOMPARE(copias.copies().size(), 2);
    // The two rows the server held before the restore were kept as a BeforeRestore copy, now
    // listed first.
    QCOMPARE(copias.copies().first().kind, CopyInfo::Kind::BeforeRestore);
    QCOMPARE(copias.copies().first().records, 2);
}

// A server that cannot be reached: one message naming it and the reason,
// and no cost window on an empty list.
void TestFrmBancoDados::unreachableServerKeepsTheWindowShut()
{
    // Port 1 on the loopback with no database or user, where the message expects no server to be
    // found.
    StoreChoice c;
    c.server = true;
    c.settings.host = QStringLiteral("127.0.0.1");
    c.settings.port = QStringLiteral("1");
    c.save();
    TfrmPrincipal main;
    main.show();
    bool opened = false;
    // A polling timer is used because no dialog should open, and whenModal would keep waiting for
    // one.
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // A cost window that does open is noted and closed, so the click returns and the test
        // fails on opened.
        if (qobject_cast<TfrmCalc *>(QApplication::activeModalWidget())) {
            opened = true;
            QApplication::activeModalWidget()->close();
        }
    });
    probe.start(10);
    QTest::mouseClick(child<QPushButton>(&main, "btnCalculo"), Qt::LeftButton);
    QVERIFY(!opened);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().startsWith(QStringLiteral("Não foi possível conectar ao servidor 127.0.0.1: "
                                                       "o servidor não foi encontrado")),
             qPrintable(m_boxes.first()));
}

// "Enviar registros deste computador para o servidor": after a
// confirmation that names the server, calc.db's records are on it.
void TestFrmBancoDados::sendButtonMovesThisComputersRecords()
{
    SKIP_WITHOUT_SERVER();
    const QString folder = dataFolder();
    QVERIFY(QDir().mkpath(folder));
    // The seed schema is written to calc.db in the test's data folder, the local store that the
    // send reads; an empty result means no errors.
    QVERIFY(CalcSchema::createSeedDatabase((folder + QStringLiteral("calc.db")).toUtf8().constData()).empty());
    {
        StoreFixture server(Backend::Postgres);
        const auto a = PgTestServer::address(server.dbname());
        SqliteConnection local;
        local.setDatabase(folder + QStringLiteral("calc.db"));
        local.connect();
        RecordSet rs;
        rs.setConnection(&local);
        rs.open();
        rs.insert();
        rs.setString(Field::Fornecedor, QStringLiteral("Do balcão"));
        rs.post();
        // A result of 0 is taken as nothing left unsent, so the row is in calc.db before the send.
        QCOMPARE(rs.applyUpdates(-1), 0);

        TfrmBancoDados d;
        fillServer(d, server.dbname(), a.port, a.user);
        // The send asks first, naming the server, then reports: two boxes.
        QTest::mouseClick(child<QPushButton>(&d, "btnEnviar"), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 2);
        QVERIFY2(m_boxes.at(0).startsWith(QStringLiteral("Enviar os registros deste computador para o servidor "
                                                         "127.0.0.1?")),
                 qPrintable(m_boxes.at(0)));
        QVERIFY2(m_boxes.at(1).contains(QStringLiteral("foram enviados")), qPrintable(m_boxes.at(1)));
        QCOMPARE(server.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = 3")).toString(),
                 QStringLiteral("Do balcão"));

        // A second time: the server has records now, and says so.
        m_boxes.clear();
        // A second send finds rows already on the server and says so, leaving one row there.
        QTest::mouseClick(child<QPushButton>(&d, "btnEnviar"), Qt::LeftButton);
        QVERIFY2(m_boxes.value(1).contains(QStringLiteral("já tem 1 registros")), qPrintable(m_boxes.value(1)));
        QCOMPARE(server.rowCount(), 1);
    }
}

void TestFrmBancoDados::costWindowWarnsWithTheServersReasons_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // fault picks how the save is made to fail; an empty reason means the save is expected to land
    // with no box.
    QTest::newRow("row held by another computer") << QStringLiteral("held")
                                                  << QStringLiteral("o registro está em uso em outro computador");
    // Heard at once through the notices' socket: connected again by itself.
    QTest::newRow("connection ended by the server") << QStringLiteral("terminated") << QString();
    QTest::newRow("server gone") << QStringLiteral("gone") << QStringLiteral("servidor indisponível");
    QTest::newRow("changed on another computer")
        << QStringLiteral("changed")
        << QStringLiteral("o registro foi alterado ou excluído em outro computador (Programa de Custos)");
}

// A save in the cost window that does not land says why, in the words of
// the shop's server.
void TestFrmBancoDados::costWindowWarnsWithTheServersReasons()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    SKIP_WITHOUT_SERVER();

    StoreFixture s(Backend::Postgres);
    s.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'Loja'"));
    const auto a = PgTestServer::address(s.dbname());
    // Through a proxy that can go away like a server that was switched off.
    auto proxy = std::make_unique<CutProxy>(quint16(a.port.toUInt()));
    StoreChoice c;
    c.server = true;
    c.settings.host = QStringLiteral("127.0.0.1");
    // The saved choice points at the proxy's port, not the server's, so cutting the proxy cuts the
    // window off.
    c.settings.port = QString::number(proxy->port());
    c.settings.dbname = s.dbname();
    c.settings.user = a.user;
    c.save();

    TfrmCalc calc;
    // The cost window opened over the proxy and reads the one row.
    QVERIFY(!calc.openRefused());
    RecordSet *rs = calc.dataSet();
    QCOMPARE(rs->recordCount(), 1);
    if (fault == QLatin1String("held")) {
        // An open transaction holds the row with FOR UPDATE, so no other session can change it
        // until ROLLBACK.
        s.exec(QStringLiteral("BEGIN"));
        s.exec(QStringLiteral("SELECT * FROM calc FOR UPDATE"));
    } else if (fault == QLatin1String("terminated")) {
        // Ends the cost window's own session by its application name; the 300 ms wait gives the
        // window time to notice.
        s.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                              "WHERE application_name LIKE 'Programa de Custos em %'"));
        QTest::qWait(300);
    } else if (fault == QLatin1String("gone")) {
#ifdef Q_OS_WIN
        // Under Wine the day's copy of the server's records, running on its
        // thread when the server goes, ends in a crash inside Qt on that
        // thread and the test process never exits: not yet understood.
        QSKIP("under Wine the day's server copy crashes when the server goes away");
#endif
        // Destroying the proxy drops the link, as a server that is switched off would.
        proxy.reset();
        QTest::qWait(300);
    } else {
        // Another session changes the same row after the cost window read it, so the window's save
        // meets a newer row.
        s.reopen();
        s.rs->edit();
        s.rs->setString(Field::Fornecedor, QStringLiteral("Outra"));
        s.rs->post();
    }
    rs->edit();
    rs->setString(Field::Referencia, QStringLiteral("minha"));
    rs->post();
    // Only the terminated row has no reason: no box, and the change is on the server.
    if (reason.isEmpty()) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0)));
        QCOMPARE(s.scalar(QStringLiteral("SELECT Referencia FROM calc")).toString(), QStringLiteral("minha"));
        return;
    }
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().contains(reason), qPrintable(m_boxes.first()));
    if (fault == QLatin1String("held"))
        s.exec(QStringLiteral("ROLLBACK"));
    // Sent again: lands once the row is free; not while the row was changed
    // meanwhile or the server is away.
    QCOMPARE(rs->applyUpdates(-1), fault == QLatin1String("held") ? 0 : 1);
}

QTEST_MAIN(TestFrmBancoDados)
#include "tst_frmBancoDados.moc"
