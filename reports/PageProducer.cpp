// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PageProducer.h"

#include "reports/ReportPipeline.h"

#include <algorithm>

namespace {

// Bound views stay quiet for the whole production, also when it fails.
class QuietControls final {
public:
    // Controls are disabled on construction and enabled again on destruction, so any return or
    // exception in the enclosing scope re-enables them.
    explicit QuietControls(ReportPipeline &p)
        : m_p(p) { m_p.disableControls(); }
    ~QuietControls() { m_p.enableControls(); }
    QuietControls(const QuietControls &) = delete;
    QuietControls &operator=(const QuietControls &) = delete;

private:
    ReportPipeline &m_p;
};

// Puts the cursor back on the remembered record, also when a move fails.
class CursorRestore final {
public:
    CursorRestore(ReportPipeline &p, RecordSet::Bookmark bookmark, int index)
        : m_p(p)
        , m_bookmark(bookmark)
        , m_index(index) {}
    // Errors from restoring are swallowed because a destructor that throws during unwinding would
    // terminate the program; the record-set failure that started the unwinding still reaches the
    // caller.
    ~CursorRestore()
    {
        try {
            m_p.restore(m_bookmark, m_index);
        } catch (...) {
            // A failure of the walk itself is already on its way up.
        }
    }
    CursorRestore(const CursorRestore &) = delete;
    CursorRestore &operator=(const CursorRestore &) = delete;

private:
    ReportPipeline &m_p;
    RecordSet::Bookmark m_bookmark;
    int m_index;
};

} // namespace

PageProducer::PageProducer(const ReportDefinition &definition, ReportPipeline &pipeline,
                           const FormatSettings &fs)
    : m_def(definition)
    , m_pipeline(pipeline)
    , m_fs(fs)
{
    // Only the page header and detail bands are prepared, and the font list is filled here, so
    // every page carries the same font indices.
    prepareBand(m_header, ReportBand::Kind::PageHeader);
    prepareBand(m_detail, ReportBand::Kind::Detail);

    // Rows have a fixed height, so every full page holds the same number.
    int rows = 0;
    // Example: top margin 10, header 20, detail 5, paper 297 and bottom margin 10 start at top 30
    // and stop after 51 rows, because row 52 would end at 290, past 287. Without a detail band
    // rows stays 0, and m_rowsPerPage still becomes 1, which keeps the divisions by it valid.
    if (m_detail.band) {
        int top = m_def.page.marginTop + (m_header.band ? m_header.band->height : 0);
        while (rowFits(top, rows)) {
            top += m_detail.band->height;
            ++rows;
        }
    }
    m_rowsPerPage = std::max(rows, 1);
}

void PageProducer::prepareBand(Band &out, ReportBand::Kind kind)
{
    const ReportDefinition &def = m_def;
    // A missing band leaves out.band null; later code tests it before using the band.
    out.band = def.band(kind);
    if (!out.band)
        return;
    out.elements.reserve(size_t(out.band->elements.size()));
    for (const ReportElement &e : out.band->elements) {
        Placed p{&e, {}, fontIndex(e.font)};
        // Renderings are resolved once per element here instead of once for each row placed.
        if (e.kind == ReportElement::Kind::DataText)
            p.rendering = ValueRendering::resolve(e.fieldName, e.pattern);
        out.elements.push_back(p);
    }
}

quint8 PageProducer::fontIndex(const FontFace &font)
{
    // Equal faces share one index, so the font list holds each face once, in order of first use.
    const qsizetype i = m_fonts.indexOf(font);
    if (i >= 0)
        return quint8(i);
    m_fonts.append(font);
    return quint8(m_fonts.size() - 1);
}

bool PageProducer::rowFits(int top, int rowsOnPage) const
{
    // A page always takes at least one record, so a listing always ends.
    if (rowsOnPage == 0 && m_detail.band && m_detail.band->height > m_def.page.printableHeight())
        return true;
    // Reached only with a detail band present, since every caller checks for one; a row fits when
    // its bottom stays within the bottom margin.
    return top + m_detail.band->height <= m_def.page.paperHeight - m_def.page.marginBottom;
}

void PageProducer::start()
{
    // Page 1 is produced before counting, so the count is taken after producing has left any
    // pending edit.
    m_cache.clear();
    m_cache.push_front(std::make_shared<const PageModel>(producePage(1)));
    const int records = m_pipeline.recordCount();
    // Ceiling division: 103 records at 51 rows give (103 + 50) / 51 = 3 pages; an empty record set
    // still has one page, whose start stays -1.
    m_pageCount = records == 0 ? 1 : (records + m_rowsPerPage - 1) / m_rowsPerPage;
    m_starts.assign(size_t(m_pageCount), -1);
    if (records > 0) {
        for (int i = 0; i < m_pageCount; ++i)
            m_starts[size_t(i)] = i * m_rowsPerPage;
    }
    m_started = true;
}

