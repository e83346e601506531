// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the application object, under the program's own
// application object so that its failure handler is the one in force.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/ufrmCalc.h"
#include "widgets/FailureHandler.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

// Throws from an event handler, as a failing command does.
class Thrower final : public QObject {
public:
    // Set per test row and cleared afterwards. When it is empty the handler only counts the event,
    // so a second post can show that the loop still runs.
    std::function<void()> fail;
    // Counts every User event that reaches the handler, whether or not it throws. The tests poll
    // it with QTRY_COMPARE because posted events arrive only once the event loop turns.
    int handled = 0;

    // Only QEvent::User is taken; every other event goes to QObject's handler. The count is raised
    // before fail() runs, so it records the event even when fail() throws out of the handler.
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (fail)
            fail();
        return true;
    }
};

// Runs `step` on the modal window once it is up.
void whenModal(const std::function<void(QWidget *)> &step)
{
    // Polls by rescheduling itself through a zero-delay timer until a visible modal widget exists.
    // The click or call that opens the modal blocks in the modal's own loop, so step runs inside
    // that loop.
    QTimer::singleShot(0, [step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            whenModal(step);
            return;
        }
        // Activating the modal and waiting for it lets the keys that step sends reach it. A failed
        // wait is only logged, and step runs anyway.
        QApplication::setActiveWindow(modal);
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("modal window not active");
        step(modal);
    });
}

} // namespace

