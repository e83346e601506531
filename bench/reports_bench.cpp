// SPDX-License-Identifier: GPL-3.0-or-later
// The listings over 100,000 records: the preview's first page, every page
// for printing, what looking through all pages costs in memory, and the
// preview's search.
#include "bench/BenchData.h"
#include "reports/ListingExport.h"
#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/PrintPreview.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportPipeline.h"
#include "reports/TodaysPrices.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

constexpr int Records = 100000;

// One loaded record set for every benchmark, as the cost window holds it.
struct Data : BenchData::LoadedStore {
    RecordSet &records = rs;
    ReportPipeline pipeline{&rs};

    Data()
        : LoadedStore(Records) {}
};

Data &data()
{
    static Data d;
    return d;
}

// A paint device that draws nothing: what remains is our production and
// painting, up to what a print engine would be handed.
class NullEngine final : public QPaintEngine {
public:
    NullEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }
};

class NullDevice final : public QPaintDevice {
public:
    explicit NullDevice(int dpi)
        : m_dpi(dpi) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return int(297 / 25.4 * m_dpi);
        case PdmHeight: return int(210 / 25.4 * m_dpi);
        case PdmWidthMM: return 297;
        case PdmHeightMM: return 210;
        case PdmNumColors: return 1 << 24;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int m_dpi;
    mutable NullEngine m_engine;
};

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

