// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QLabel>

// A rich-text label whose links are stops of the tab order: Tab into it
// lands on its first link (Shift+Tab on its last), Tab goes from link to
// link and on out of it, Enter follows the link with the focus. A plain
// QLabel takes one Tab for itself first, with nothing to show for it.
class LinkLabel final : public QLabel {
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    // The tool tip shown while the mouse rests on the link to `href`.
    void setLinkToolTip(const QString &href, const QString &tip) { FLinkTips.insert(href, tip); }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QHash<QString, QString> FLinkTips;
};
