// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// A window manager cuts a caption that does not fit its title bar
// ("Cotaç… do dia"), and a window sized to its contents alone is often too
// narrow for it. Every window of ours keeps room for its whole caption.
namespace CaptionWidth {

// The width `window` needs for its caption: the caption in the title bar's
// font, and room for the bar's icon and buttons.
int needed(const QWidget &window);

// Keeps `window` at least needed() wide, beside whatever its layout asks
// for. Call once its title, flags and layout are set.
void keepWhole(QWidget &window);

} // namespace CaptionWidth
