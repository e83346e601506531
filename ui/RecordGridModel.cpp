// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RecordGridModel.h"

#include "format/FormatSettings.h"
#include "store/RecordSet.h"

#include <algorithm>

namespace {

// One grid column: its title and its default width in pixels.
struct ColumnInfo {
    const char *title; // UTF-8
    int width;
};

// Titles and widths, in field order after Id.
constexpr ColumnInfo kColumns[RecordGridModel::Columns] = {
    {"Fornecedor", 300},
    {"Referência", 120},
    {"Data", 100},
    {"Cotação Ouro", 100},
    {"Cotação Prata", 100},
    {"Cotação Rodio", 100},
    {"Milésimo", 100},
    {"Mão de Obra", 100},
    {"Peso da Peça", 100},
    {"Preço da Peça", 100},
    {"Valor Adicional", 100},
    {"Margem de Lucro", 120},
    {"Custo Ouro", 120},
    {"Custo Prata", 120},
    {"Custo Rodio", 120},
    {"Preço Venda Ouro", 120},
    {"Preço Venda Prata", 120},
    {"Preço Venda Rodio", 120},
};

// title, defaultWidth, data and headerData all check columns here, so an out-of-range column gives
// an empty value and never reads past kColumns.
bool validColumn(int column)
{
    return column >= 0 && column < RecordGridModel::Columns;
}

} // namespace

// The row count and the indicator row are cached and change only in the handlers below, in step
// with the model's begin and end notifications.
RecordGridModel::RecordGridModel(RecordSet *records, QObject *parent)
    : QAbstractTableModel(parent)
    , m_records(records)
    , m_rowCount(records->recordCount())
    , m_indicatorRow(records->recNo())
{
    connect(records, &RecordSet::listReset, this, &RecordGridModel::onListReset);
    connect(records, &RecordSet::rowInserted, this, &RecordGridModel::onRowInserted);
    connect(records, &RecordSet::rowRemoved, this, &RecordGridModel::onRowRemoved);
    connect(records, &RecordSet::rowMoved, this, &RecordGridModel::onRowMoved);
    connect(records, &RecordSet::rowChanged, this, &RecordGridModel::onRowChanged);
    connect(records, &RecordSet::fieldChanged, this, &RecordGridModel::onFieldChanged);
    connect(records, &RecordSet::currentChanged, this, &RecordGridModel::onCurrentChanged);
    connect(records, &RecordSet::stateChanged, this, &RecordGridModel::onStateChanged);
}

QString RecordGridModel::title(int column)
{
    return validColumn(column) ? QString::fromUtf8(kColumns[column].title) : QString();
}

int RecordGridModel::defaultWidth(int column)
{
    return validColumn(column) ? kColumns[column].width : 0;
}

