// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/RecordSet.h"

// The report data link: gives a report the fields of the record set's
// current record and walks the records for it, in the record set's order.
// It opens the record set when closed and never closes it.
class ReportPipeline final {
public:
    explicit ReportPipeline(RecordSet *dataSet = nullptr)
        : m_dataSet(dataSet) {}

    void setDataSet(RecordSet *dataSet) { m_dataSet = dataSet; }
    RecordSet *dataSet() const { return m_dataSet; }

    void open();
    int recordCount() const { return m_dataSet->recordCount(); }
    // Leaves an editing state: saves a changed record, drops an unchanged one.
    void leaveEditing() { m_dataSet->checkBrowseMode(); }

    RecordSet::Bookmark bookmark() const { return m_dataSet->bookmark(); }
    int recNo() const { return m_dataSet->recNo(); }
    // Returns to a remembered record; the index is a cheap first guess.
    void restore(RecordSet::Bookmark bookmark, int indexHint);

    void first() { m_dataSet->first(); }
    void moveTo(int index);
    void next() { m_dataSet->next(); }
    bool eof() const { return m_dataSet->eof(); }
    const CostRecord &current() const { return m_dataSet->current(); }

    // Bound views stay quiet while a page is produced.
    void disableControls() { m_dataSet->disableControls(); }
    void enableControls() { m_dataSet->enableControls(); }

private:
    RecordSet *m_dataSet;
};
