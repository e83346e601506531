// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <vector>

class RecordSet;

// An editor bound to a field of the current record.
class BoundEditor {
public:
    virtual ~BoundEditor() = default;
    // Puts a typed, not yet passed text into the field. An editor whose text
    // does not pass its check tells the user, takes the focus back and
    // throws AbortError, which stops the save that asked for it.
    virtual void commitText() = 0;
};

// The data link between the record set and everything bound to it: the
// cost window's editors, the search dialog's grid and box and the reports.
class DataSource final : public QObject {
    Q_OBJECT
public:
    explicit DataSource(RecordSet *dataSet, QObject *parent = nullptr);
    ~DataSource() override;

    RecordSet *dataSet() const { return m_dataSet; }
    // A change begun in a bound editor puts the record set into edit state.
    bool autoEdit() const { return true; }

    void registerEditor(BoundEditor *editor);
    void unregisterEditor(BoundEditor *editor);
    // Asks every bound editor to pass its text; AbortError when one refuses.
    void updateRecord();

private:
    RecordSet *m_dataSet;
    std::vector<BoundEditor *> m_editors;
};
