// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PreviewPageView.h"

#include "reports/PagePainter.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

PreviewPageView::PreviewPageView(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills its whole rectangle with the desk colour, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void PreviewPageView::setPage(std::shared_ptr<const PageModel> page, int highlight)
{
    // A page on paper of the same size only repaints; a different size also resizes the widget and
    // informs the layout.
    const QSize before = paperPixels();
    m_page = std::move(page);
    m_highlight = highlight;
    if (paperPixels() != before) {
        resize(sizeHint());
        updateGeometry();
    }
    update();
}

void PreviewPageView::setPixelsPerMm(double pixelsPerMm)
{
    // Zero, negative or unchanged zoom is ignored.
    if (pixelsPerMm <= 0 || pixelsPerMm == m_pixelsPerMm)
        return;
    m_pixelsPerMm = pixelsPerMm;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize PreviewPageView::paperPixels() const
{
    if (!m_page)
        return QSize(0, 0);
    // Paper sizes are in thousandths of a millimetre: 210000 at 3.78 pixels per mm gives
    // lround(793.8) = 794.
    return QSize(int(std::lround(m_page->paper.width() / 1000.0 * m_pixelsPerMm)),
                 int(std::lround(m_page->paper.height() / 1000.0 * m_pixelsPerMm)));
}

QSize PreviewPageView::sizeHint() const
{
    return paperPixels() + QSize(2 * Desk, 2 * Desk);
}

void PreviewPageView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_page)
        return;
    // Centred when the view is wider than the paper (whole-page zoom).
    const QSize paper = paperPixels();
    // On a narrow view the paper stays Desk pixels from the edge instead of leaving the screen.
    const int x = std::max(Desk, (width() - paper.width()) / 2);
    const int y = std::max(Desk, (height() - paper.height()) / 2);
    const QRect sheet(QPoint(x, y), paper);
    // The shadow is painted before the sheet, so only its lower and right edges show.
    p.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(sheet, Qt::white);
    p.setClipRect(sheet);
    PagePainter::paint(p, *m_page, QPointF(x, y), m_pixelsPerMm, m_highlight);
}
