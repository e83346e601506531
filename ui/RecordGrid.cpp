// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RecordGrid.h"

#include "store/RecordSet.h"
#include "ui/DataSource.h"
#include "ui/GridHeaders.h"
#include "ui/HandlerGuard.h"
#include "ui/RecordGridModel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Whole-row selection shows the current row; a focus frame around one cell
// of it would only suggest cell editing, which the grid has none of.
class RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // State_HasFocus is cleared on a copy of the option, so everything else the base delegate
    // paints stays unchanged.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

// ----------------------------------------------------------------- RecordGrid

RecordGrid::RecordGrid(QWidget *parent)
    : QTableView(parent)
    , m_indicator(new IndicatorHeader(this))
    , m_titles(new TitleHeader(this))
{
    setVerticalHeader(m_indicator);
    setHorizontalHeader(m_titles);
    // QTableView turns these on for its own headers.
    m_titles->setSectionsClickable(true);
    // Header sections are not highlighted because the row highlight comes from showHighlight, not
    // from a selection made by the user.
    m_titles->setHighlightSections(false);
    m_indicator->setHighlightSections(false);

    setItemDelegate(new RowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The highlight follows the record set and the focus, not the view's
    // own selection handling (showHighlight).
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setDragEnabled(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setShowGrid(true);
    setFocusPolicy(Qt::StrongFocus);
    // Scrolling by whole items makes the vertical scroll bar's value equal the top row's index,
    // which topRow() and scrollToRecord depend on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The row height comes from the font here and again after every font change (see changeEvent).
    applyRowHeight();

    connect(m_titles, &QHeaderView::sectionClicked, this, &RecordGrid::titleClick);
    // A moved column sorts by itself: it is the title under the mouse when
    // the button goes up.
    connect(m_titles, &QHeaderView::sectionMoved, this, [this](int logical, int, int) { emit titleClick(logical); });
    connect(m_titles, &TitleHeader::doubleClicked, this, &RecordGrid::dblClick);
    // A press on a row's indicator moves the record set to that row, as a click in the cells does.
    connect(m_indicator, &IndicatorHeader::rowPressed, this, &RecordGrid::moveTo);
    connect(m_indicator, &IndicatorHeader::doubleClicked, this, &RecordGrid::dblClick);
}

void RecordGrid::setDataSource(DataSource *dataSource)
{
    if (m_dataSource == dataSource)
        return;
    // Signals from the previous record set to this grid are cut first, so its cursor no longer
    // drives followCursor.
    if (m_dataSource)
        disconnect(m_dataSource->dataSet(), nullptr, this, nullptr);
    RecordGridModel *old = m_model;
    m_dataSource = dataSource;
    m_model = dataSource ? new RecordGridModel(dataSource->dataSet(), this) : nullptr;
    setModel(m_model);
    // The old model is deleted only after setModel has switched the view to the new one, so the
    // view never holds a deleted model.
    delete old;
    if (!m_model)
        return;

    // Each new model starts with the default column widths from the model's table.
    for (int column = 0; column < RecordGridModel::Columns; ++column)
        m_titles->resizeSection(column, RecordGridModel::defaultWidth(column));
    // The model is connected first, so it is up to date when the grid follows.
    connect(dataSource->dataSet(), &RecordSet::currentChanged, this, &RecordGrid::followCursor);
    // The grid moves to the record set's current row at once, without waiting for a change.
    followCursor();
}

RecordSet *RecordGrid::records() const
{
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

int RecordGrid::defaultRowHeight() const
{
    // The text, a little air and the line between rows.
    return fontMetrics().height() + 4;
}

void RecordGrid::applyRowHeight()
{
    const int height = defaultRowHeight();
    m_indicator->setMinimumSectionSize(height);
    m_indicator->setDefaultSectionSize(height);
    m_titles->setFixedHeight(height + 2);
}

void RecordGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The height is recomputed after the base class has handled the font change, so fontMetrics()
    // already gives the new font.
    if (event->type() == QEvent::FontChange)
        applyRowHeight();
}

void RecordGrid::alignTopRow()
{
    // At the end of its range QTableView lines the last row up with the
    // bottom edge, cutting the top row in half.
    const int wanted = m_indicator->sectionPosition(topRow());
    // wanted is negative when topRow() has no section (an empty list), and then nothing changes.
    // After a change the viewport is repainted at the new offset.
    if (wanted >= 0 && m_indicator->offset() != wanted) {
        m_indicator->setOffset(wanted);
        viewport()->update();
    }
}

void RecordGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only vertical scrolling can leave a row cut; horizontal scrolling passes straight through.
    if (dy != 0)
        alignTopRow();
}

void RecordGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Realigning after every geometry update, as well as after every vertical scroll, keeps rows
    // whole after resizes too.
    alignTopRow();
}

