// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/CostRecord.h"

#include <QAbstractTableModel>

class RecordSet;
struct FormatSettings;

// The search grid's rows are the record set's own records, read in place:
// nothing is copied, so the grid always shows the record set's order, its
// current record and the edit buffer of a record being edited.
class RecordGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // What the indicator column shows for a row.
    enum Indicator { NoIndicator = 0,
                     CurrentIndicator,
                     EditIndicator,
                     InsertIndicator };
    static constexpr int IndicatorRole = Qt::UserRole + 1;
    static constexpr int Columns = 18;

    explicit RecordGridModel(RecordSet *records, QObject *parent = nullptr);

    RecordSet *records() const { return m_records; }

    // The grid's columns: every field but Id, in record order.
    static Field fieldAt(int column) { return ::fieldAt(column + 1); }
    static int columnOf(Field f) { return f == Field::Id ? -1 : fieldIndex(f) - 1; }
    static QString title(int column);
    static int defaultWidth(int column);
    // A value as this dialog shows it: texts as stored, the short date, the
    // general number format; empty for a field without value.
    static QString displayText(const CostRecord &record, Field f, const FormatSettings &fs);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The record set tells of a change after it has made it; between the
    // model's begin and end calls the rows must still read as before.
    struct Change {
        enum Kind { None,
                    Inserting,
                    Removing,
                    Moving } kind
            = None;
        int from = -1;
        int to = -1;
    };

    int recordIndex(int row) const;
    void onListReset();
    void onRowInserted(int index);
    void onRowRemoved(int index);
    void onRowMoved(int from, int to);
    void onRowChanged(int index);
    void onFieldChanged(Field f);
    void onCurrentChanged();
    void onStateChanged();
    void indicatorChanged(int row);

    RecordSet *m_records;
    int m_rowCount = 0;
    int m_indicatorRow = -1;
    Change m_change;
};
