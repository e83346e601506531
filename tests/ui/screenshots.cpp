// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the main window and the cost window that the README
// shows: ui_screenshots <output folder>. The records live in a temporary
// data folder, so the user's own database is never touched.
#include "app/Application.h"
#include "app/ufrmPrincipal.h"
#include "costing/Calculation.h"
#include "reports/PrintPreview.h"
#include "reports/QuotesDialog.h"
#include "store/RecordSet.h"
#include "ui/ufrmCalc.h"
#include "widgets/MessageBox.h"

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The cost window is opened and filled here in the same ways a user's clicks and keys would, and
// modal windows are handled by timers that are started before the call that blocks.
int main(int argc, char *argv[])
{
    // Set before Application is constructed, so the database it opens is the one under this
    // temporary folder.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    // The whole screen as well, where there is a real one (Xvfb).
    auto screenShot = [&out](const char *name) {
        // With the offscreen platform there is no real screen to grab, so only the window grabs
        // are saved.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + QLatin1String(name));
    };

    // Without a window manager nothing maximises: give the window a screen's size.
    TfrmPrincipal main;
    main.setGeometry(QRect(0, 0, 1100, 720));
    main.showMaximized();
    QTest::qWait(500);
    main.grab().save(out + QStringLiteral("/main-window.png"));
    screenShot("/screen-main.png");

    {
        // The empty window is destroyed at the end of its scope, before the filled one opens.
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
    // Figures of a shop in 2026: gold near R$ 690 a gram, pieces of 20-30 g.
    const struct {
        const char *supplier;
        const char *reference;
        double gold, weight, piece, margin;
    } pieces[] = {
        {"Ourivesaria São José", "Cordão cadeado CD-3140", 681.9, 28.4, 310, 2.2},
        {"Joalheria Três Marias", "Pulseira elos PU-0877", 684.2, 21.75, 185, 2.4},
        {"Atacado D'Ouro & Cia.", "Bracelete liso BR-5521", 690.15, 30.1, 420, 2.1},
        {"Ourivesaria São José", "Medalha N. Sra. ME-0112", 686.0, 9.6, 95, 2.6},
        {"Gemas do Cerrado Ltda.", "Colar riviera CO-7734", 692.8, 24.3, 2850, 2.0},
        {"Joalheria Aurora Ltda.", "Anel solitário AN-1207", 687.45, 25.5, 250, 2.5},
    };
    for (const auto &p : pieces) {
        rs->insert();
        rs->setString(Field::Fornecedor, QString::fromUtf8(p.supplier));
        rs->setString(Field::Referencia, QString::fromUtf8(p.reference));
        rs->setDate(QDate(2026, 12, 12));
        rs->setFloat(Field::CotacaoOuro, p.gold);
        rs->setFloat(Field::CotacaoPrata, 8.93);
        rs->setFloat(Field::CotacaoRodio, 1543.21);
        rs->setFloat(Field::Milesimo, 750);
        rs->setFloat(Field::MaoObra, 50);
        rs->setFloat(Field::PesoPeca, p.weight);
        rs->setFloat(Field::PrecoPeca, p.piece);
        rs->setFloat(Field::ValorAdicional, 23.13);
        rs->setFloat(Field::MargemLucro, p.margin);
        rs->post();
    }
    // The first editor holds the focus, as after opening; show the record unselected.
    if (auto *supplier = calc.findChild<QLineEdit *>(QStringLiteral("edtFornecedor")))
        supplier->deselect();
    QTest::qWait(200);
    calc.grab().save(out + QStringLiteral("/cost-window.png"));
    screenShot("/screen-cost.png");

    // A save that meets another program's lock: the pending line shows.
    MessageBox::setHook([](const MessageRequest &) { return 0; });
    sqlite3 *other = nullptr;
    // The same database file the cost window uses, found under the temporary data folder.
    sqlite3_open((data.path() + QStringLiteral("/tavrelun/calc.db")).toUtf8().constData(), &other);
    // BEGIN IMMEDIATE holds the write lock, so the post below cannot write through and leaves a
    // pending change.
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    rs->edit();
    rs->setString(Field::Referencia, QStringLiteral("Anel solitário AN-1208"));
    rs->post();
    QTest::qWait(200);
    calc.grab().save(out + QStringLiteral("/cost-window-pending.png"));
    // Rolling back frees the lock. Cancel then drops the edit, and clearing the hook lets later
    // message boxes show again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    rs->cancel();
    MessageBox::setHook({});

    // Both listings in the preview, as "Imprimir" and "Listagem" show them.
    const auto grabPreview = [&out](const QString &file) {
        // Triggering a print action opens a modal preview and does not return until it closes.
        // This timer, started first, fires inside that modal loop, grabs the preview and closes
        // it, so the trigger returns.
        QTimer::singleShot(800, [file] {
            if (QWidget *preview = QApplication::activeModalWidget()) {
                preview->grab().save(file);
                preview->close();
            }
        });
    };
    // Each grabPreview call is paired with the trigger that follows it, and each file is named
    // after the listing that action shows.
    grabPreview(out + QStringLiteral("/preview-full-cost-listing.png"));
    calc.findChild<QAction *>(QStringLiteral("actPrintAll"))->trigger();
    grabPreview(out + QStringLiteral("/preview-sale-price-listing.png"));
    calc.findChild<QAction *>(QStringLiteral("actPrintOne"))->trigger();

    // A price list at today's quotes: records priced a while ago, the sale
    // price listing opened by "Listagem", today's quotes typed into
    // "Cotações do dia…" (Ctrl+D), then saved as PDF and as a spreadsheet.
    const struct {
        const char *supplier, *reference;
        double weight, price, extra, margin;
    } earlier[] = {
        {"Ourivesaria São João", "Anel solitário AN-1207", 25, 120, 15.5, 2.8},
        {"Joalheria Ébano & Filhos", "Corrente grumet CG-0412", 28.4, 95, 0, 3.1},
        {"Ourives Irmãos Conceição", "Pulseira elos PU-2231", 21.75, 210, 35, 2.6},
        {"Atelier Açaí Joias", "Brinco argola BR-0098", 6.3, 48, 12, 3.4},
        {"Fundição Três Corações", "Pingente medalha PI-7710", 9.8, 64.9, 0, 2.9},
        {"Ourivesaria São João", "Aliança anatômica AL-0530", 12.5, 80, 25, 2.75},
        {"Metais Preciosos Goiás", "Colar riviera CO-3301", 29.6, 1480, 150, 2.5},
        {"Joalheria Ébano & Filhos", "Anel formatura AF-1112", 14.2, 135, 40, 3},
        {"Joalheria Três Marias", "0457", 23.5, 110, 20, 2.8},
    };
    // These records go through CalculateCostsAndPrices at the older quotes. The later repricing at
    // today's quotes then changes their prices.
    for (const auto &piece : earlier) {
        rs->insert();
        rs->setString(Field::Fornecedor, QString::fromUtf8(piece.supplier));
        rs->setString(Field::Referencia, QString::fromUtf8(piece.reference));
        rs->setDate(QDate(2026, 11, 3));
        rs->setFloat(Field::CotacaoOuro, 652.1);
        rs->setFloat(Field::CotacaoPrata, 8.41);
        rs->setFloat(Field::CotacaoRodio, 1498.7);
        rs->setFloat(Field::Milesimo, 750);
        rs->setFloat(Field::MaoObra, 50);
        rs->setFloat(Field::PesoPeca, piece.weight);
        rs->setFloat(Field::PrecoPeca, piece.price);
        rs->setFloat(Field::ValorAdicional, piece.extra);
        rs->setFloat(Field::MargemLucro, piece.margin);
        CalculateCostsAndPrices(*rs);
        rs->post();
    }
    // The listing starts from the first record.
    rs->first();

    // Finds the first visible top-level widget that inherits the named class, or null when none is
    // showing.
    const auto topLevel = [](const char *className) -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits(className))
                return w;
        }
        return nullptr;
    };
    // Fires inside the preview's modal loop started by the trigger at the end of main. If no
    // preview shows, nothing is done and the preview stays open.
    QTimer::singleShot(600, [&] {
        QWidget *preview = topLevel("PrintPreview");
        if (!preview)
            return;
        // Started before Ctrl+D, because Ctrl+D opens the quotes dialog and waits for it. This
        // timer types the quotes inside that dialog's loop and closes it with Return.
        QTimer::singleShot(400, [&] {
            QWidget *dialog = topLevel("QuotesDialog");
            if (!dialog)
                return;
            const struct {
                const char *name, *text;
            } quotes[] = {{"edtCotacaoOuro", "687,45"}, {"edtCotacaoPrata", "8,93"}, {"edtCotacaoRodio", "1543,21"}};
            for (const auto &q : quotes) {
                auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(q.name));
                edit->setFocus();
                // Typing over the selection replaces the editor's previous text.
                edit->selectAll();
                QTest::keyClicks(edit, QLatin1String(q.text));
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("edtCotacaoOuro"))->setFocus();
            QTest::qWait(200);
            dialog->grab().save(out + QStringLiteral("/todays-quotes-dialog.png"));
            screenShot("/screen-todays-quotes-dialog.png");
            // Return in the focused editor closes the dialog, and Ctrl+D returns with the new
            // quotes applied.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        });
        QTest::keyClick(preview, Qt::Key_D, Qt::ControlModifier);
        QTest::qWait(400);
        auto *pp = static_cast<PrintPreview *>(preview);
        // The same listing is saved three ways, as PDF, CSV and XLSX, all at today's quotes.
        pp->savePdf(out + QStringLiteral("/listagem-de-precos-cotacoes-do-dia.pdf"));
        pp->saveCsv(out + QStringLiteral("/listagem-de-precos-cotacoes-do-dia.csv"));
        pp->saveXlsx(out + QStringLiteral("/listagem-de-precos-cotacoes-do-dia.xlsx"));
        QTest::qWait(300);
        preview->grab().save(out + QStringLiteral("/price-list-todays-quotes.png"));
        screenShot("/screen-price-list-todays-quotes.png");
        // Accepting closes the preview, which lets the trigger at the end of main return.
        pp->accept();
    });
    calc.findChild<QAction *>(QStringLiteral("actPrintOne"))->trigger();
    // Closes the cost window before main returns.
    calc.done(0);
    return 0;
}
