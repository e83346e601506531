// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the backups under Xvfb: copias_look <folder>. A data folder of
// its own holds a shop's few thousand records and three weeks of daily
// copies, one of them damaged; the pictures show the main window, the
// backups dialog, its question before restoring, the result, and the cost
// window's line when today's copy could not be made.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "store/CalcSchema.h"
#include "store/DailyBackup.h"
#include "store/StoreStartup.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmCopias.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <random>

namespace {

void addRecords(const QString &path, int count, unsigned seed)
{
    const char *suppliers[] = {"Joalheria Aurora Ltda.", "Ourivesaria São Jorge", "Fábrica de Anéis Íris",
                               "Distribuidora Minas Ouro", "Metais Guaporé S.A.", "Artesanato Ávila"};
    std::mt19937 rng(seed);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        const double peso = 20 + (rng() % 1000) / 100.0;
        const double ouro = 690 + (rng() % 400) / 100.0;
        const double custo = (750 + 80) * ouro / 1000 * peso + 350;
        const QString sql = QStringLiteral(
                                "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, "
                                "MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, VendaOuro) VALUES "
                                "('%1', 'AN-%2', '2026-02-%3', %4, 5400, 2100, 750, 80, %5, 300, 50, 2.4, %6, %7)")
                                .arg(QString::fromUtf8(suppliers[rng() % 6]))
                                .arg(1000 + rng() % 9000)
                                .arg(1 + rng() % 28, 2, 10, QLatin1Char('0'))
                                .arg(ouro)
                                .arg(peso)
                                .arg(custo)
                                .arg(custo * 2.4);
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    auto shot = [&out](const char *name) {
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + QLatin1String(name));
    };

    const QString folder = dataFolder();
    const QString copies = Backup::folder(folder);
    QDir().mkpath(copies);
    const QString calc = folder + QStringLiteral("calc.db");
    CalcSchema::createSeedDatabase(calc.toUtf8().constData());
    const QDate today = QDate::currentDate();
    for (int day = 20; day >= 1; --day) {
        addRecords(calc, 40 + day, unsigned(day));
        QFile::copy(calc, copies + Backup::dailyName(today.addDays(-day)));
    }
    QFile damaged(copies + Backup::dailyName(today.addDays(-6)));
    damaged.open(QIODevice::ReadWrite);
    damaged.resize(damaged.size() / 3);
    damaged.close();

    TfrmPrincipal main;
    main.showMaximized();
    main.setGeometry(QRect(0, 0, 1100, 720));
    shot("/copias-main.png");

    // The dialog, its question, and the list after the restore.
    QTimer::singleShot(600, [&] {
        auto *dialog = qobject_cast<TfrmCopias *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/copias-dialog.png"));
        dialog->findChild<QTableWidget *>(QStringLiteral("grdCopias"))->selectRow(2);
        QTimer::singleShot(600, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/copias-question.png"));
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // "Restaurar" was not the default
        });
        QTimer::singleShot(300, [dialog] {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnRestaurar")), Qt::LeftButton);
        });
        QTimer::singleShot(1500, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/copias-restored.png"));
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        QTimer::singleShot(2200, [&, dialog] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/copias-after.png"));
            dialog->accept();
        });
    });
    QTest::mouseClick(main.findChild<QPushButton *>(QStringLiteral("btnCopias")), Qt::LeftButton);

    // Today's copy cannot be made: something that is not a folder stands in
    // the way. The cost window opens and says so on its line.
    QDir(copies).removeRecursively();
    QFile blocker(folder + QStringLiteral("copias"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    {
        TfrmCalc calcWindow(&main);
        calcWindow.show();
        shot("/copias-cost-window-failed.png");
    }
    return 0;
}
