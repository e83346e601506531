// Takes the pictures of the main window and the cost window that the README
// shows: ui_screenshots <output folder>. The records live in a temporary
// data folder, so the user's own database is never touched.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "store/RecordSet.h"
#include "ui/MessageBox.h"
#include "ui/ufrmCalc.h"

#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char *argv[])
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    // The whole screen as well, where there is a real one (Xvfb).
    auto screenShot = [&out](const char *name) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + QLatin1String(name));
    };

    // Without a window manager nothing maximises: give the window a screen's size.
    TfrmPrincipal main;
    main.showMaximized();
    main.setGeometry(QRect(0, 0, 1100, 720));
    QTest::qWait(500);
    main.grab().save(out + QStringLiteral("/main-window.png"));
    screenShot("/screen-main.png");

    {
        TfrmCalc empty(&main);
        empty.show();
        QTest::qWait(200);
        empty.grab().save(out + QStringLiteral("/cost-window-empty.png"));
        screenShot("/screen-cost-empty.png");
    }

    TfrmCalc calc(&main);
    calc.show();
    QTest::qWait(200);
    RecordSet *rs = calc.dataSet();
    rs->insert();
    rs->setString(Field::Fornecedor, QStringLiteral("Joalheria Aurora Ltda."));
    rs->setString(Field::Referencia, QStringLiteral("Anel solitário AN-1207"));
    rs->setDate(QDate(2013, 3, 5));
    rs->setFloat(Field::CotacaoOuro, 118.5);
    rs->setFloat(Field::CotacaoPrata, 2150);
    rs->setFloat(Field::CotacaoRodio, 1480);
    rs->setFloat(Field::Milesimo, 750);
    rs->setFloat(Field::MaoObra, 80);
    rs->setFloat(Field::PesoPeca, 3.25);
    rs->setFloat(Field::PrecoPeca, 45);
    rs->setFloat(Field::ValorAdicional, 12.5);
    rs->setFloat(Field::MargemLucro, 2.2);
    rs->post();
    // The first editor holds the focus, as after opening; show the record unselected.
    if (auto *supplier = calc.findChild<QLineEdit *>(QStringLiteral("edtFornecedor")))
        supplier->deselect();
    QTest::qWait(200);
    calc.grab().save(out + QStringLiteral("/cost-window.png"));
    screenShot("/screen-cost.png");

    // A save that meets another program's lock: the pending line shows.
    MessageBox::setHook([](const MessageRequest &) { return 0; });
    sqlite3 *other = nullptr;
    sqlite3_open((data.path() + QStringLiteral("/tavrelun/calc.db")).toUtf8().constData(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    rs->edit();
    rs->setString(Field::Referencia, QStringLiteral("Anel solitário AN-1208"));
    rs->post();
    QTest::qWait(200);
    calc.grab().save(out + QStringLiteral("/cost-window-pending.png"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    rs->cancel();
    MessageBox::setHook({});
    calc.done(0);
    return 0;
}
