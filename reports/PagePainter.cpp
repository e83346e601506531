// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PagePainter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double MicrometresPerMm = 1000.0;
constexpr double MmPerPoint = 25.4 / 72.0;
// Room a condensed figure leaves beside it, so that neighbours never touch.
constexpr double CondensedGapMm = 1.0;

// Line breaks and tabs in a cell are drawn as spaces: a cell is one line,
// and a break or a tab between words must not run them together. A CR LF
// pair is one break.
QString oneLine(const QString &text)
{
    const auto control = [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
    };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        line += control(c) ? QLatin1Char(' ') : c;
    }
    return line;
}

// A font at an exact pixel size with the glyphs and advances of the
// characters met so far. Texts are laid out glyph by glyph from these, which
// spares the shaping of every cell (a listing has millions of them) and keeps
// fractional sizes that QFont would round to whole pixels.
class FaceCache final {
public:
    FaceCache(const FontFace &wanted, double pixelSize)
        : m_wanted(wanted)
        , m_pixelSize(pixelSize)
    {
        QFont font(PagePainter::family(wanted.face));
        font.setStyleHint(QFont::SansSerif);
        font.setBold(wanted.bold);
        font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
        font.setHintingPreference(QFont::PreferVerticalHinting);
        font.setKerning(false);
        m_raw = QRawFont::fromFont(font);
        m_raw.setPixelSize(pixelSize);
        m_glyph.fill(Unknown);
    }

    bool matches(const FontFace &wanted, double pixelSize) const
    {
        return m_wanted == wanted && m_pixelSize == pixelSize;
    }
    const QRawFont &raw() const { return m_raw; }
    double ascent() const { return m_raw.ascent(); }
    double height() const { return m_raw.ascent() + m_raw.descent(); }

    // Glyphs and pen positions of a text; false when a character needs more
    // than this font's own glyph table (another script, a missing glyph).
    bool layout(const QString &text, std::vector<quint32> &glyphs, std::vector<QPointF> &positions,
                double &width)
    {
        const qsizetype n = text.size();
        glyphs.resize(size_t(n));
        positions.resize(size_t(n));
        double x = 0;
        const QChar *chars = text.constData();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = chars[i].unicode();
            if (c >= TableSize)
                return false;
            if (m_glyph[c] == Unknown)
                learn(c);
            if (m_glyph[c] == 0)
                return false;
            glyphs[size_t(i)] = m_glyph[c];
            positions[size_t(i)] = QPointF(x, 0);
            x += m_advance[c];
        }
        width = x;
        return true;
    }

private:
    static constexpr char16_t TableSize = 0x0250; // Latin, Latin-1 and Latin Extended
    static constexpr quint32 Unknown = 0xffffffffu;

    void learn(char16_t c)
    {
        const QChar ch(c);
        quint32 glyph = 0;
        int count = 1;
        if (!m_raw.isValid() || ch.isMark() || !m_raw.glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1)
            glyph = 0;
        QPointF advance;
        if (glyph != 0)
            m_raw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
        m_glyph[c] = glyph;
        m_advance[c] = advance.x();
    }

    FontFace m_wanted;
    double m_pixelSize;
    QRawFont m_raw;
    std::array<quint32, TableSize> m_glyph;
    std::array<double, TableSize> m_advance{};
};

// Faces are kept across pages: printing paints thousands of pages in the
// same few fonts. Painting happens in the user-interface thread only.
FaceCache &face(const FontFace &wanted, double pixelSize)
{
    static std::vector<std::unique_ptr<FaceCache>> faces;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i]->matches(wanted, pixelSize)) {
            if (i > 0)
                std::swap(faces[i], faces[0]);
            return *faces[0];
        }
    }
    if (faces.size() >= 12)
        faces.pop_back();
    faces.insert(faces.begin(), std::make_unique<FaceCache>(wanted, pixelSize));
    return *faces[0];
}

struct DeviceFont {
    FaceCache *face;
    QFont font; // for texts the glyph table cannot lay out
    QFontMetricsF metrics;
};

} // namespace