QString RecordGridModel::displayText(const CostRecord &record, Field f, const FormatSettings &fs)
{
    // A null field shows as empty text, whatever its type.
    if (record.isNull(f))
        return QString();
    switch (fieldType(f)) {
    case FieldType::Text:
        return record.text(f);
    case FieldType::Date:
        return Format::shortDate(record.date(), fs);
    case FieldType::Number:
        return Format::general(record.number(f), fs);
    case FieldType::Integer:
        return QString::number(record.id());
    }
    return QString();
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

// While a begin call is running, m_change describes a change the record set has already made. This
// maps a row as the view still counts it to the record's index now. Example, for row 2 moving to
// 5: view row 2 is record 5, and view rows 3 to 5 are records 2 to 4.
int RecordGridModel::recordIndex(int row) const
{
    switch (m_change.kind) {
    case Change::None:
        return row;
    case Change::Inserting:
        return row < m_change.from ? row : row + 1;
    case Change::Removing:
        if (row == m_change.from)
            return -1;
        return row < m_change.from ? row : row - 1;
    case Change::Moving: {
        const int from = m_change.from, to = m_change.to;
        if (row == from)
            return to;
        if (from < to && row > from && row <= to)
            return row - 1;
        if (from > to && row >= to && row < from)
            return row + 1;
        return row;
    }
    }
    return row;
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || !validColumn(index.column()))
        return QVariant();
    const Field f = fieldAt(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const int at = recordIndex(index.row());
        // A row that is being removed, or one beyond the record set's count, shows nothing.
        if (at < 0 || at >= m_records->recordCount())
            return QVariant();
        return displayText(m_records->recordAt(at), f, FormatSettings::global());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(fieldType(f) == FieldType::Number
                                       ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (!validColumn(section))
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return title(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return QVariant();
        }
    }
    // Vertical headers answer only IndicatorRole. Only the record set's current row gets a mark,
    // and every other row gets NoIndicator.
    if (role != IndicatorRole || section < 0 || section >= m_rowCount)
        return QVariant();
    const int at = recordIndex(section);
    if (at < 0 || at != m_records->recNo())
        return int(NoIndicator);
    switch (m_records->state()) {
    case DataSetState::Edit:
        return int(EditIndicator);
    case DataSetState::Insert:
        // In Insert state the current row shows the insert mark only if it is the new row itself.
        return int(m_records->isNewRow(at) ? InsertIndicator : CurrentIndicator);
    default:
        return int(CurrentIndicator);
    }
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable for the whole-row highlight; never editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void RecordGridModel::onListReset()
{
    beginResetModel();
    m_rowCount = m_records->recordCount();
    m_indicatorRow = m_records->recNo();
    endResetModel();
}

void RecordGridModel::onRowInserted(int index)
{
    // m_change is set only while the begin call runs, when views still see the old rows, and is
    // cleared before m_rowCount grows. An indicator at or below the new row shifts down by one.
    m_change = {Change::Inserting, index, index};
    beginInsertRows(QModelIndex(), index, index);
    m_change = {};
    ++m_rowCount;
    if (m_indicatorRow >= index)
        ++m_indicatorRow;
    endInsertRows();
}

void RecordGridModel::onRowRemoved(int index)
{
    m_change = {Change::Removing, index, index};
    beginRemoveRows(QModelIndex(), index, index);
    m_change = {};
    --m_rowCount;
    // An indicator on the removed row is dropped (-1); one below the removed row shifts up.
    if (m_indicatorRow == index)
        m_indicatorRow = -1;
    else if (m_indicatorRow > index)
        --m_indicatorRow;
    endRemoveRows();
}

void RecordGridModel::onRowMoved(int from, int to)
{
    m_change = {Change::Moving, from, to};
    // The destination counts rows as they were before the move.
    const bool moving = beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_change = {};
    if (moving)
        endMoveRows();
    else
        emit dataChanged(index(std::min(from, to), 0), index(std::max(from, to), Columns - 1));
    // The indicator is read again from the record set, because the moved row may be the current
    // one.
    m_indicatorRow = m_records->recNo();
}

void RecordGridModel::onRowChanged(int row)
{
    if (row >= 0 && row < m_rowCount)
        emit dataChanged(index(row, 0), index(row, Columns - 1));
}

void RecordGridModel::onFieldChanged(Field f)
{
    const int row = m_records->recNo();
    // fieldChanged carries no row, so the current row's cell is refreshed. A field with no column
    // (a negative column) is ignored.
    const int column = columnOf(f);
    if (row >= 0 && row < m_rowCount && column >= 0)
        emit dataChanged(index(row, column), index(row, column));
}

void RecordGridModel::onCurrentChanged()
{
    // The old row loses its mark only if the cursor actually moved. The new row is always
    // repainted, because its mark may change without a move.
    const int previous = m_indicatorRow;
    m_indicatorRow = m_records->recNo();
    if (previous != m_indicatorRow)
        indicatorChanged(previous);
    indicatorChanged(m_indicatorRow);
    // The current row may show other values (an edit dropped, a new record).
    onRowChanged(m_indicatorRow);
}

void RecordGridModel::onStateChanged()
{
    // A state change (browse, edit or insert) changes only the current row's mark.
    indicatorChanged(m_records->recNo());
}

void RecordGridModel::indicatorChanged(int row)
{
    if (row >= 0 && row < m_rowCount)
        emit headerDataChanged(Qt::Vertical, row, row);
}
