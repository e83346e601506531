// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the smaller things under Xvfb with a window manager:
// details_look <folder>. The title bars of the dialogs, "Cotações do dia"
// with its reasons beside the editors, the preview's status line after a
// search for its own starting text, the cost window's pending line reached
// with Tab, the About text, and a price list page at the largest quotes.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/QuotesDialog.h"
#include "reports/TodaysPrices.h"
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/StoreStartup.h"
#include "ui/PendingChangesDialog.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmConsultaCalc.h"
#include "ui/ufrmCopias.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <sqlite3.h>

namespace {

// Output folder shared by shoot and main. It is set in main before the first picture.
QString out;

// The window with its frame, as the window manager draws it.
void shoot(QWidget &w, const QString &name, int pad = 8)
{
    // Waits 400 ms so the window manager has drawn the frame.
    QTest::qWait(400);
    // The frame geometry includes the title bar, and pad widens it on every side. For example, a
    // 300×200 frame at (100,100) with pad 8 is grabbed as 316×216 at (92,92).
    const QRect frame = w.frameGeometry().adjusted(-pad, -pad, pad, pad);
    QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(out + QLatin1Char('/') + name);
}

// Shows the window before moving it, warns instead of failing when it is never exposed, and then
// waits 300 ms more.
void showAt(QWidget &w, QPoint at)
{
    w.show();
    w.move(at);
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("not exposed");
    QTest::qWait(300);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Application app(argc, argv);
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // Every message box is answered at once with its escape button when it has one (escapeButton
    // >= 0), and with button 0 otherwise, so no box waits for a person.
    MessageBox::setHook([](const MessageRequest &r) { return r.escapeButton >= 0 ? r.escapeButton : 0; });
    QDir().mkpath(dataFolder());
    // The seed database must exist in the data folder before the main window and the cost window
    // open over it.
    CalcSchema::createSeedDatabase((dataFolder() + QStringLiteral("/calc.db")).toUtf8().constData());

    TfrmPrincipal main;
    main.resize(718, 552);
    showAt(main, QPoint(20, 20));
    shoot(main, QStringLiteral("main-window.png"));

    {
        // The dialog opens already filled with the current date and three quotes, giving the
        // accepted state for the first picture.
        QuotesDialog d(TodayQuotes{QDate::currentDate(), 687.45, 8.93, 1543.21}, &main);
        showAt(d, QPoint(100, 100));
        shoot(d, QStringLiteral("quotes-ok.png"));
        // Each editor gets a different kind of entry: letters, nothing at all, and a number with a
        // very large exponent.
        const struct {
            const char *name, *text;
        } typed[] = {{"edtCotacaoOuro", "abc"}, {"edtCotacaoPrata", ""}, {"edtCotacaoRodio", "1e308"}};
        for (const auto &t : typed) {
            auto *e = d.findChild<QLineEdit *>(QLatin1String(t.name));
            // Select all, then Backspace, clears the editor before typing, so the empty entry
            // really leaves the prata editor empty.
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, QLatin1String(t.text));
        }
        // Focus returns to the gold editor before the picture is taken.
        auto *neg = d.findChild<QLineEdit *>(QStringLiteral("edtCotacaoOuro"));
        neg->setFocus();
        shoot(d, QStringLiteral("quotes-refused.png"));
        // With all the text selected, typing "-5" replaces it instead of appending.
        neg->selectAll();
        QTest::keyClicks(neg, QStringLiteral("-5"));
        shoot(d, QStringLiteral("quotes-negative.png"));
    }

