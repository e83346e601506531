// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"
#include "reports/PageModel.h"
#include "reports/ReportDefinition.h"
#include "reports/ValueRendering.h"

#include <functional>
#include <list>
#include <memory>
#include <vector>

class ReportPipeline;

// Produces the pages of a listing one at a time, as they are needed, by
// walking the record set through its data link and putting the cursor back.
// Only a few recent pages are kept, so memory does not grow with the pages
// looked at; each page remembers where its records begin so any page can be
// produced again.
class PageProducer final {
public:
    PageProducer(const ReportDefinition &definition, ReportPipeline &pipeline,
                 const FormatSettings &fs = FormatSettings::global());

    const ReportDefinition &definition() const { return m_def; }
    const FormatSettings &formatSettings() const { return m_fs; }
    ReportPipeline &pipeline() const { return m_pipeline; }

    // Rows show a copy of each record changed by this (a price list at other
    // quotes); the records themselves are never touched. Set before start().
    using RecordAdjustment = std::function<void(CostRecord &)>;
    void setRecordAdjustment(RecordAdjustment adjust) { m_adjust = std::move(adjust); }
    bool adjustsRecords() const { return bool(m_adjust); }

    // Every record of the listing in its order, as its rows show it, with the
    // same care for the cursor and bound views as producing a page. `visit`
    // returns false to stop; false when stopped. Record-set failures pass
    // through.
    bool walkRecords(const std::function<bool(const CostRecord &)> &visit);

    // The first record in [from, to) of the listing's order whose row shows a
    // text containing `needle`, case aside, rendered as its page would show
    // it; -1 when none. Looks at the records, never produces a page.
    int findInRows(const QString &needle, int from, int to);
    // Whether the page header shows a text containing `needle`, case aside.
    bool headerShows(const QString &needle) const;
    // The page a record's row lands on. Rows have a fixed height.
    int pageOfRecord(int index) const { return index / m_rowsPerPage + 1; }

    // Produces page 1, which leaves any editing state of the record set and
    // fixes the number of pages. Record-set failures pass through.
    void start();
    bool started() const { return m_started; }

    int pageCount() const { return m_pageCount; }
    int rowsPerPage() const { return m_rowsPerPage; }
    // Index of the first record of a page, -1 for a page without records.
    int pageStart(int number) const;

    // A page from the cache, produced when missing. 1-based.
    std::shared_ptr<const PageModel> page(int number);
    // A fresh production that leaves the cache alone (printing).
    PageModel producePage(int number);

    bool isCached(int number) const;
    int cachedCount() const { return int(m_cache.size()); }
    void setCacheLimit(int pages) { m_cacheLimit = pages < 1 ? 1 : pages; }
    // How many pages have been produced so far, cached or not.
    int productionCount() const { return m_productions; }

private:
    struct Placed {
        const ReportElement *element;
        ValueRendering rendering;
        quint8 font;
    };
    struct Band {
        const ReportBand *band = nullptr;
        std::vector<Placed> elements;
    };

    void prepareBand(Band &out, ReportBand::Kind kind);
    quint8 fontIndex(const FontFace &font);
    bool rowFits(int top, int rowsOnPage) const;
    void placeBand(PageModel &page, const Band &band, int top, const CostRecord *record) const;
    // figures: whether a number's text could hold the needle at all; when
    // not, numbers are not rendered to look. digitRun: the needle's longest
    // run of digits; amounts that never write so many together are not
    // rendered either.
    static bool shows(const Placed &p, const CostRecord *record, const QString &needle, const FormatSettings &fs,
                      bool figures = true, int digitRun = 0);

    ReportDefinition m_def;
    ReportPipeline &m_pipeline;
    RecordAdjustment m_adjust;
    FormatSettings m_fs;
    QList<FontFace> m_fonts;
    Band m_header;
    Band m_detail;
    int m_rowsPerPage = 1;
    int m_pageCount = 1;
    bool m_started = false;
    std::vector<int> m_starts;                           // first record of each page, -1 when none
    std::list<std::shared_ptr<const PageModel>> m_cache; // most recent first
    int m_cacheLimit = 6;
    int m_productions = 0;
};
