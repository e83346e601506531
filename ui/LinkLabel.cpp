// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LinkLabel.h"

#include <QFocusEvent>

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Only the keyboard brings the focus here: a click on a link leaves it
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QLabel::linkHovered, this, [this](const QString &href) { setToolTip(FLinkTips.value(href)); });
}

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason)
        focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        focusNextPrevChild(false);
}