int RecordGrid::visibleRowCount() const
{
    // Integer division counts only whole rows: a 230 pixel viewport with 20 pixel rows holds 11.
    // The inner max guards against a zero row size, and the outer one keeps at least one row.
    return std::max(1, viewport()->height() / std::max(1, m_indicator->defaultSectionSize()));
}

int RecordGrid::topRow() const
{
    return verticalScrollBar()->value();
}

void RecordGrid::scrollToRecord(int row, QAbstractItemView::ScrollHint hint)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    const int visible = visibleRowCount();
    const int top = topRow();
    int newTop = top;
    // Example with 10 visible rows and top row 20: EnsureVisible makes row 35 the last row shown
    // (top 26), brings row 15 to the top, and leaves row 25 where it is. PositionAtCenter puts row
    // 35 fifth from the top (top 31).
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            newTop = row;
        else if (row >= top + visible)
            newTop = row - visible + 1;
        break;
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - visible + 1;
        break;
    case PositionAtCenter:
        newTop = row - (visible - 1) / 2;
        break;
    }
    // The clamp keeps the last page full: with 50 rows and 10 visible, the top row is at most 40,
    // so no empty space shows below the last row.
    newTop = std::clamp(newTop, 0, std::max(0, m_model->rowCount() - visible));
    QScrollBar *bar = verticalScrollBar();
    // The range is brought up to date lazily after the list has changed.
    if (bar->maximum() < newTop)
        updateGeometries();
    bar->setValue(newTop);
}

void RecordGrid::scrollToCurrent(QAbstractItemView::ScrollHint hint)
{
    if (RecordSet *rs = records())
        scrollToRecord(rs->recNo(), hint);
}

void RecordGrid::followCursor()
{
    RecordSet *rs = records();
    QItemSelectionModel *selection = selectionModel();
    if (!rs || !selection)
        return;
    // A cursor outside the model's rows, such as -1 for an empty list, leaves no row highlighted.
    const int row = rs->recNo();
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clear();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // The current index moves to the cursor's row and keeps the current column. NoUpdate leaves
    // the selection to showHighlight.
    selection->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    showHighlight();
    scrollToRecord(row, EnsureVisible);
}

void RecordGrid::showHighlight()
{
    QItemSelectionModel *selection = selectionModel();
    RecordSet *rs = records();
    if (!selection || !rs)
        return;
    const int row = rs->recNo();
    // The highlight shows only while the grid has the focus. focusInEvent and focusOutEvent call
    // this, so the highlight follows the focus.
    if (hasFocus() && row >= 0 && row < m_model->rowCount())
        selection->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clearSelection();
}

template <typename Move>
void RecordGrid::move(Move &&step)
{
    RecordSet *rs = records();
    if (!rs || !rs->active())
        return;
    // Every cursor move made by a click, key or wheel passes through HandlerGuard::run here.
    // Nothing happens while the record set is missing or inactive.
    HandlerGuard::run(this, [&] { step(*rs); });
}

void RecordGrid::moveTo(int row)
{
    RecordSet *rs = records();
    // A click on the row that is already current does nothing, so checkBrowseMode is not called
    // for it.
    if (!rs || !rs->active() || row < 0 || row == rs->recNo())
        return;
    move([row, this](RecordSet &records) {
        // Saving a pending edit may move it to its place in the order, or
        // drop a new record; the row asked for must still be the record the
        // user pointed at.
        int target = row;
        // Example: the user clicks row 5 while the edited row 2 is saved and moves to 7. Rows 3 to
        // 7 shift up by one, so target becomes 4, still the same record.
        const auto moved = connect(&records, &RecordSet::rowMoved, this, [&target](int from, int to) {
            if (target == from)
                target = to;
            else if (from < to && target > from && target <= to)
                --target;
            else if (from > to && target >= to && target < from)
                ++target;
        });
        // If the clicked row is itself removed, target becomes -1 and no move is made. A row below
        // the removed one shifts up by one.
        const auto removed = connect(&records, &RecordSet::rowRemoved, this, [&target](int at) {
            if (target == at)
                target = -1;
            else if (target > at)
                --target;
        });
        // Both connections capture the local target by reference, so they are undone on the
        // exception path as well as on the normal one.
        try {
            records.checkBrowseMode();
        } catch (...) {
            disconnect(moved);
            disconnect(removed);
            throw;
        }
        disconnect(moved);
        disconnect(removed);
        if (target >= 0)
            records.moveTo(target);
    });
}

