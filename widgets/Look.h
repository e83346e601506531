// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

// The program's own light look, standing for the skin every window applies:
// the fonts, the style sheet and the pictures.
namespace Look {

// Verdana at a size in pixels; fontconfig hands out the metric-close
// substitute where Verdana itself is missing.
QFont verdana(int pixelSize, bool bold = false);

QString styleSheet();

// A picture of resources/icons by its file name without ".svg" (embedded as
// PNG at 1x and 2x).
QIcon icon(const QString &name);

} // namespace Look
