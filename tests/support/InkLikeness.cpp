// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/InkLikeness.h"

#include <QImage>

#include <cmath>
#include <vector>

namespace {

// Sums, for each pixel column, how dark its pixels are as 255 minus their gray level, so white
// adds 0 and black adds 255; a black column 3 pixels high scores 765.
std::vector<double> columnInk(const QImage &image)
{
    std::vector<double> ink(size_t(image.width()), 0.0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[size_t(x)] += 255 - qGray(image.pixel(x, y));
    return ink;
}

} // namespace

double inkLikeness(const QImage &a, const QImage &b)
{
    const std::vector<double> pa = columnInk(a);
    const std::vector<double> pb = columnInk(b);
    // Images of different widths, or with no columns, cannot be compared column by column and
    // score 0.
    if (pa.size() != pb.size() || pa.empty())
        return 0.0;
    const double n = double(pa.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        ma += pa[i] / n;
        mb += pb[i] / n;
    }
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < pa.size(); ++i) {
        ab += (pa[i] - ma) * (pb[i] - mb);
        aa += (pa[i] - ma) * (pa[i] - ma);
        bb += (pb[i] - mb) * (pb[i] - mb);
    }
    // This is the Pearson correlation of the two profiles; a flat profile, such as a blank image,
    // has no variance and scores 0 instead of dividing by zero.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}