QString PagePainter::family(const QString &face)
{
    // Windows has Arial itself; elsewhere its metric-compatible twin serves.
    static const bool hasArial = QFontDatabase::hasFamily(QStringLiteral("Arial"));
    if (!hasArial && face.compare(QLatin1String("ARIAL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return face;
}

QFont PagePainter::font(const FontFace &wanted, double pixelsPerMm, const QPaintDevice *device)
{
    QFont f(family(wanted.face));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(wanted.bold);
    // The device turns points into pixels at its own dpi; scale so that the
    // text keeps its size on paper at the zoom or resolution asked for.
    const double deviceDpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    f.setPointSizeF(wanted.pointSize * pixelsPerMm * 25.4 / deviceDpi);
    // Design advances keep widths the same on screen and on paper.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    f.setKerning(false);
    return f;
}

void PagePainter::paint(QPainter &painter, const PageModel &page, QPointF origin, double pixelsPerMm,
                        int highlight)
{
    const double scale = pixelsPerMm / MicrometresPerMm;
    const auto toPixels = [&](const QRect &box) {
        return QRectF(origin.x() + box.x() * scale, origin.y() + box.y() * scale, box.width() * scale,
                      box.height() * scale);
    };

    std::vector<DeviceFont> fonts;
    fonts.reserve(size_t(page.fonts.size()));
    for (const FontFace &wanted : page.fonts) {
        const QFont f = font(wanted, pixelsPerMm, painter.device());
        fonts.push_back({&face(wanted, wanted.pointSize * MmPerPoint * pixelsPerMm), f,
                         QFontMetricsF(f, painter.device())});
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBackgroundMode(Qt::TransparentMode);
    QPen hairline(Qt::black, 0); // cosmetic: the thinnest line the device draws
    hairline.setCapStyle(Qt::FlatCap);
    painter.setPen(hairline);

    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    QGlyphRun run;
    GlyphSink *const sink = dynamic_cast<GlyphSink *>(painter.paintEngine());

    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const PlacedItem &item = page.items.at(i);
        const QRectF r = toPixels(item.box);
        if (item.kind == PlacedItem::Kind::Rule) {
            const double weight = std::max(1.0, item.weightPt * MmPerPoint * pixelsPerMm);
            painter.fillRect(QRectF(r.left(), r.top(), r.width(), weight), Qt::black);
            continue;
        }
        if (i == highlight)
            painter.fillRect(r, QColor(255, 230, 0));
        if (item.borders != NoBorder) {
            if (item.borders & BorderTop)
                painter.drawLine(r.topLeft(), r.topRight());
            if (item.borders & BorderBottom)
                painter.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
            if (item.borders & BorderLeft)
                painter.drawLine(r.topLeft(), r.bottomLeft());
            if (item.borders & BorderRight)
                painter.drawLine(r.topRight(), r.bottomRight());
        }
        if (item.text.isEmpty() || item.font >= fonts.size())
            continue;

        DeviceFont &df = fonts[item.font];
        const QString text = oneLine(item.text);
        double width = 0;
        const bool glyphRun = df.face->layout(text, glyphs, positions, width);
        double ascent = df.face->ascent();
        double height = df.face->height();
        if (!glyphRun) {
            width = df.metrics.horizontalAdvance(text);
            ascent = df.metrics.ascent();
            height = df.metrics.height();
        }
        // A figure wider than its box is condensed to the box's width less a
        // gap (the same on paper at any resolution); one that fits is drawn
        // as it always was.
        double condense = 1.0;
        if (item.figure && width > r.width() && width > 0) {
            const double room = std::max(r.width() - CondensedGapMm * pixelsPerMm, r.width() / 2);
            condense = room / width;
        }
        const double drawnWidth = width * condense;
        double x = r.left();
        if (item.alignment == TextAlign::Right)
            x = r.right() - drawnWidth;
        else if (item.alignment == TextAlign::Center)
            x = r.left() + (r.width() - drawnWidth) / 2;
        QPointF baseline(x, r.top() + ascent);

        // Only texts that overflow their box pay for a clip.
        const bool clip = !item.figure && (width > r.width() || height > r.height());
        const bool transformed = clip || condense < 1.0;
        if (transformed)
            painter.save();
        if (clip)
            painter.setClipRect(r, Qt::IntersectClip);
        if (condense < 1.0) {
            painter.translate(baseline);
            painter.scale(condense, 1.0);
            baseline = QPointF(0, 0);
        }
        if (glyphRun) {
            run.setRawFont(df.face->raw());
            run.setRawData(glyphs.data(), positions.data(), int(glyphs.size()));
            if (sink)
                sink->drawGlyphs(painter, baseline, run, text);
            else
                painter.drawGlyphRun(baseline, run);
        } else {
            painter.setFont(df.font);
            painter.drawText(baseline, text);
        }
        if (transformed)
            painter.restore();
    }
    painter.restore();
}
