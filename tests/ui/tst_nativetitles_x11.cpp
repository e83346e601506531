// SPDX-License-Identifier: GPL-3.0-or-later
// What the window system receives as each window's caption, read back from
// the X server the way a window manager reads it. Runs on a real X display
// (Xvfb), not offscreen: Qt's offscreen windows keep no native title.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/ufrmCalc.h"

#include <QAction>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Runs xprop on the window's X id and returns the text between the first and last double quote of
// its output. If there is no quote, it returns the whole trimmed output. If xprop fails to finish
// within ten seconds or exits non-zero, it returns a marker that no expected title matches.
QString nativeTitle(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return QStringLiteral("<xprop failed>");
    // _NET_WM_NAME = "Consulta"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const int open = out.indexOf(QLatin1Char('"'));
    return open < 0 ? out : out.mid(open + 1, out.lastIndexOf(QLatin1Char('"')) - open - 1);
}

// Runs `step` on the next modal window once it is shown, then closes it.
void whenModal(QWidget *notThis, const std::function<void(QWidget *)> &step)
{
    // Polls every 50 ms until a visible modal widget other than notThis is active, rescheduling
    // itself meanwhile. The timers fire while the call that opened the modal is still waiting, so
    // step can close the modal and let that call return.
    QTimer::singleShot(50, [notThis, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == notThis || !modal->isVisible()) {
            whenModal(notThis, step);
            return;
        }
        if (!QTest::qWaitForWindowExposed(modal))
            qWarning("modal window not exposed");
        step(modal);
    });
}

} // namespace

class TestNativeTitles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only the xcb platform gives windows a native X title that xprop can read.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (run under xvfb-run)");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("xprop (x11-utils) is not installed");
    }

    void eachWindowShowsExactlyItsCaption()
    {
        CalcWindowFixture fx;
        fx.seed();
        fx.insertRow(QStringLiteral("Fornecedor, VendaOuro"), QStringLiteral("'Joalheria Ouro Fino', 17321.84"));

        TfrmPrincipal main;
        main.showAsMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // QTRY_COMPARE keeps rereading the title until it matches or the macro's timeout runs out.
        QTRY_COMPARE(nativeTitle(&main), QStringLiteral("Programa de Custos"));

        auto calc = fx.openWindow();
        QTRY_COMPARE(nativeTitle(calc.get()), QStringLiteral("Programa de Custos"));

        QStringList seen;
        // This is registered before trigger, because trigger does not return until the dialog it
        // opens is closed.
        whenModal(calc.get(), [&seen](QWidget *consulta) {
            QTRY_COMPARE(nativeTitle(consulta), QStringLiteral("Consulta"));
            seen << nativeTitle(consulta);
            consulta->close();
        });
        calc->findChild<QAction *>(QStringLiteral("actConsultar"))->trigger();

        // The inner whenModal excludes the preview, so it waits for the print dialog opened by the
        // button. That dialog is rejected, so nothing is printed, and the preview closes once
        // click returns.
        whenModal(calc.get(), [&seen](QWidget *preview) {
            seen << nativeTitle(preview);
            whenModal(preview, [&seen](QWidget *print) {
                seen << nativeTitle(print);
                static_cast<QDialog *>(print)->reject();
            });
            preview->findChild<QToolButton *>(QStringLiteral("btnPrint"))->click();
            preview->close();
        });
        calc->findChild<QAction *>(QStringLiteral("actPrintAll"))->trigger();

        // The titles appear in the order the modals were shown: search, preview, then print.
        QCOMPARE(seen, QStringList({QStringLiteral("Consulta"), QStringLiteral("Visualizar impressão"), QStringLiteral("Imprimir")}));
    }
};

int main(int argc, char *argv[])
{
    // The program's own Application object is created instead of the one QTEST_MAIN would make.
    Application app(argc, argv);
    TestNativeTitles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nativetitles_x11.moc"