// From the command to the first page on screen: page 1 produced, the
// preview built (its outline lists every page) and its page painted.
void BM_PreviewFirstPage(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    QImage screen(1200, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        PrintPreview preview(producer);
        auto *view = preview.findChild<PreviewPageView *>(QStringLiteral("pgvPage"));
        view->render(&screen);
        benchmark::DoNotOptimize(screen.bits());
        state.counters["pages"] = producer.pageCount();
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond);

// The first page alone: production and one paint at 96 dpi.
void BM_FirstPage(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = state.range(0) == 1 ? makePpReport1() : makePpReport3();
    QImage image(1123, 1123, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        QPainter p(&image);
        PagePainter::paint(p, *producer.page(1), QPointF(0, 0), PagePainter::pixelsPerMm(96));
    }
}
BENCHMARK(BM_FirstPage)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The sale price listing's first page priced at today's quotes: the same
// production, each row's record repriced on the way.
void BM_FirstPageTodaysQuotes(benchmark::State &state)
{
    Data &d = data();
    const TodayQuotes quotes{QDate(2026, 12, 12), 687.45, 8.93, 1543.21};
    const ReportDefinition def = TodaysPrices::withQuotesLine(makePpReport3(), TodaysPrices::quotesLine(quotes));
    QImage image(1123, 1123, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.setRecordAdjustment([&quotes](CostRecord &r) { TodaysPrices::reprice(r, quotes); });
        producer.start();
        QPainter p(&image);
        PagePainter::paint(p, *producer.page(1), QPointF(0, 0), PagePainter::pixelsPerMm(96));
    }
}
BENCHMARK(BM_FirstPageTodaysQuotes)->Unit(benchmark::kMillisecond);

// "Salvar como PDF…" of the full cost listing: every page through our own
// PDF writer into a file, as the preview does it.
void BM_SavePdf(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.pdf"));
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        QString error;
        const auto result = ListingExport::savePdf(producer, path, {}, &error);
        if (result != ListingExport::Result::Saved)
            state.SkipWithError(qPrintable(error));
        state.counters["pages"] = producer.pageCount();
        state.counters["pdf_kb"] = double(QFileInfo(path).size() / 1024);
    }
}
BENCHMARK(BM_SavePdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// "Salvar como planilha…" of the full cost listing.
void BM_SaveCsv(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.csv"));
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        QString error;
        if (ListingExport::saveCsv(producer, def, path, &error) != ListingExport::Result::Saved)
            state.SkipWithError(qPrintable(error));
        state.counters["csv_kb"] = double(QFileInfo(path).size() / 1024);
    }
}
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// "Salvar como planilha…" of the full cost listing as an Excel workbook,
// the default: written by libxlsxwriter in a temporary folder, then copied
// in place.
void BM_SaveXlsx(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.xlsx"));
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        QString error;
        if (ListingExport::saveXlsx(producer, def, path, {}, &error) != ListingExport::Result::Saved)
            state.SkipWithError(qPrintable(error));
        state.counters["xlsx_kb"] = double(QFileInfo(path).size() / 1024);
    }
}
BENCHMARK(BM_SaveXlsx)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Every page of the full cost listing produced again and painted, as
// printing does, on a device that draws nothing at 600 dpi.
void BM_AllPages(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    NullDevice null(600);
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        QPainter p(&null);
        for (int n = 1; n <= producer.pageCount(); ++n)
            PagePainter::paint(p, producer.producePage(n), QPointF(0, 0), PagePainter::pixelsPerMm(600));
        state.counters["pages"] = producer.pageCount();
    }
}
BENCHMARK(BM_AllPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same through Qt's PDF print engine at printer resolution, which is
// what a print to a CUPS printer goes through; for information.
void BM_AllPagesPdf(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    QTemporaryDir dir;
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        PrintPreview preview(producer);
        QPrinter printer(QPrinter::HighResolution);
        preview.setUpPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("listing.pdf")));
        const int pages = int(state.range(0)) > 0 ? int(state.range(0)) : producer.pageCount();
        QPainter p(&printer);
        const double ppm = PagePainter::pixelsPerMm(printer.logicalDpiX());
        for (int n = 1; n <= pages; ++n) {
            if (n > 1)
                printer.newPage();
            PagePainter::paint(p, producer.producePage(n), QPointF(0, 0), ppm);
        }
        p.end();
        state.counters["pages"] = pages;
        state.counters["pdf_kb"] = double(QFileInfo(printer.outputFileName()).size() / 1024);
    }
}
BENCHMARK(BM_AllPagesPdf)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Production alone, without painting.
void BM_ProduceAllPages(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        for (int n = 1; n <= producer.pageCount(); ++n)
            benchmark::DoNotOptimize(producer.producePage(n).items.size());
    }
}
BENCHMARK(BM_ProduceAllPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Looking through every page in the preview: the resident size grows by
// the few cached pages only, not by the pages seen.
void BM_ViewAllPagesMemory(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        const long before = residentKb();
        for (int n = 1; n <= 100; ++n)
            producer.page(n);
        const long after100 = residentKb();
        for (int n = 101; n <= producer.pageCount(); ++n)
            producer.page(n);
        const long afterAll = residentKb();
        state.counters["rss_growth_100_pages_kb"] = double(after100 - before);
        state.counters["rss_growth_all_pages_kb"] = double(afterAll - before);
        state.counters["cached_pages"] = producer.cachedCount();
    }
}
BENCHMARK(BM_ViewAllPagesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The preview's "Localizar" from page 1 at 100,000 records: 0 a text on no
// page, 1 the last record's reference (a hit on a late page), 2 digits on no
// page, which every number must be written out to rule out. The preview is
// built outside the timing.
QString findText(Data &d, int which)
{
    if (which == 0)
        return QStringLiteral("Nada disso");
    if (which == 2)
        return QStringLiteral("9999999");
    d.records.last();
    const QString ref = d.records.current().text(Field::Referencia);
    d.records.first();
    return ref;
}

void BM_PreviewFind(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    const QString text = findText(d, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto producer = std::make_unique<PageProducer>(def, d.pipeline);
        producer->start();
        auto preview = std::make_unique<PrintPreview>(*producer);
        preview->findChild<QLineEdit *>(QStringLiteral("edtFindText"))->setText(text);
        state.ResumeTiming();
        const bool found = preview->findNext();
        state.PauseTiming();
        state.counters["page"] = found ? preview->foundPage() : 0;
        state.counters["produced"] = producer->productionCount();
        preview.reset();
        producer.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreviewFind)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same searches the way the preview first did them: every page produced
// and its items looked at, until the hit.
void BM_FindByProducingPages(benchmark::State &state)
{
    Data &d = data();
    const ReportDefinition def = makePpReport1();
    const QString text = findText(d, int(state.range(0)));
    for (auto _ : state) {
        PageProducer producer(def, d.pipeline);
        producer.start();
        int hitPage = 0;
        for (int number = 1; number <= producer.pageCount() && hitPage == 0; ++number) {
            const std::shared_ptr<const PageModel> page = producer.page(number);
            for (const PlacedItem &item : page->items) {
                if (item.text.contains(text, Qt::CaseInsensitive)) {
                    hitPage = number;
                    break;
                }
            }
        }
        state.counters["page"] = hitPage;
    }
}
BENCHMARK(BM_FindByProducingPages)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormatSettings::setGlobal(FormatSettings::brazilian());
    data(); // generated once, outside every timing
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
