// Renders the program's SVG icon to the PNG sizes of the hicolor theme. Run by hand after the
// SVG changes, and commit what it writes:
//     cmake --build build --target icons
// Usage: lanzhou_render_icons <icon.svg> <hicolor folder>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "IconRender.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <icon.svg> <hicolor folder>\n", argv[0]);
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QDir hicolor(QString::fromLocal8Bit(argv[2]));
    for (const int size : tools::kIconSizes) {
        const QImage image = tools::RenderIcon(svg, size);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        const QString folder = hicolor.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = folder + QStringLiteral("/lanzhou.png");
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
