// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPipeline.h"

void ReportPipeline::open()
{
    if (!m_dataSet->active())
        m_dataSet->open();
}

void ReportPipeline::moveTo(int index)
{
    // Moving by a distance costs the same for any list; going to an index
    // looks the record up. Reports move only in browse state, where the two
    // agree.
    m_dataSet->checkBrowseMode();
    if (m_dataSet->recNo() >= 0)
        m_dataSet->moveBy(index - m_dataSet->recNo());
}

void ReportPipeline::restore(RecordSet::Bookmark bookmark, int indexHint)
{
    if (bookmark == 0)
        return;
    // Looking a bookmark up scans the list; the index usually still holds it.
    if (indexHint >= 0 && indexHint < m_dataSet->recordCount()) {
        moveTo(indexHint);
        if (m_dataSet->bookmark() == bookmark)
            return;
    }
    m_dataSet->gotoBookmark(bookmark);
}