class TestFrmPrincipal : public QObject {
    Q_OBJECT

public slots:
    // Installed as the https handler in imagesOpenTheirAddresses, so a clicked image records its
    // address here instead of launching a browser.
    void openUrl(const QUrl &url) { opened << url.toString(); }

private:
    QStringList opened;

private slots:
    // Each row pairs a message with the text the box should show. A full stop is added after a
    // letter or a digit but not after '!', '.' or ')', and an empty message stays empty.
    void failureText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in '!'") << "Erro ao carregar base de dados!"
                                     << "Erro ao carregar base de dados!";
        QTest::newRow("ends in a letter") << "Dataset not in edit or insert mode"
                                          << "Dataset not in edit or insert mode.";
        QTest::newRow("ends in '.'") << "Falhou."
                                     << "Falhou.";
        QTest::newRow("ends in ')'") << "Falhou (5)"
                                     << "Falhou (5)";
        QTest::newRow("ends in a digit") << "Erro 5"
                                         << "Erro 5.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void failureText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Failure::displayText(message), shown);
    }

    // A failure that reaches the event loop is shown in the error box, and
    // the program goes on.
    void failuresReachingTheEventLoop_data()
    {
        // kind chooses what fail() throws: 0 an AppError, 1 a std::runtime_error, 2 an AbortError.
        // An empty shown means no box is expected.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // Both texts gain a final full stop, as in failureText's "ends in a letter" row; "disk I/O
        // error" ends in 'r', so it becomes "disk I/O error.".
        QTest::newRow("the program's failure") << 0 << "Cannot perform this operation on an empty dataset.";
        QTest::newRow("a library's failure") << 1 << "disk I/O error.";
        QTest::newRow("an abort is silent") << 2 << "";
    }

    void failuresReachingTheEventLoop()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        // Built first so its messages list is in place to receive whatever box the failure handler
        // opens.
        CalcWindowFixture fx;
        Thrower thrower;
        thrower.fail = [kind] {
            if (kind == 0)
                throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
            if (kind == 1)
                throw std::runtime_error("disk I/O error");
            throw AbortError();
        };
        // Posted rather than sent, so the throw happens inside the event loop that QTRY_COMPARE
        // spins. It must reach the application's failure handler, not this test function.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(thrower.handled, 1);
        // An AbortError must end the command without any box.
        if (shown.isEmpty()) {
            QVERIFY(fx.messages.isEmpty());
        } else {
            QCOMPARE(fx.messages.size(), 1);
            QCOMPARE(fx.messages.first().text, shown);
            QCOMPARE(fx.messages.first().icon, MessageIcon::Error);
            // Every error box carries the program's title and the error icon.
            QCOMPARE(fx.messages.first().title, QStringLiteral("Programa de Custos"));
        }
        // The event loop goes on.
        thrower.fail = nullptr;
        // A second event with fail cleared must still be handled, which proves the loop survived
        // the throw.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(thrower.handled, 2);
    }

    // Controls at the top left keep their place when the window grows. Controls at the other
    // corners move by the growth.
    void layoutKeepsToCorners()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("btnCalculo"));
        QCOMPARE(button->text(), QStringLiteral("Cálculo de Custos"));
        QCOMPARE(button->iconSize(), QSize(32, 32));
        // At the design size the cost button has this exact rectangle and holds the initial focus.
        QCOMPARE(button->geometry(), QRect(53, 89, 210, 75));
        QCOMPARE(QApplication::focusWidget(), button);

        window.resize(1200, 900);
        // The growth over the 718×552 design size: dx is 482 and dy is 348. So Image1, designed at
        // x 447, is expected at x 929.
        const int dx = 1200 - 718, dy = 900 - 552;
        const struct {
            const char *name;
            QRect at;
        } expected[] = {{"Image1", QRect(447 + dx, 16, 220, 170)}, {"Label1", QRect(440 + dx, 192, 234, 72)}, {"Image3", QRect(16, 308 + dy, 220, 162)}, {"Label2", QRect(31, 476 + dy, 191, 72)}, {"Image2", QRect(447 + dx, 300 + dy, 220, 170)}, {"Label3", QRect(419 + dx, 476 + dy, 277, 60)}};
        for (const auto &e : expected) {
            auto *w = window.findChild<QWidget *>(QLatin1String(e.name));
            QVERIFY2(w, e.name);
            QCOMPARE(w->geometry(), e.at);
        }
        // Checked again after the resize: the button is anchored to the top left and must not
        // move.
        QCOMPARE(button->geometry(), QRect(53, 89, 210, 75));
    }

    // The pictures and the seed database reach the program without anything
    // registering them: every picture loads at 1x and 2x, the buttons and the
    // window show theirs, and the seed is there to copy.
    void embeddedFilesReachTheProgram()
    {
        // Lists the embedded :/icons folder. The count of 36 has to change whenever a picture is
        // added or removed.
        const QStringList pictures = QDir(QStringLiteral(":/icons")).entryList();
        QCOMPARE(pictures.size(), 36);
        for (const QString &name : pictures) {
            const QImage image(QStringLiteral(":/icons/") + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(name.contains(QLatin1String("@2x")) || pictures.contains(QString(name).replace(QLatin1String(".png"), QLatin1String("@2x.png"))), qPrintable(name));
        }
        // The window icon is expected to be set already by the application object built in main.
        QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
        TfrmPrincipal window;
        for (QPushButton *button : window.findChildren<QPushButton *>()) {
            // Only buttons that have an icon are checked, each at its own icon size.
            if (!button->icon().isNull())
                QVERIFY2(!button->icon().pixmap(button->iconSize()).isNull(), qPrintable(button->objectName()));
        }
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btnCalculo"))->icon().pixmap(32, 32).isNull());
        // The seed database has to be embedded and not empty.
        QVERIFY(QFile(QStringLiteral(":/db/calc.db")).size() > 0);
    }

    // "Restaurar" on the maximised window gives back the design client area,
    // centred, never a window as large as the screen.
    void restoreGivesDesignSizeCentred()
    {
        TfrmPrincipal window;
        // showAsMainWindow is expected to maximise the window. QTRY is used because the window
        // manager applies the frame later.
        window.showAsMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        QTRY_COMPARE(window.frameGeometry(), available);
        QVERIFY(window.isMaximized());

        window.showNormal();
        // Back in the normal state, the client area is the 718×552 design size, not the maximised
        // size.
        QTRY_COMPARE(window.size(), QSize(718, 552));
        const QPoint offCentre = window.frameGeometry().center() - available.center();
        // The frame's centre must lie within 4 pixels, counting x plus y, of the available area's
        // centre. The message prints the offset when it does not.
        QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        // The corners follow the smaller window.
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("Image2"))->geometry(), QRect(447, 300, 220, 170));
    }

    // Qt's own texts are in Portuguese like ours: standard buttons and the
    // print dialog.
    void qtTextsInPortuguese()
    {
        // Standard buttons take their text from Qt's translations, so "Cancelar" shows those
        // translations are loaded.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));

#ifdef Q_OS_WIN
        QSKIP("Windows' print dialog is the system's own, in the system's language");
#endif
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList texts;
        // Collects the visible button captions with '&' mnemonic marks removed, so that they
        // compare as plain words.
        for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>()) {
            if (b->isVisible() && !b->text().isEmpty())
                texts << b->text().remove(QLatin1Char('&'));
        }
        // Closed once the captions are collected; the checks need only the list.
        dialog.reject();
        QVERIFY2(texts.contains(QStringLiteral("Cancelar")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("Imprimir")), qPrintable(texts.join(QLatin1Char('|'))));
        // No English caption may remain among the visible ones.
        for (const char *english : {"Print", "Cancel", "Properties", "Options >>", "Options <<", "Collate",
                                    "Reverse", "All", "Pages from"}) {
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
        }
    }

    // Ended by the system (a signal, logout): pending changes get one more
    // attempt, an unsaved edit is dropped, and what is still lost is named
    // on standard error with a non-zero status. The session's request is
    // emitted with the application's own session manager, as Qt does when
    // the system asks at logoff or shutdown (WM_QUERYENDSESSION, XSMP); how
    // the system asks is not played here, only what the request reaches.
    void endedBySystem_data()
    {
        // stillLocked keeps the test's own write transaction open through the end. bySession ends
        // the program through commitDataRequest instead of endOnRequest.
        QTest::addColumn<bool>("stillLocked");
        QTest::addColumn<bool>("bySession");
        QTest::newRow("the lock is gone: the change lands") << false << false;
        QTest::newRow("still locked: the change is named as lost") << true << false;
        QTest::newRow("session's request, the lock gone") << false << true;
        QTest::newRow("session's request, still locked") << true << true;
    }

    void endedBySystem()
    {
        QFETCH(bool, stillLocked);
        QFETCH(bool, bySession);
        CalcWindowFixture fx;
        fx.seed();
        fx.insertRow(QStringLiteral("Fornecedor, Referencia"), QStringLiteral("'ABC', 'R1'"));
        auto win = fx.openWindow();
        typeText(QStringLiteral("XYZ"));
        // BEGIN IMMEDIATE takes the database's write lock on the fixture's connection. The Ctrl+S
        // save of "XYZ" therefore cannot land and stays pending, counted as 1.
        fx.exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(win->dataSet()->pendingCount(), 1);
        // Committing here releases the lock, so the end's extra attempt can write.
        if (!stillLocked)
            fx.exec(QStringLiteral("COMMIT"));
        // An edit not saved yet.
        win->findChild<QLineEdit *>(QStringLiteral("edtReferencia"))->setFocus(Qt::TabFocusReason);
        // "R9" is typed but never saved. The final check expects R1 in both cases, which proves
        // this edit is dropped.
        typeText(QStringLiteral("R9"));

        QTemporaryFile errors;
        QVERIFY(errors.open());
        // stderr is flushed and fd 2 is pointed at the temporary file, so that what the program
        // writes while ending can be read back. The saved descriptor restores it afterwards.
        std::fflush(stderr);
        const int savedErr = ::dup(2);
        ::dup2(errors.handle(), 2);
        int status = -1;
        // A request nobody answers would leave the loop running.
        QTimer unanswered;
        unanswered.setSingleShot(true);
        // Started only for the session path. If the request never ends the loop, the timer ends it
        // with -1 after ten seconds, which fails the status check instead of hanging.
        connect(&unanswered, &QTimer::timeout, [] { QApplication::exit(-1); });
        // Runs once QApplication::exec below has started, so the end happens from inside the
        // running loop.
        QTimer::singleShot(0, [&status, &unanswered, bySession] {
            if (!bySession) {
                // Kept so that it can be compared with the loop's own exit status.
                status = static_cast<Application *>(qApp)->endOnRequest();
                return;
            }
            unanswered.start(10000);
            // The session manager is looked up as a child of the application. If there is none,
            // nothing is emitted and the timer ends the loop.
            if (auto *session = qApp->findChild<QSessionManager *>())
                emit qApp->commitDataRequest(*session);
        });
        // Blocks until the end quits the loop. The status must be 1 when a change is still lost
        // and 0 otherwise.
        const int loopStatus = QApplication::exec();
        std::fflush(stderr);
        ::dup2(savedErr, 2);
        ::close(savedErr);
        // Committed only after the program has ended, so the lock held through the final attempt.
        if (stillLocked)
            fx.exec(QStringLiteral("COMMIT"));

        QCOMPARE(loopStatus, stillLocked ? 1 : 0);
        if (!bySession)
            QCOMPARE(status, loopStatus);
        errors.seek(0);
        const QString told = QString::fromLocal8Bit(errors.readAll());
        // ABC/R1 means the pending XYZ change was lost, and XYZ/R1 means it landed.
        QCOMPARE(fx.scalar(QStringLiteral("SELECT Fornecedor || '/' || Referencia FROM calc")).toString(),
                 stillLocked ? QStringLiteral("ABC/R1") : QStringLiteral("XYZ/R1"));
        if (stillLocked) {
            // Standard error must name the lost change with its supplier and reference, and say it
            // was locked.
            QVERIFY2(told.contains(QStringLiteral("alteração do registro 3 (XYZ / R1)")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("bloqueado")), qPrintable(told));
        } else {
            // When nothing is lost, nothing may be written to standard error.
            QVERIFY2(told.isEmpty(), qPrintable(told));
        }
    }

    // A box with a short text is still wide enough for its whole caption.
    void messageBoxLeavesRoomForItsCaption()
    {
        int width = 0;
        // Queued before showError, which blocks in the box's own loop. The timer then reads the
        // box's width and closes the box with Return.
        QTimer::singleShot(0, [&width] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            width = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        MessageBox::showError(nullptr, QStringLiteral("Data Inválida."));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The box must be at least 100 pixels wider than the caption "Programa de Custos" drawn in
        // the bold application font.
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(QStringLiteral("Programa de Custos")) + 100,
                 qPrintable(QString::number(width)));
    }

    // What users typed reaches boxes (a supplier in a failed save): it is
    // shown as typed, never read as markup.
    void messageBoxShowsTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        // A tag and HTML entities: read as rich text they would turn into bold text or into '<',
        // '&' and '>'. The label must show them literally.
        QTest::newRow("a tag") << QStringLiteral("A alteração de <b>Joias</b> / R1 não foi gravada.");
        QTest::newRow("an entity") << QStringLiteral("&lt;Ouro &amp; Prata&gt;: não gravada.");
    }

    void messageBoxShowsTextAsTyped()
    {
        QFETCH(QString, text);
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // qt_msgbox_label is the object name of the label inside QMessageBox that holds its
            // text.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text();
            format = label->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        MessageBox::showWarning(nullptr, text);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    // The About text names the licence; each of its six lines shows whole.
    void aboutNamesTheLicence()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *about = window.findChild<QLabel *>(QStringLiteral("Label2"));
        // The label's text is split at newlines. Each line must fit the label's width, and all the
        // lines together must fit its height, by the label font's metrics.
        const QStringList lines = about->text().split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Licença GPL-3.0-or-later")));
        const QFontMetrics metrics(about->font());
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= about->width(), qPrintable(line));
        QVERIFY(metrics.lineSpacing() * lines.size() <= about->height());
    }

    void imagesOpenTheirAddresses()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Routes https addresses to openUrl on this object so the clicks are recorded. The handler
        // is removed right after the clicks.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        opened.clear();
        for (const char *name : {"Image1", "Image2", "Image3"})
            QTest::mouseClick(window.findChild<QWidget *>(QLatin1String(name)), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Three images are clicked, but only two addresses, in this order, are expected, so one
        // image opens nothing.
        QCOMPARE(opened, QStringList({QStringLiteral("https://www.qt.io"), QStringLiteral("https://www.sqlite.org")}));
    }

    // Each click opens a fresh cost window that loads what the last one saved.
    void costWindowOpensFreshEachTime()
    {
        CalcWindowFixture fx;
        TfrmPrincipal window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("btnCalculo"));

        // A QPointer turns null when the window is deleted. QTRY_VERIFY on it therefore proves the
        // cost window is destroyed, not just hidden.
        QPointer<QWidget> first;
        whenModal([&first](QWidget *modal) {
            first = modal;
            // The cost window opens with the supplier editor focused; the step types into it,
            // saves with Ctrl+S and closes with Escape.
            QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
            typeText(QStringLiteral("Loja A"));
            typeKey(Qt::Key_S, Qt::ControlModifier);
            typeKey(Qt::Key_Escape);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        // The saved supplier is read straight from the database.
        QCOMPARE(fx.scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("Loja A"));

        QString shown;
        QPointer<QWidget> second;
        // The second window must be a new one that shows the "Loja A" saved by the first.
        whenModal([&shown, &second](QWidget *modal) {
            second = modal;
            shown = modal->findChild<QLineEdit *>(QStringLiteral("edtFornecedor"))->text();
            typeKey(Qt::Key_Escape);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Filled in while the modal was open; compared once the click has returned.
        QCOMPARE(shown, QStringLiteral("Loja A"));
        QTRY_VERIFY(second.isNull());
        // Neither window may have raised any box.
        QVERIFY(fx.messages.isEmpty());
    }

    // "Cópias de segurança" sits beside "Cálculo de Custos" with its look,
    // opens the backups dialog, and is disabled while the cost window is open.
    void copiesButton()
    {
        CalcWindowFixture fx;
        fx.seed();
        TfrmPrincipal window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *calculo = window.findChild<QPushButton *>(QStringLiteral("btnCalculo"));
        auto *copias = window.findChild<QPushButton *>(QStringLiteral("btnCopias"));
        QVERIFY(copias);
        QCOMPARE(copias->text(), QStringLiteral("Cópias de segurança"));
        // Under btnCalculo, which spans y 89 to 164 (89 plus 75), with a 16-pixel gap.
        QCOMPARE(copias->pos(), QPoint(53, 180));
        QCOMPARE(copias->height(), calculo->height());
        QVERIFY(copias->width() >= calculo->width());
        QVERIFY(copias->width() >= copias->sizeHint().width()); // the whole caption shows
        QCOMPARE(copias->font(), calculo->font());
        QCOMPARE(copias->iconSize(), calculo->iconSize());
        QVERIFY(!copias->icon().isNull());
        QVERIFY(copias->isEnabled());
        const QRect at = copias->geometry();
        window.resize(1200, 900);
        // Anchored to the top left like btnCalculo, so growing the window must not move it.
        QCOMPARE(copias->geometry(), at);

        // Starts as true, so a step that never runs also fails the check.
        bool enabledMeanwhile = true;
        QPointer<QWidget> cost;
        whenModal([&](QWidget *modal) {
            cost = modal;
            // Read while the cost window is still open.
            enabledMeanwhile = copias->isEnabled();
            typeKey(Qt::Key_Escape);
        });
        QTest::mouseClick(calculo, Qt::LeftButton);
        QTRY_VERIFY(cost.isNull());
        QVERIFY(!enabledMeanwhile);
        QVERIFY(copias->isEnabled());

        QString opened;
        whenModal([&opened](QWidget *modal) {
            // Records the object name and the title together, so that one comparison checks both.
            opened = modal->objectName() + QLatin1Char('|') + modal->windowTitle();
            QVERIFY(modal->findChild<QPushButton *>(QStringLiteral("btnRestaurar")));
            // Closed through its own btnFechar button.
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnFechar")), Qt::LeftButton);
        });
        QTest::mouseClick(copias, Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("frmCopias|Cópias de segurança"));
        QVERIFY(fx.messages.isEmpty());
    }
};

// Builds the program's Application itself before qExec, so that every test runs under that object
// and its failure handler.
int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestFrmPrincipal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ufrmPrincipal.moc"