int PageProducer::pageStart(int number) const
{
    if (number < 1 || number > int(m_starts.size()))
        return -1;
    return m_starts[size_t(number - 1)];
}

std::shared_ptr<const PageModel> PageProducer::page(int number)
{
    if (!m_started)
        start();
    // Out-of-range numbers are clamped, so page(0) gives page 1 and a number past the end gives
    // the last page.
    number = std::clamp(number, 1, m_pageCount);
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if ((*it)->number == number) {
            // A hit is spliced to the front without copying, which keeps the list ordered from
            // most to least recently used.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front();
        }
    }
    m_cache.push_front(std::make_shared<const PageModel>(producePage(number)));
    // Eviction drops the least recently used pages; a caller holding a shared_ptr keeps its page
    // alive after eviction.
    while (int(m_cache.size()) > m_cacheLimit)
        m_cache.pop_back();
    return m_cache.front();
}

bool PageProducer::isCached(int number) const
{
    return std::any_of(m_cache.begin(), m_cache.end(),
                       [number](const auto &p) { return p->number == number; });
}

PageModel PageProducer::producePage(int number)
{
    PageModel page;
    page.number = number;
    page.paper = QSize(m_def.page.paperWidth, m_def.page.paperHeight);
    page.fonts = m_fonts;
    ++m_productions;

    // quiet is built before restore, so on leaving this function the cursor goes back first and
    // the controls are enabled only afterwards.
    QuietControls quiet(m_pipeline);
    m_pipeline.open();
    // Leaving the edit first means the remembered record is the one that
    // stays: a changed record is saved in place, a dropped new record gives
    // way to the record that was current before it.
    m_pipeline.leaveEditing();
    CursorRestore restore(m_pipeline, m_pipeline.bookmark(), m_pipeline.recNo());

    if (number <= 1) {
        m_pipeline.first();
    } else {
        const int start = pageStart(number);
        // A page whose start is unknown or past the last record comes back empty, with only its
        // number, paper and fonts set.
        if (start < 0 || start >= m_pipeline.recordCount())
            return page;
        m_pipeline.moveTo(start);
    }
    if (m_pipeline.eof())
        return page;

    page.firstRecord = m_pipeline.recNo();
    const int perRow = m_detail.band ? int(m_detail.elements.size()) : 0;
    page.items.reserve((m_header.band ? qsizetype(m_header.elements.size()) : 0)
                       + qsizetype(perRow) * m_rowsPerPage);

    int top = m_def.page.marginTop;
    if (m_header.band) {
        placeBand(page, m_header, top, nullptr);
        top += m_header.band->height;
    }
    if (m_detail.band) {
        CostRecord adjusted;
        // One copy in adjusted is reused for each row. record points either at the pipeline's
        // current record or at that copy, so the pipeline's record is never changed.
        while (!m_pipeline.eof() && rowFits(top, page.recordCount)) {
            const CostRecord *record = &m_pipeline.current();
            if (m_adjust) {
                adjusted = *record;
                m_adjust(adjusted);
                record = &adjusted;
            }
            placeBand(page, m_detail, top, record);
            ++page.recordCount;
            top += m_detail.band->height;
            m_pipeline.next();
        }
    }
    // Stores where the next page begins, taken from what this page actually placed;
    // m_starts[number] is the slot of page number + 1.
    if (number < int(m_starts.size()))
        m_starts[size_t(number)] = page.firstRecord + page.recordCount;
    return page;
}

bool PageProducer::walkRecords(const std::function<bool(const CostRecord &)> &visit)
{
    QuietControls quiet(m_pipeline);
    m_pipeline.open();
    m_pipeline.leaveEditing();
    CursorRestore restore(m_pipeline, m_pipeline.bookmark(), m_pipeline.recNo());
    CostRecord adjusted;
    // Visits every record from the first, independent of pages; a false from visit stops the walk,
    // and the cursor is still restored.
    for (m_pipeline.first(); !m_pipeline.eof(); m_pipeline.next()) {
        const CostRecord *record = &m_pipeline.current();
        if (m_adjust) {
            adjusted = *record;
            m_adjust(adjusted);
            record = &adjusted;
        }
        if (!visit(*record))
            return false;
    }
    return true;
}

