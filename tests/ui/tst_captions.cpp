// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of ours is wide enough for its whole caption in the title
// bar, even when its contents would make it narrower ("Cotaç… do dia"), and
// cannot be made narrower than that.
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/QuotesDialog.h"
#include "store/StoreStartup.h"
#include "tests/reports/ListingFixture.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/PendingChangesDialog.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmConsultaCalc.h"
#include "ui/ufrmCopias.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The caption in bold, the way title bars draw it, with at least the room
// a close button and the window's icon take.
int captionWidth(const QWidget &window)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The fixed 100 is added after the text is measured, so a title 150 pixels wide in bold asks
    // for a window of at least 250 pixels.
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 100;
}

} // namespace

// Every row shares one seeded cost window, a three-record listing and a page producer, built once
// in initTestCase and dropped in cleanupTestCase; each row then builds its own fresh dialog
// through make.
class TestCaptions : public QObject {
    Q_OBJECT

private:
    // Owns the seeded store that the cost window below reads, so it has to outlive calc.
    std::unique_ptr<CalcWindowFixture> fx;
    // Its data source and record set are handed to the search and pending-changes dialogs that
    // make builds.
    std::unique_ptr<TfrmCalc> calc;
    std::unique_ptr<ListingFixture> listing;
    // Built over listing's pipeline and passed by reference to each PrintPreview, so it must
    // outlive every preview made from it.
    std::unique_ptr<PageProducer> producer;

    // Maps a data row's class name to a new window; an unknown name gives nullptr, which
    // wholeCaption's QVERIFY turns into a failure rather than a crash.
    std::unique_ptr<QWidget> make(const QString &which)
    {
        if (which == QLatin1String("TfrmCalc"))
            return std::make_unique<TfrmCalc>();
        if (which == QLatin1String("TfrmConsultaCalc"))
            return std::make_unique<TfrmConsultaCalc>(calc->dataSource());
        if (which == QLatin1String("TfrmCopias"))
            return std::make_unique<TfrmCopias>(dataFolder());
        if (which == QLatin1String("PendingChangesDialog"))
            return std::make_unique<PendingChangesDialog>(calc->dataSet());
        if (which == QLatin1String("QuotesDialog"))
            return std::make_unique<QuotesDialog>(TodayQuotes{QDate(2026, 12, 12), 687.45, 8.93, 1543.21});
        if (which == QLatin1String("PrintPreview")) {
            auto preview = std::make_unique<PrintPreview>(*producer);
            // Set to no window state so that the width checks and the resize in wholeCaption act
            // on a normal window.
            preview->setWindowState(Qt::WindowNoState);
            return preview;
        }
        return nullptr;
    }

private slots:
    // Order matters: the store is seeded before the window opens over it, and the listing is
    // generated and opened before the producer takes its pipeline.
    void initTestCase()
    {
        fx = std::make_unique<CalcWindowFixture>();
        fx->seed();
        calc = fx->openWindow();
        listing = std::make_unique<ListingFixture>();
        listing->generate(3);
        listing->open();
        producer = std::make_unique<PageProducer>(makePpReport3(), listing->pipeline);
    }

    // Released in reverse order of dependency: producer before the listing whose pipeline it uses,
    // and the window before the fixture that owns its store.
    void cleanupTestCase()
    {
        producer.reset();
        listing.reset();
        calc.reset();
        fx.reset();
    }

    void wholeCaption_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::newRow("cost window") << "TfrmCalc"
                                     << "Programa de Custos";
        QTest::newRow("search") << "TfrmConsultaCalc"
                                << "Consulta";
        QTest::newRow("copies") << "TfrmCopias"
                                << "Cópias de segurança";
        QTest::newRow("pending changes") << "PendingChangesDialog"
                                         << "Alterações não gravadas";
        QTest::newRow("today's quotes") << "QuotesDialog"
                                        << "Cotações do dia";
        QTest::newRow("preview") << "PrintPreview"
                                 << "Visualizar impressão";
    }

    void wholeCaption()
    {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        const std::unique_ptr<QWidget> window = make(which);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), caption);
        window->show();
        // Waiting for exposure lets the shown window take its final size before its width is read.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const int needed = captionWidth(*window);
        QVERIFY2(window->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(window->width()).arg(needed)));
        // Made as narrow as it goes, as a user dragging its edge would.
        window->resize(40, window->height());
        QVERIFY2(window->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(window->width()).arg(needed)));
    }

    // The progress of saving a PDF: its own text is short.
    void progressOfSavingKeepsItsCaption()
    {
        ListingFixture many;
        // 600 records make saving last long enough for the progress dialog to appear.
        many.generate(600);
        many.open();
        PageProducer pages(makePpReport1(), many.pipeline);
        PrintPreview preview(pages);
        QTemporaryDir out;
        int width = 0;
        int needed = 0;
        // Polls every millisecond, rescheduling itself until the progress dialog is visible; the
        // timers can only fire while savePdf lets events run, because the test calls it
        // synchronously.
        std::function<void()> look = [&] {
            auto *progress = preview.findChild<QProgressDialog *>(QStringLiteral("dlgProgress"));
            if (!progress || !progress->isVisible()) {
                QTimer::singleShot(1, look);
                return;
            }
            needed = captionWidth(*progress);
            width = progress->width();
        };
        QTimer::singleShot(0, look);
        QVERIFY(preview.savePdf(out.filePath(QStringLiteral("a.pdf"))));
        // Both stay 0 if look never saw the dialog, so this proves it was found with a non-empty
        // caption.
        QVERIFY(needed > 100);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