    TfrmCalc calc(&main);
    showAt(calc, QPoint(40, 40));
    RecordSet *rs = calc.dataSet();
    rs->insert();
    rs->setString(Field::Fornecedor, QStringLiteral("Ourivesaria São João"));
    rs->setString(Field::Referencia, QStringLiteral("AN-1207"));
    rs->setFloat(Field::CotacaoOuro, 687.45);
    rs->setFloat(Field::CotacaoPrata, 8.93);
    rs->setFloat(Field::CotacaoRodio, 1543.21);
    rs->setFloat(Field::PesoPeca, 2);
    rs->setFloat(Field::MargemLucro, 2);
    rs->post();
    {
        // A second connection takes the write lock with BEGIN IMMEDIATE, so the edit below is
        // posted while the file is locked. The lock is released only after post returns.
        sqlite3 *other = nullptr;
        sqlite3_open((dataFolder() + QStringLiteral("/calc.db")).toUtf8().constData(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        rs->edit();
        rs->setString(Field::Referencia, QStringLiteral("AN-1208"));
        rs->post();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // Focus is set with TabFocusReason, as if reached by Tab. One Tab from the margin editor then
    // moves to the pending line's first link, and a second Tab moves to the next.
    calc.findChild<QLineEdit *>(QStringLiteral("edtMargemLucro"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shoot(calc, QStringLiteral("pending-first-link.png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shoot(calc, QStringLiteral("pending-second-link.png"));
    {
        QWidget *line = calc.findChild<QWidget *>(QStringLiteral("lblPendentes"));
        // Emitting linkHovered with "retry" acts as if the pointer were over that link. The
        // tooltip is then shown by hand 20,30 px inside the line.
        emit static_cast<QLabel *>(line)->linkHovered(QStringLiteral("retry"));
        QToolTip::showText(line->mapToGlobal(QPoint(20, 30)), line->toolTip(), line);
        shoot(calc, QStringLiteral("pending-tooltip.png"));
        QToolTip::hideText();
    }
    {
        // The dialog, the consultation and the copies dialog each live in their own scope, so each
        // is destroyed before the next opens at the same place.
        PendingChangesDialog d(rs, &calc);
        showAt(d, QPoint(100, 100));
        shoot(d, QStringLiteral("caption-pending.png"));
    }
    {
        TfrmConsultaCalc d(calc.dataSource(), &calc);
        showAt(d, QPoint(100, 100));
        shoot(d, QStringLiteral("caption-consulta.png"));
    }
    {
        TfrmCopias d(dataFolder(), &main);
        showAt(d, QPoint(100, 100));
        shoot(d, QStringLiteral("caption-copias.png"));
    }
    {
        ReportDefinition def = makePpReport3();
        // The definition's own pipeline is cleared, and a pipeline over the cost window's record
        // set feeds the producer instead.
        def.pipeline = nullptr;
        ReportPipeline pipeline(rs);
        PageProducer stored(def, pipeline);
        PrintPreview preview(stored, &calc);
        // Leaves any maximised or other state so the resize to 1000×700 takes effect.
        preview.setWindowState(Qt::WindowNoState);
        preview.resize(1000, 700);
        showAt(preview, QPoint(10, 10));
        auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edtFindText"));
        find->setFocus();
        // Return in the find editor searches for whatever text it starts with, and the status line
        // then reports the result.
        QTest::keyClick(find, Qt::Key_Return);
        shoot(preview, QStringLiteral("preview-status.png"));

        // A page at the largest quotes taken, rendered at 150 dpi.
        for (double q : {999999.99, QuotesDialog::MaximumQuote}) {
            preview.useTodaysQuotes(TodayQuotes{QDate(2026, 12, 28), q, q, q});
            const std::shared_ptr<const PageModel> page = preview.producer().page(1);
            const double ppm = PagePainter::pixelsPerMm(150);
            // A page 210 mm wide and 297 mm tall, in pixels at the chosen resolution, on a white
            // background.
            QImage image(int(210 * ppm), int(297 * ppm), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            PagePainter::paint(painter, *page, QPointF(0, 0), ppm);
            painter.end();
            // Only the top 40 mm of the page is kept.
            image.copy(0, 0, image.width(), int(40 * ppm))
                .save(out + QStringLiteral("/page-top-%1.png").arg(q == QuotesDialog::MaximumQuote ? 1 : 0));
        }
    }
    return 0;
}
