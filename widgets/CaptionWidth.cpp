// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CaptionWidth.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace {

// The window's icon, the margins and a close button; each further button
// (minimise, maximise) takes as much again as a close button.
constexpr int TitleBarRoom = 140;
constexpr int ButtonWidth = 46;

} // namespace

namespace CaptionWidth {

int needed(const QWidget &window)
{
    // Title bars draw the caption in bold, about the size of the system's
    // text; the window's own font (a skin's Verdana) plays no part there.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    int room = TitleBarRoom;
    const Qt::WindowFlags flags = window.windowFlags();
    for (Qt::WindowType button : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
        if (flags.testFlag(button))
            room += ButtonWidth;
    }
    return QFontMetrics(titleFont).horizontalAdvance(window.windowTitle()) + room;
}

void keepWhole(QWidget &window)
{
    const int width = needed(window);
    if (window.minimumWidth() == window.maximumWidth()) {
        // A window of fixed size was laid out by hand for that size.
        if (window.width() < width)
            window.setFixedWidth(width);
        return;
    }
    // A spacer as wide as the caption joins the layout, so the layout's own
    // minimum still counts where it is the larger.
    auto *spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto *grid = qobject_cast<QGridLayout *>(window.layout()))
        grid->addItem(spacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    else if (QLayout *layout = window.layout())
        layout->addItem(spacer);
    else {
        delete spacer;
        window.setMinimumWidth(std::max(window.minimumWidth(), width));
    }
    if (window.width() < width)
        window.resize(width, window.height());
}

} // namespace CaptionWidth
