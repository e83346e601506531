// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QImage;

// How alike two drawings of a text of the same size are: the correlation of
// their ink per pixel column, from -1 to 1. A text and the same text drawn
// narrower line up glyph after glyph (above 0.8); a text cut short does not
// (below 0.4). For telling a condensed figure from a clipped one.
double inkLikeness(const QImage &a, const QImage &b);
