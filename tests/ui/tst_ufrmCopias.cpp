// SPDX-License-Identifier: GPL-3.0-or-later
// The backups dialog and today's copy made by the cost window, driven as the
// user drives them, with message boxes answered by the test.
#include "store/DailyBackup.h"
#include "store/StoreStartup.h"
#include "tests/support/FaultVfs.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/BackupStatus.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmCopias.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <sqlite3.h>

namespace {

// `count` records as a shop has them, in one transaction.
void addRecords(OtherProgram &db, int count, const QString &supplier = QStringLiteral("Ourivesaria São João"))
{
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i)
        db.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, Milesimo, PesoPeca, PrecoPeca, "
                                    "MargemLucro, CustoOuro, VendaOuro"),
                     QStringLiteral("'%1', 'AN-%2', '2026-02-10', 690.45, 750, 24.5, 12345.67, 2.2, 16695.93, "
                                    "36731.05")
                         .arg(supplier)
                         .arg(1000 + i));
    db.exec(QStringLiteral("COMMIT"));
}

int rowsIn(const QString &path)
{
    OtherProgram db(path);
    return db.rowCount();
}

QString cell(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class TestFrmCopias : public QObject {
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { opened << url; }

private:
    QList<QUrl> opened;

    static QString copies(const CalcWindowFixture &) { return Backup::folder(dataFolder()); }

    // A daily copy of what calc.db holds now, under the given day's name.
    static void copyAs(CalcWindowFixture &fx, const QDate &day)
    {
        fx.closeOther();
        QDir().mkpath(copies(fx));
        QVERIFY(QFile::copy(fx.databasePath(), copies(fx) + Backup::dailyName(day)));
    }

private slots:
    // ---- today's copy, made by the cost window

    // The first opening of the day copies calc.db once the window is shown;
    // the next opening that day makes none.
    void costWindowMakesTodaysCopy()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 12);
        const QString today = copies(fx) + Backup::dailyName(QDate::currentDate());
        {
            auto win = fx.openWindow();
            auto *line = win->findChild<QLabel *>(QStringLiteral("lblCopia"));
            QVERIFY(line);
            QTRY_VERIFY(QFileInfo::exists(today));
            QTRY_VERIFY(!win->findChild<BackupStatus *>()->backup()->running());
            QVERIFY(!line->isVisible());
        }
        QCOMPARE(rowsIn(today), 12);
        addRecords(fx, 1);
        {
            auto win = fx.openWindow();
            QTRY_VERIFY(!win->findChild<BackupStatus *>()->backup()->running());
            QVERIFY(!win->findChild<QLabel *>(QStringLiteral("lblCopia"))->isVisible());
        }
        QCOMPARE(rowsIn(today), 12);
        QCOMPARE(QDir(copies(fx)).entryList(QDir::Files), QStringList{Backup::dailyName(QDate::currentDate())});
        QVERIFY(fx.messages.isEmpty());
    }

    // A copy that cannot be made blocks nothing: the window works, a line
    // says so without a box, and the next opening tries again.
    void failedCopyShownDiscreetly()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 3);
        // Something that is not a folder stands where the copies go.
        {
            QFile blocker(dataFolder() + QStringLiteral("copias"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        {
            auto win = fx.openWindow();
            auto *line = win->findChild<QLabel *>(QStringLiteral("lblCopia"));
            QTRY_VERIFY(line->isVisible());
            QCOMPARE(line->text(), QStringLiteral("Cópia de segurança de hoje não feita: a pasta das cópias não pode "
                                                  "ser criada. Nova tentativa na próxima abertura."));
            QVERIFY(fx.messages.isEmpty());
            QCOMPARE(win->dataSet()->recordCount(), 3);
            QVERIFY(win->findChild<QAction *>(QStringLiteral("DataSetInsert1"))->isEnabled());
        }
        QVERIFY(QFile::remove(dataFolder() + QStringLiteral("copias")));
        {
            auto win = fx.openWindow();
            QTRY_VERIFY(QFileInfo::exists(copies(fx) + Backup::dailyName(QDate::currentDate())));
            QTRY_VERIFY(!win->findChild<BackupStatus *>()->backup()->running());
            QVERIFY(!win->findChild<QLabel *>(QStringLiteral("lblCopia"))->isVisible());
        }
    }

    // The copy's check runs apart: the window answers meanwhile, and closing
    // it before the check ends loses nothing. A record saved during the
    // check is in calc.db, no half copy stays, and the next opening makes
    // today's copy.
    void closedWhileTheCopyIsChecked()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 600);
        const QString today = copies(fx) + Backup::dailyName(QDate::currentDate());
        struct SlowChecks {
            SlowChecks()
            {
                FaultVfs::setAsDefault(true);
                FaultVfs::slowReadOnlyReads(20000); // only the check opens read-only
            }
            ~SlowChecks()
            {
                FaultVfs::clear();
                FaultVfs::setAsDefault(false);
            }
        };
        {
            SlowChecks slow;
            auto win = fx.openWindow();
            DailyBackup *backup = win->findChild<BackupStatus *>()->backup();
            QTRY_VERIFY(backup->checking());
            QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
            typeText(QStringLiteral("Joalheria Íris"));
            typeKey(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(win->dataSet()->state(), DataSetState::Browse);
            QVERIFY(backup->checking());
            QVERIFY(!QFileInfo::exists(today));
        }
        QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'Joalheria Íris'")).toInt(), 1);
        QCOMPARE(rowsIn(fx.databasePath()), 600);
        QCOMPARE(QDir(copies(fx)).entryList(QDir::Files | QDir::Hidden), QStringList());
        {
            auto win = fx.openWindow();
            QTRY_VERIFY(!win->findChild<BackupStatus *>()->backup()->running());
            QVERIFY(!win->findChild<QLabel *>(QStringLiteral("lblCopia"))->isVisible());
        }
        QCOMPARE(rowsIn(today), 600);
        QVERIFY(fx.messages.isEmpty());
    }

    // No copy of a file the window could not open as a calc database.
    void noCopyOfAnUnsoundDatabase()
    {
        CalcWindowFixture fx;
        QDir().mkpath(dataFolder());
        {
            QFile broken(fx.databasePath());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray(8192, '\x42'));
        }
        {
            auto win = fx.openWindow();
            QTest::qWait(50);
            QVERIFY(!win->dataSet()->active());
        }
        QCOMPARE(fx.messages.size(), 1); // the start-up's own failure, nothing about copies
        QVERIFY(!QFileInfo::exists(copies(fx)));
    }

    // ---- the dialog

    void emptyFolder()
    {
        CalcWindowFixture fx;
        fx.seed();
        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Cópias de segurança"));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblVazio"))->isVisible());
        QVERIFY(!dialog.findChild<QTableWidget *>(QStringLiteral("grdCopias"))->isVisible());
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar"))->isEnabled());
    }

    // Newest first, with date and record count; what cannot be restored is
    // shown as such, and "Restaurar" is only offered for the others.
    void listShowsCopies()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 1234);
        copyAs(fx, QDate(2026, 3, 2));
        addRecords(fx, 1);
        copyAs(fx, QDate(2026, 3, 5));
        {
            QFile damaged(copies(fx) + Backup::dailyName(QDate(2026, 3, 4)));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("SQLite format 3");
        }
        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("grdCopias"));
        auto *restaurar = dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar"));
        QCOMPARE(grid->rowCount(), 3);
        const char *const expected[3][4] = {{"05/03/2026", "1.235", "Cópia diária", "Em ordem"},
                                            {"04/03/2026", "—", "Cópia diária", "Danificada"},
                                            {"02/03/2026", "1.234", "Cópia diária", "Em ordem"}};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column)
                QCOMPARE(cell(grid, row, column), QString::fromUtf8(expected[row][column]));
        }
        QCOMPARE(grid->currentRow(), 0);
        QVERIFY(restaurar->isEnabled());
        grid->selectRow(1);
        QVERIFY(!restaurar->isEnabled());
        QTest::mouseClick(restaurar, Qt::LeftButton);
        QVERIFY(fx.messages.isEmpty());
        grid->selectRow(2);
        QVERIFY(restaurar->isEnabled());
    }

    // A copy whose calc lacks a column is not offered, and says why; what a
    // killed copy or restore left goes when the dialog opens.
    void foreignCopyAndLeftovers()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 7);
        copyAs(fx, QDate(2026, 3, 2));
        const QString foreign = copies(fx) + Backup::dailyName(QDate(2026, 3, 3));
        QVERIFY(QFile::copy(fx.databasePath(), foreign));
        OtherProgram(foreign).exec(QStringLiteral("ALTER TABLE calc DROP COLUMN MargemLucro"));
        const QString suffix = BackupCopy::temporarySuffix();
        const QStringList left{copies(fx) + Backup::dailyName(QDate(2026, 3, 4)) + QStringLiteral(".k1") + suffix,
                               dataFolder() + QStringLiteral("calc.db.k2") + suffix};
        for (const QString &path : left)
            QVERIFY(QFile::copy(fx.databasePath(), path));

        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString &path : left)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("grdCopias"));
        auto *restaurar = dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(cell(grid, 0, 0), QStringLiteral("03/03/2026"));
        QCOMPARE(cell(grid, 0, 3), QStringLiteral("Não é do Programa de Custos"));
        // The name and the reason as plain text, never read as markup.
        QCOMPARE(grid->item(0, 3)->toolTip(),
                 Qt::convertFromPlainText(
                     QStringLiteral("calc-2026-03-03.db: o arquivo não é um banco de dados do Programa de Custos "
                                    "(a tabela calc não tem a coluna MargemLucro)"),
                     Qt::WhiteSpaceNoWrap));
        grid->selectRow(0);
        QVERIFY(!restaurar->isEnabled());
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        QVERIFY(fx.messages.isEmpty());
        QCOMPARE(cell(grid, 1, 3), QStringLiteral("Em ordem"));
    }

    // "Restaurar" names the copy's date and count; "Cancelar" changes
    // nothing, "Restaurar" brings the copy's records back and lists the
    // "before" copy.
    void restore_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancelar") << 1;
        QTest::newRow("Restaurar") << 0;
    }

    void restore()
    {
        QFETCH(int, answer);
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 1234);
        copyAs(fx, QDate(2026, 3, 2));
        fx.exec(QStringLiteral("DELETE FROM calc WHERE Id > 10")); // the wrong delete
        fx.closeOther();

        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("grdCopias"));
        grid->selectRow(0);
        fx.answers = {answer};
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar")), Qt::LeftButton);

        QVERIFY(!fx.messages.isEmpty());
        const MessageRequest question = fx.messages.first();
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(question.buttons, QStringList({QStringLiteral("Restaurar"), QStringLiteral("Cancelar")}));
        QVERIFY2(question.text.startsWith(QStringLiteral("Restaurar a cópia de 02/03/2026, com 1.234 registros?")),
                 qPrintable(question.text));
        if (answer == 1) {
            QCOMPARE(fx.messages.size(), 1);
            QCOMPARE(rowsIn(fx.databasePath()), 8);
            QCOMPARE(grid->rowCount(), 1);
            return;
        }
        QCOMPARE(fx.messages.size(), 2);
        QCOMPARE(fx.messages.at(1).icon, MessageIcon::Information);
        QVERIFY2(fx.messages.at(1).text.startsWith(QStringLiteral("A cópia de 02/03/2026 foi restaurada.")),
                 qPrintable(fx.messages.at(1).text));
        QCOMPARE(rowsIn(fx.databasePath()), 1234);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(cell(grid, 0, 2), QStringLiteral("Antes de restaurar"));
        QCOMPARE(cell(grid, 0, 1), QStringLiteral("8"));

        // The cost window opens on the restored records.
        auto win = fx.openWindow();
        QCOMPARE(win->dataSet()->recordCount(), 1234);
    }

    // A copy whose damage only the full check finds is refused with the
    // reason, and is shown as damaged from then on.
    void restoreRefusesHiddenDamage()
    {
        CalcWindowFixture fx;
        fx.seed();
        addRecords(fx, 600);
        copyAs(fx, QDate(2026, 3, 2));
        const QString copy = copies(fx) + Backup::dailyName(QDate(2026, 3, 2));
        {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek((file.size() / 1024 / 2) * 1024 + 40));
            file.write(QByteArray(600, '\x07'));
        }
        fx.exec(QStringLiteral("DELETE FROM calc WHERE Id > 10"));
        fx.closeOther();

        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fx.answers = {0};
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar")), Qt::LeftButton);
        QCOMPARE(fx.messages.size(), 2);
        QCOMPARE(fx.messages.at(1).icon, MessageIcon::Error);
        QCOMPARE(fx.messages.at(1).text, QStringLiteral("Esta cópia não pode ser restaurada: o arquivo está danificado."));
        QCOMPARE(rowsIn(fx.databasePath()), 8);
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("grdCopias"));
        QCOMPARE(cell(grid, 0, 3), QStringLiteral("Danificada"));
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnRestaurar"))->isEnabled());
    }

    void openFolder()
    {
        CalcWindowFixture fx;
        fx.seed();
        TfrmCopias dialog(dataFolder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        opened.clear();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnAbrirPasta")), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(copies(fx))});
        QVERIFY(QFileInfo(copies(fx)).isDir());
    }
};

QTEST_MAIN(TestFrmCopias)

#include "tst_ufrmCopias.moc"
