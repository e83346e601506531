// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's "Localizar": what it finds, in which order, against the
// pages produced one by one; its status line and its progress dialog.
#include "ListingFixture.h"
#include "PreviewFixture.h"

#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/PrintPreview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <functional>
#include <utility>

namespace {

// Calls `answer` with a progress dialog as it is shown.
class OnShow final : public QObject {
public:
    // Installed on the whole application, so it sees the Show event of a progress dialog created
    // anywhere inside the preview. The destructor removes it, so later tests are not affected.
    explicit OnShow(std::function<void(QProgressDialog *)> answer)
        : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~OnShow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
                m_answer(dialog);
        }
        // Returning false lets every event go on as usual; the filter only watches.
        return false;
    }

private:
    std::function<void(QProgressDialog *)> m_answer;
};

// The search as it was first written: every page produced, its items looked
// at in order from just after the last hit, once round the pages and back.
std::pair<int, int> findByProducingPages(PageProducer &producer, const QString &text, int startPage, int startItem)
{
    const int pages = producer.pageCount();
    // Makes pages + 1 visits, so the start page is visited twice. Starting on page 4 of 5 visits
    // 4, 5, 1, 2, 3 and then 4 again.
    for (int k = 0; k <= pages; ++k) {
        const int number = (startPage - 1 + k) % pages + 1;
        const PageModel page = producer.producePage(number);
        // On the first visit the search begins just after startItem. A startItem of -1 means item
        // 0.
        const qsizetype from = k == 0 ? startItem + 1 : 0;
        // On the last visit it stops at startItem inclusive, so a lone hit is found again, as the
        // preview does with a single occurrence.
        const qsizetype to = k == pages ? startItem + 1 : page.items.size();
        for (qsizetype i = from; i < to && i < page.items.size(); ++i) {
            if (page.items.at(i).text.contains(text, Qt::CaseInsensitive))
                return {number, int(i)};
        }
    }
    // Page 0 and item -1 stand for nothing found.
    return {0, -1};
}

} // namespace

class TestPreviewSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void searchFindsSupplierOnPage3();
    void searchFindsWhatProducingEveryPageFinds_data();
    void searchFindsWhatProducingEveryPageFinds();
    void longSearchShowsProgress_data();
    void longSearchShowsProgress();
    void findTextStartsFreshEachTime();
    void statusLineShowsTheSearchAsTyped_data();
    void statusLineShowsTheSearchAsTyped();
};

