// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ClickableImage.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

// The natural size comes from the image header read by QImageReader; if the resource cannot be
// read it is empty and paintEvent draws nothing.
ClickableImage::ClickableImage(const QString &resource, QWidget *parent)
    : QWidget(parent)
    , m_picture(resource)
    , m_naturalSize(QImageReader(resource).size())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ClickableImage::paintEvent(QPaintEvent *)
{
    if (m_naturalSize.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred at its own proportions inside the control.
    QSizeF size = m_naturalSize;
    // Fits inside the control at its own proportions: a 440×340 picture in a 300×170 control
    // becomes 220×170, and the next line offsets it by 40 on the left.
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    // Asks the icon for the device pixel ratio, so high-DPI screens get a sharper source.
    const QPixmap pixmap = m_picture.pixmap(size.toSize(), devicePixelRatioF());
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

void ClickableImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release inside the control counts, so pressing and dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
