// Build-time tool: draws each SVG picture as PNG at its own size (name.png)
// and at twice that size (name@2x.png, which Qt picks on high-DPI screens),
// so the program itself needs no SVG renderer.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icons <output-folder> <picture.svg>...\n");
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
            QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            painter.end();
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