void TestPreviewSearch::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestPreviewSearch::searchFindsSupplierOnPage3()
{
    // Record 80 is the 12th row of page 3.
    PreviewFixture p(150, makePpReport1(),
                     QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia = 'REF-0080'"));
    QVERIFY(p.show());

    auto *find = p.child<QLineEdit>("edtFindText");
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("zeta"));
    QTest::mouseClick(p.child<QToolButton>("btnFind"), Qt::LeftButton);
    QCOMPARE(p.preview->currentPage(), 3);
    QCOMPARE(p.preview->foundPage(), 3);
    auto *view = p.child<PreviewPageView>("pgvPage");
    // The view highlights exactly the item the preview reports as found.
    QCOMPARE(view->highlight(), p.preview->foundItem());
    const PlacedItem &hit = view->page()->items.at(p.preview->foundItem());
    QCOMPARE(hit.text, QStringLiteral("Ourivesaria Zeta"));
    QCOMPARE(hit.field, QStringLiteral("Fornecedor"));

    // The only occurrence: the next search comes round to it again.
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(p.preview->foundPage(), 3);
    QCOMPARE(view->page()->items.at(p.preview->foundItem()).text, QStringLiteral("Ourivesaria Zeta"));

    // A text on no page: the page stays, the user is told.
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("Nada disso"));
    QTest::mouseClick(p.child<QToolButton>("btnFind"), Qt::LeftButton);
    QCOMPARE(p.preview->currentPage(), 3);
    QCOMPARE(p.preview->foundPage(), 0);
    QCOMPARE(view->highlight(), -1);
    QVERIFY(p.child<QLabel>("lblStatus")->text().contains(QStringLiteral("não encontrado")));
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPreviewSearch::searchFindsWhatProducingEveryPageFinds_data()
{
    QTest::addColumn<bool>("salePrices");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("standOn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("pages"); // page of each hit in turn, 0 for none

    const QString zeta = QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia IN (%1)");
    // 34 rows a page in the full cost listing, 51 in the sale price listing.
    QTest::newRow("hit on page 1") << false << QString() << 1 << QStringLiteral("REF-0003") << QList<int>{1, 1};
    QTest::newRow("late page, other case") << false << zeta.arg(QStringLiteral("'REF-0170'")) << 1
                                           << QStringLiteral("ZETA") << QList<int>{5, 5};
    QTest::newRow("behind the page shown") << false << zeta.arg(QStringLiteral("'REF-0040'")) << 4
                                           << QStringLiteral("zeta") << QList<int>{2, 2};
    // At 34 rows a page, REF-0002 and REF-0003 are on page 1, REF-0080 on page 3 and REF-0169 on
    // page 5, and the search then wraps to page 1.
    QTest::newRow("next hit across pages")
        << false << zeta.arg(QStringLiteral("'REF-0002', 'REF-0003', 'REF-0080', 'REF-0169'")) << 1
        << QStringLiteral("Zeta") << QList<int>{1, 1, 3, 5, 1};
    // 2 × 34 = 68, so REF-0068 ends page 2 and REF-0069 starts page 3.
    QTest::newRow("last row of a page") << false << zeta.arg(QStringLiteral("'REF-0068'")) << 1
                                        << QStringLiteral("zeta") << QList<int>{2};
    QTest::newRow("first row of a page") << false << zeta.arg(QStringLiteral("'REF-0069'")) << 1
                                         << QStringLiteral("zeta") << QList<int>{3};
    QTest::newRow("header text, every page") << false << QString() << 1 << QStringLiteral("ouro")
                                             << QList<int>{1, 1, 1, 2, 2, 2, 3};
    QTest::newRow("header and rows") << false << QString() << 5 << QStringLiteral("fornecedor")
                                     << QList<int>{5, 5, 5};
    QTest::newRow("a figure") << false << QString() << 2 << QStringLiteral("r$ 850,") << QList<int>{3};
    QTest::newRow("a date") << false << QString() << 1 << QStringLiteral("02/08/2013") << QList<int>{5, 5};
    QTest::newRow("no hit") << false << QString() << 3 << QStringLiteral("Nada disso") << QList<int>{0, 0};
    // Runs of digits longer than an amount writes together: amounts are not
    // written to look, texts and dates still are.
    QTest::newRow("digits, no hit") << false << QString() << 2 << QStringLiteral("9999999") << QList<int>{0};
    QTest::newRow("digits in a reference") << false << QString() << 1 << QStringLiteral("0003") << QList<int>{1, 1};
    QTest::newRow("digits in a date") << false << QString() << 1 << QStringLiteral("2013") << QList<int>{1};
    // At 51 rows, REF-0051 ends page 1, REF-0052 starts page 2 and REF-0160 lies on page 4, before
    // the wrap back to page 1.
    QTest::newRow("sale prices, 51 rows") << true << zeta.arg(QStringLiteral("'REF-0051', 'REF-0052', 'REF-0160'"))
                                          << 1 << QStringLiteral("zeta") << QList<int>{1, 2, 4, 1};
    QTest::newRow("sale prices, no hit") << true << QString() << 2 << QStringLiteral("xyz") << QList<int>{0};
}

// For each expected hit, findNext is compared with the reference search over freshly produced
// pages, and the next search continues from the hit just found.
void TestPreviewSearch::searchFindsWhatProducingEveryPageFinds()
{
    QFETCH(bool, salePrices);
    QFETCH(QString, sql);
    QFETCH(int, standOn);
    QFETCH(QString, text);
    QFETCH(QList<int>, pages);
    PreviewFixture p(170, salePrices ? makePpReport3() : makePpReport1(), sql);
    // A separate producer, so its productions do not count in the preview producer's
    // productionCount.
    PageProducer reference(p.producer->definition(), p.f.pipeline);
    reference.start();
    // The records are moved to 6 first; every search must leave them there.
    p.f.records.moveTo(6);
    p.preview->goToPage(standOn);
    p.child<QLineEdit>("edtFindText")->setText(text);

    int startPage = standOn;
    // -1, so the first search starts at item 0 of the page shown.
    int startItem = -1;
    for (int hit : pages) {
        const int produced = p.producer->productionCount();
        const std::pair<int, int> expected = findByProducingPages(reference, text, startPage, startItem);
        QCOMPARE(p.preview->findNext(), expected.first != 0);
        QCOMPARE(p.preview->foundPage(), expected.first);
        QCOMPARE(p.preview->foundItem(), expected.second);
        QCOMPARE(p.preview->foundPage(), hit);
        // At most the page with the hit is produced, besides the one shown.
        QVERIFY(p.producer->productionCount() - produced <= 2);
        if (hit) {
            QCOMPARE(p.preview->currentPage(), hit);
            const PlacedItem &item = p.child<PreviewPageView>("pgvPage")->page()->items.at(p.preview->foundItem());
            QVERIFY(item.text.contains(text, Qt::CaseInsensitive));
            // Only a hit moves the start. After a miss, the next search starts from the same place
            // and misses again.
            startPage = expected.first;
            startItem = expected.second;
        } else {
            QCOMPARE(p.preview->currentPage(), standOn);
        }
        QCOMPARE(p.f.records.recNo(), 6);
    }
}

void TestPreviewSearch::longSearchShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("page");
    QTest::newRow("goes on to the hit") << false << 5;
    QTest::newRow("stopped by the user") << true << 0;
}