bool PageProducer::shows(const Placed &p, const CostRecord *record, const QString &needle, const FormatSettings &fs,
                         bool figures, int digitRun)
{
    // The same texts placeBand() gives the page's items.
    switch (p.element->kind) {
    case ReportElement::Kind::Rule:
        return false;
    case ReportElement::Kind::StaticText:
        return p.element->caption.contains(needle, Qt::CaseInsensitive);
    case ReportElement::Kind::DataText:
        if (!record)
            return false;
        switch (p.rendering.kind) {
        case ValueRendering::Kind::Money:
        case ValueRendering::Kind::Decimal:
        case ValueRendering::Kind::General:
            if (!figures)
                return false;
            // A needle with a digit run of three or fewer is always tested. For a longer run,
            // Money and Decimal values are skipped when their format never writes that many digits
            // together; a negative bound disables the skip.
            if (digitRun > 3 && p.rendering.kind != ValueRendering::Kind::General) {
                const int bound = p.rendering.kind == ValueRendering::Kind::Money
                    ? Format::moneyDigitRunBound(fs, p.rendering.decimals)
                    : Format::decimalDigitRunBound(fs);
                if (bound >= 0 && digitRun > bound)
                    return false;
            }
            break;
        default:
            break;
        }
        // Rendering uses the same settings as placeBand, so the match is made against the exact
        // text a page shows.
        return p.rendering.render(*record, fs).contains(needle, Qt::CaseInsensitive);
    }
    return false;
}

bool PageProducer::headerShows(const QString &needle) const
{
    if (!m_header.band)
        return false;
    return std::any_of(m_header.elements.begin(), m_header.elements.end(),
                       [&](const Placed &p) { return shows(p, nullptr, needle, m_fs); });
}

int PageProducer::findInRows(const QString &needle, int from, int to)
{
    if (!m_detail.band || needle.isEmpty())
        return -1;
    QuietControls quiet(m_pipeline);
    m_pipeline.open();
    m_pipeline.leaveEditing();
    // to is cut at the record count and a negative from becomes 0; an empty range returns -1
    // before the cursor is remembered or moved.
    to = std::min(to, m_pipeline.recordCount());
    if (from < 0)
        from = 0;
    if (from >= to)
        return -1;
    CursorRestore restore(m_pipeline, m_pipeline.bookmark(), m_pipeline.recNo());
    // Both facts about the needle are worked out once, not for each element of each row.
    const bool figures = Format::figureCouldHold(needle, m_fs);
    const int digitRun = Format::longestDigitRun(needle);
    CostRecord adjusted;
    m_pipeline.moveTo(from);
    // index and the cursor advance together, so the returned index is the record's position in the
    // listing's order, which pageOfRecord turns into a page.
    for (int index = from; index < to && !m_pipeline.eof(); ++index, m_pipeline.next()) {
        const CostRecord *record = &m_pipeline.current();
        if (m_adjust) {
            adjusted = *record;
            m_adjust(adjusted);
            record = &adjusted;
        }
        for (const Placed &p : m_detail.elements) {
            if (shows(p, record, needle, m_fs, figures, digitRun))
                return index;
        }
    }
    return -1;
}

void PageProducer::placeBand(PageModel &page, const Band &band, int top, const CostRecord *record) const
{
    const int left = m_def.page.marginLeft;
    for (const Placed &p : band.elements) {
        const ReportElement &e = *p.element;
        PlacedItem item;
        // Element boxes are relative to their band; adding the left margin and the band's top
        // places them on the paper.
        item.box = e.box.translated(left, top);
        item.font = p.font;
        switch (e.kind) {
        case ReportElement::Kind::Rule:
            item.kind = PlacedItem::Kind::Rule;
            item.weightPt = e.weightPt;
            break;
        case ReportElement::Kind::StaticText:
            item.text = e.caption;
            item.alignment = e.alignment;
            item.borders = quint8(e.borders);
            break;
        case ReportElement::Kind::DataText:
            // Header rows have no record, so their data texts stay empty while still carrying the
            // figure flag and the field name.
            if (record)
                item.text = p.rendering.render(*record, m_fs);
            item.figure = p.rendering.kind != ValueRendering::Kind::Text
                && p.rendering.kind != ValueRendering::Kind::Nothing;
            item.field = e.fieldName;
            item.alignment = e.alignment;
            item.borders = quint8(e.borders);
            break;
        }
        page.items.append(std::move(item));
    }
}
