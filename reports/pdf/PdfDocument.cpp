// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfDocument.h"

#include "ProgramVersion.h"
#include "reports/pdf/PdfFonts.h"
#include "reports/pdf/PdfObjects.h"
#include "reports/pdf/PdfPageContent.h"
#include "reports/pdf/PdfPaintEngine.h"

#include <QDateTime>

#include <climits>
#include <cmath>

namespace {

// PDF measures in points, 72 per inch. With 25.4 mm per inch this converts the paper's millimetres
// to points.
constexpr double PointsPerInch = 72.0;
// Objects numbered before the pages: catalog, page tree, shared resources.
constexpr int Catalog = 1, PageTree = 2, Resources = 3;

} // namespace

PdfDocument::PdfDocument(QIODevice &out, QSizeF paperMm, int dpi, int compression)
    : m_paperPt(paperMm.width() / 25.4 * PointsPerInch, paperMm.height() / 25.4 * PointsPerInch)
    , m_dpi(dpi)
    , m_objects(std::make_unique<PdfObjects>(out, compression))
    , m_fonts(std::make_unique<PdfFonts>(*m_objects))
    , m_content(std::make_unique<PdfPageContent>(*m_fonts, PointsPerInch / dpi, m_paperPt.height()))
    , m_engine(std::make_unique<PdfPaintEngine>(*this))
{
    // Object numbers up to Resources are reserved in advance. Every page can then name the page
    // tree and the shared resources, although finish() writes them last.
    m_objects->reserveFirst(Resources);
    m_objects->write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // The first page is opened here, so painting can begin without calling newPage().
    m_content->begin();
    m_pageOpen = true;
}

PdfDocument::~PdfDocument() = default;

QPaintEngine *PdfDocument::paintEngine() const
{
    return m_engine.get();
}

bool PdfDocument::ok() const
{
    return m_objects->ok();
}

int PdfDocument::metric(PaintDeviceMetric metric) const
{
    // Device pixels are points times dpi/72. At the default 1200 dpi, A4's 595.28 pt width gives
    // 9921 pixels.
    const double scale = PointsPerInch / m_dpi;
    switch (metric) {
    case PdmWidth: return int(std::lround(m_paperPt.width() / scale));
    case PdmHeight: return int(std::lround(m_paperPt.height() / scale));
    case PdmWidthMM: return int(std::lround(m_paperPt.width() / PointsPerInch * 25.4));
    case PdmHeightMM: return int(std::lround(m_paperPt.height() / PointsPerInch * 25.4));
    case PdmNumColors: return INT_MAX;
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

void PdfDocument::endPage()
{
    // Returns at once when no page is open, so finish() can call it safely after the last page has
    // already been ended.
    if (!m_pageOpen)
        return;
    // The content stream is written before the page object, and each gets a fresh number, so the
    // page refers to a stream already on the output.
    const int contents = m_objects->reserve();
    m_objects->stream(contents, m_content->end());
    const int page = m_objects->reserve();
    m_objects->object(page, "<< /Type /Page /Parent " + QByteArray::number(PageTree) + " 0 R /MediaBox [0 0 " + QByteArray::number(m_paperPt.width(), 'f', 2) + ' ' + QByteArray::number(m_paperPt.height(), 'f', 2) + "] /Resources " + QByteArray::number(Resources) + " 0 R /Contents " + QByteArray::number(contents) + " 0 R >>");
    m_pages.push_back(page);
    m_pageOpen = false;
}

void PdfDocument::newPage()
{
    endPage();
    m_content->begin();
    m_pageOpen = true;
}

QByteArray PdfDocument::information() const
{
    // D:YYYYMMDDHHmmSS with the local offset from UTC, as readers expect.
    const QDateTime now = QDateTime::currentDateTime();
    // offsetFromUtc is in seconds; dividing by 60 gives minutes, which are then split into hours
    // and minutes. For example, -10800 s becomes -180 min, written as -03'00'.
    const int offset = now.offsetFromUtc() / 60;
    QByteArray date = "D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    date += offset >= 0 ? '+' : '-';
    date += QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + '\'';
    // Producer names the program and its version. Title is added only when setTitle() supplied a
    // non-empty one.
    QByteArray info = "<< /Producer " + PdfObjects::textString(QStringLiteral("Programa de Custos " PC_VERSION));
    if (!m_title.isEmpty())
        info += " /Title " + PdfObjects::textString(m_title);
    info += " /CreationDate (" + date + ") >>";
    return info;
}

bool PdfDocument::finish()
{
    endPage();
    // When no page was recorded, one empty page is written so the page tree never has zero kids.
    if (m_pages.empty()) {
        m_content->begin();
        m_pageOpen = true;
        endPage();
    }

    // Fonts are written only after every page, once all the text that uses them has been painted.
    // The result is spliced into the shared /Font dictionary.
    const QByteArray fontRefs = m_fonts->write();
    m_objects->object(Resources, "<< /ProcSet [/PDF /Text] /Font <<" + fontRefs + " >> >>");
    QByteArray kids;
    kids.reserve(qsizetype(m_pages.size()) * 10);
    for (int page : m_pages)
        kids += QByteArray::number(page) + " 0 R\n";
    // Kids lists the page objects in the order they were ended, which is the reading order.
    m_objects->object(PageTree, "<< /Type /Pages /Count " + QByteArray::number(qulonglong(m_pages.size())) + " /Kids [\n" + kids + "] >>");
    m_objects->object(Catalog, "<< /Type /Catalog /Pages " + QByteArray::number(PageTree) + " 0 R >>");
    const int info = m_objects->reserve();
    m_objects->object(info, information());
    // The catalog and information object numbers are passed on because the file's trailer must
    // name them.
    m_objects->finish(Catalog, info);
    return m_objects->ok();
}