void TestPreviewSearch::longSearchShowsProgress()
{
    QFETCH(bool, cancel);
    QFETCH(int, page);
    PreviewFixture p(170, makePpReport1(),
                     QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia = 'REF-0150'"));
    QVERIFY(p.show());
    p.f.records.moveTo(6);
    p.child<QLineEdit>("edtFindText")->setText(QStringLiteral("zeta"));
    // Answered the moment it shows, however fast the search runs: a timer
    // could come too late on a fast machine, after the hit was found.
    bool shown = false;
    OnShow answer([&](QProgressDialog *dialog) {
        shown = dialog->objectName() == QLatin1String("dlgFindProgress")
            && dialog->labelText().contains(QStringLiteral("zeta"));
        if (cancel)
            dialog->cancel();
    });
    // Each step lets events through, so the dialog can be answered.
    p.preview->setSearchSteps(1, 0);
    // Without cancelling, REF-0150, on page 5 at 34 rows a page, is found. Cancelling makes
    // findNext return false, and page 1 stays shown.
    QCOMPARE(p.preview->findNext(), page != 0);
    QCOMPARE(p.preview->foundPage(), page);
    QCOMPARE(p.preview->currentPage(), page ? page : 1);
    QCOMPARE(p.f.records.recNo(), 6);
    if (cancel) {
        QVERIFY(shown);
        QCOMPARE(p.child<QLabel>("lblStatus")->text(), QStringLiteral("Busca interrompida."));
    }
    // QTRY_VERIFY waits in case the dialog goes away only once pending events are processed.
    QTRY_VERIFY(!p.preview->findChild<QProgressDialog *>(QStringLiteral("dlgFindProgress")));
}

// Two previews made one after the other each start with "<FindText>" in the box, so text typed in
// one does not carry over. The search works in each.
void TestPreviewSearch::findTextStartsFreshEachTime()
{
    ListingFixture f;
    f.generate(5);
    f.open();
    const ReportDefinition def = makePpReport3();
    for (int round = 0; round < 2; ++round) {
        PageProducer producer(def, f.pipeline);
        PrintPreview preview(producer);
        auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edtFindText"));
        QCOMPARE(find->text(), QStringLiteral("<FindText>"));
        find->setText(QStringLiteral("REF-0003"));
        QVERIFY(preview.findNext());
    }
}

// The status line is rich text (for its "Abrir pasta" link), but what the
// user typed is shown as typed, the box's own starting text included.
void TestPreviewSearch::statusLineShowsTheSearchAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("starting text") << QStringLiteral("<FindText>");
    QTest::newRow("a tag") << QStringLiteral("<b>ouro</b>");
    QTest::newRow("an entity") << QStringLiteral("&lt;x&gt; &amp; y");
    QTest::newRow("a link") << QStringLiteral("<a href=\"pasta\">Abrir pasta</a>");
}

void TestPreviewSearch::statusLineShowsTheSearchAsTyped()
{
    QFETCH(QString, typed);
    PreviewFixture p(5);
    QVERIFY(p.show());
    auto *find = p.child<QLineEdit>("edtFindText");
    find->setFocus();
    find->selectAll();
    // Typed over the selected starting text, then Return starts the search. None of these texts is
    // in the five-record listing.
    QTest::keyClicks(find, typed);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(p.preview->foundPage(), 0);

    auto *status = p.child<QLabel>("lblStatus");
    QCOMPARE(status->textFormat(), Qt::RichText);
    QTextDocument shown;
    shown.setHtml(status->text());
    // Turning the label's HTML back into plain text must give exactly what was typed, so markup in
    // it has been escaped: "&lt;x&gt;" shows as typed, not as "<x>".
    QCOMPARE(shown.toPlainText(), QStringLiteral("Texto não encontrado: \"%1\".").arg(typed));
}

QTEST_MAIN(TestPreviewSearch)
#include "tst_previewsearch.moc"