void RecordGrid::pageBy(int direction)
{
    RecordSet *rs = records();
    if (!rs || !rs->active())
        return;
    const int visible = visibleRowCount();
    // A page turn keeps the cursor at its place on the screen.
    const int offset = std::clamp(rs->recNo() - topRow(), 0, visible - 1);
    move([&](RecordSet &records) { records.moveBy(direction * visible); });
    // Example: with 10 visible rows, cursor 27 and top row 20, PageDown moves to 37 and sets the
    // top row to 30. Near the ends, scrollToRecord's clamp changes the top row, and the second
    // call keeps the cursor in view.
    scrollToRecord(rs->recNo() - offset < 0 ? 0 : rs->recNo() - offset, PositionAtTop);
    scrollToRecord(rs->recNo(), EnsureVisible);
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    // Keypad and Shift are masked out, so keypad keys and Shift+arrows act like the plain keys.
    // Any Alt or Meta combination is passed up to the parent.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    // This is the last row on screen, or the last row of the list if the list ends first. For an
    // empty list it is -1, which moveTo ignores.
    auto lastVisible = [&] { return std::min(topRow() + visibleRowCount(), m_model ? m_model->rowCount() : 0) - 1; };

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The dialog's default button takes it.
        event->ignore();
        return;
    case Qt::Key_Escape:
        // Escape cancels the pending edit through the same guarded path as the moves.
        move([](RecordSet &records) { records.cancel(); });
        break;
    case Qt::Key_Up:
        if (ctrl)
            moveTo(topRow());
        else
            move([](RecordSet &records) { records.moveBy(-1); });
        break;
    case Qt::Key_Down:
        if (ctrl)
            moveTo(lastVisible());
        else
            move([](RecordSet &records) { records.moveBy(1); });
        break;
    case Qt::Key_Left:
        move([](RecordSet &records) { records.moveBy(-1); });
        break;
    case Qt::Key_Right:
        move([](RecordSet &records) { records.moveBy(1); });
        break;
    case Qt::Key_PageUp:
        if (ctrl)
            moveTo(topRow());
        else
            pageBy(-1);
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            moveTo(lastVisible());
        else
            pageBy(1);
        break;
    case Qt::Key_Home:
        move([](RecordSet &records) { records.first(); });
        break;
    case Qt::Key_End:
        move([](RecordSet &records) { records.last(); });
        break;
    default:
        // Insert, Ctrl+Delete, F2 and typing: the grid edits nothing.
        break;
    }
    // Every key that reaches this point is accepted, unhandled ones included, so none of them goes
    // on to the parent.
    event->accept();
}

void RecordGrid::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Without the focus the wheel scrolls the view as usual; with the focus it moves the cursor
    // instead.
    if (!hasFocus() || delta == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    // Deltas add up across events, so small high-resolution steps still make whole notches of 120:
    // three events of 40 make one notch. The remainder keeps the leftover with its sign, and
    // turning the wheel up moves to earlier records.
    m_wheelRemainder += delta;
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        move([notches](RecordSet &records) { records.moveBy(-notches); });
    event->accept();
}

void RecordGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only a left press on a row moves the cursor. Every press is accepted, so the view's own
        // selection handling never runs.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0)
            moveTo(row);
    }
    event->accept();
}

void RecordGrid::mouseMoveEvent(QMouseEvent *event)
{
    // No drag selection: only hover tracking.
    if (event->buttons() == Qt::NoButton)
        QTableView::mouseMoveEvent(event);
    else
        event->accept();
}

void RecordGrid::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void RecordGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The double-click's own press counts as a click on the row.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0)
            moveTo(row);
        // dblClick is emitted even when the double-click falls below the last row.
        emit dblClick();
    }
    event->accept();
}

void RecordGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    showHighlight();
}

void RecordGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    showHighlight();
    // Switching windows or opening a menu is no leaving of the grid.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    RecordSet *rs = records();
    // An inserted record that was never modified is cancelled when the focus moves elsewhere. A
    // modified one is kept.
    if (rs && rs->state() == DataSetState::Insert && !rs->modified())
        move([](RecordSet &records) { records.cancel(); });
}
