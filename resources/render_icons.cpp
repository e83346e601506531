// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool, the one that turns pictures into PNG: draws each SVG
// picture as PNG at its own size (name.png) and at twice that size
// (name@2x.png, which Qt picks on high-DPI screens), so the program itself
// needs no SVG renderer. With --ico it draws the program's icon as a Windows
// icon file for the .exe; with --sizes as the square PNGs of the desktops'
// icon theme (<folder>/<size>x<size>/apps/<name>.png).
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <QFile>

#include <cstdio>

namespace {

QImage draw(QSvgRenderer &renderer, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

// An .ico of PNG entries (what Windows reads since Vista) at the sizes
// Explorer, the Start menu and the taskbar ask for.
bool writeIco(QSvgRenderer &renderer, const QString &path)
{
    QList<QByteArray> pngs;
    const QList<int> sizes{16, 24, 32, 48, 64, 256};
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(renderer, QSize(size, size)).save(&buffer, "PNG"))
            return false;
        pngs << png;
    }
    QByteArray ico;
    auto put16 = [&ico](quint16 v) { ico.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(0); // reserved
    put16(1); // icon
    put16(quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const quint8 side = sizes[i] >= 256 ? 0 : quint8(sizes[i]); // 0 stands for 256
        ico.append(char(side)).append(char(side)).append(char(0)).append(char(0));
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        ico.append(png);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size() && out.flush();
}

bool writeThemeSizes(QSvgRenderer &renderer, const QString &folder, const QString &name, char **sizes, int count)
{
    for (int i = 0; i < count; ++i) {
        const int size = QByteArray(sizes[i]).toInt();
        const QString dir = folder + QStringLiteral("/%1x%1/apps").arg(size);
        if (size <= 0 || !QDir().mkpath(dir)
            || !draw(renderer, QSize(size, size)).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG"))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--sizes") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QSvgRenderer renderer(QString::fromLocal8Bit(argv[4]));
        if (!renderer.isValid()
            || !writeThemeSizes(renderer, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv + 5,
                                argc - 5)) {
            std::fprintf(stderr, "render_icons: cannot draw %s in the theme's sizes\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && qstrcmp(argv[1], "--ico") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QSvgRenderer renderer(QString::fromLocal8Bit(argv[3]));
        if (!renderer.isValid() || !writeIco(renderer, QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "render_icons: cannot make %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons <output-folder> <picture.svg>...\n"
                             "       render_icons --ico <output.ico> <picture.svg>\n"
                             "       render_icons --sizes <theme-folder> <name> <picture.svg> <size>...\n");
        return 2;
    }
    // Text in the logos needs the font database, which needs a platform;
    // offscreen works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "render_icons: cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString svg = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer renderer(svg);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
            std::fprintf(stderr, "render_icons: %s is not a picture\n", argv[i]);
            return 1;
        }
        const QString base = QFileInfo(svg).completeBaseName();
        for (const int scale : {1, 2}) {
            const QImage image = draw(renderer, renderer.defaultSize() * scale);
            const QString name = base + (scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale))
                + QStringLiteral(".png");
            if (!image.save(out.filePath(name), "PNG")) {
                std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(out.filePath(name)));
                return 1;
            }
        }
    }
    return 0;
}
