// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GridHeaders.h"

#include "ui/RecordGridModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

// The row indicator column's fixed width in pixels.
constexpr int kIndicatorWidth = 12;

} // namespace

// ------------------------------------------------------------ IndicatorHeader

IndicatorHeader::IndicatorHeader(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // Rows are not selected or resized from this header; it only paints marks and reports presses
    // through its own handlers.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(kIndicatorWidth);
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base leaves the clip on its text area, which a cell this narrow
    // has none of.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The model gives the mark for each row through IndicatorRole. A kind that matches no case
    // below reaches the default branch and draws nothing.
    const int kind = model() ? model()->headerData(logicalIndex, Qt::Vertical, RecordGridModel::IndicatorRole).toInt()
                             : 0;
    if (kind == RecordGridModel::NoIndicator)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::ButtonText);
    // Every mark is drawn around the cell's centre and stays within about 9 px in height and 7 px
    // in width, to fit the 12 px column.
    const QPointF c = QRectF(rect).center();
    switch (kind) {
    case RecordGridModel::CurrentIndicator: {
        QPainterPath arrow;
        // A filled triangle, 5 px wide and 9 px tall, that points right at the current row.
        arrow.moveTo(c.x() - 2.5, c.y() - 4.5);
        arrow.lineTo(c.x() + 2.5, c.y());
        arrow.lineTo(c.x() - 2.5, c.y() + 4.5);
        arrow.closeSubpath();
        painter->fillPath(arrow, ink);
        break;
    }
    case RecordGridModel::EditIndicator: {
        // An I-beam, as a text cursor: the record is being edited.
        painter->setPen(QPen(ink, 1.2));
        painter->drawLine(QPointF(c.x(), c.y() - 4.5), QPointF(c.x(), c.y() + 4.5));
        painter->drawLine(QPointF(c.x() - 2.5, c.y() - 4.5), QPointF(c.x() + 2.5, c.y() - 4.5));
        painter->drawLine(QPointF(c.x() - 2.5, c.y() + 4.5), QPointF(c.x() + 2.5, c.y() + 4.5));
        break;
    }
    case RecordGridModel::InsertIndicator: {
        // An asterisk: a new record, not yet saved.
        painter->setPen(QPen(ink, 1.4));
        painter->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        painter->drawLine(QPointF(c.x() - 3.5, c.y() - 2), QPointF(c.x() + 3.5, c.y() + 2));
        painter->drawLine(QPointF(c.x() - 3.5, c.y() + 2), QPointF(c.x() + 3.5, c.y() - 2));
        break;
    }
    default:
        break;
    }
    painter->restore();
}

void IndicatorHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A press below the last row gives -1, and no row is reported.
        const int row = logicalIndexAt(event->position().toPoint());
        if (row >= 0)
            emit rowPressed(row);
    }
    // The event is accepted without calling the base, so QHeaderView never selects, resizes or
    // drags from this header.
    event->accept();
}

// Move and release events are also swallowed, so the base never sees a drag in progress.
void IndicatorHeader::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void IndicatorHeader::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void IndicatorHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double-click's own press counts as a click on the row.
    if (event->button() == Qt::LeftButton) {
        const int row = logicalIndexAt(event->position().toPoint());
        if (row >= 0)
            emit rowPressed(row);
        // doubleClicked is emitted for any left double-click, even one that is not on a row.
        emit doubleClicked();
    }
    event->accept();
}

// ---------------------------------------------------------------- TitleHeader

TitleHeader::TitleHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Titles can be clicked, dragged to a new place and resized by hand; the last column does not
    // stretch.
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    // Tracking is needed on both the header and its viewport so that move events arrive with no
    // button held; these events drive the hover highlight.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The hovered title gets a highlight tint at alpha 40 of 255. The tint is inset by one pixel
    // so the section borders still show, and it is skipped while the header is disabled.
    if (logicalIndex == m_hover && isEnabled()) {
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlpha(40);
        painter->fillRect(rect.adjusted(1, 1, -1, -1), tint);
    }
}

void TitleHeader::setHover(int section)
{
    // Nothing is repainted when the section is unchanged. Otherwise, only the old and the new
    // section are repainted.
    if (section == m_hover)
        return;
    const int previous = m_hover;
    m_hover = section;
    if (previous >= 0)
        updateSection(previous);
    if (section >= 0)
        updateSection(section);
}

void TitleHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Off any section, the index is -1, which clears the hover. The base still gets the event, so
    // resizing and moving keep working.
    setHover(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

void TitleHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicks with any button but the left are swallowed and emit nothing.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The double-click's own press counts as a click on the title (sorting
    // again by the same column changes nothing), unless it is on a border.
    const QPoint at = event->position().toPoint();
    const int section = logicalIndexAt(at);
    if (section >= 0) {
        // For example, with a margin of 4 and a section from x=100 to x=180, a double-click at
        // x=150 counts as a title click. One at x=102 does not, because it is close enough to the
        // border to be a resize grip.
        const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int left = sectionViewportPosition(section);
        const int right = left + sectionSize(section);
        if (at.x() > left + margin && at.x() < right - margin)
            emit sectionClicked(section);
    }
    // Every left double-click emits doubleClicked, wherever it lands.
    emit doubleClicked();
    event->accept();
}

bool TitleHeader::viewportEvent(QEvent *event)
{
    // When the mouse leaves the viewport, no title stays highlighted.
    if (event->type() == QEvent::Leave)
        setHover(-1);
    return QHeaderView::viewportEvent(event);
}
