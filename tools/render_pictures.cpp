// Renders the SVG pictures the program draws to the PNGs (1x and 2x) and the .ico a Windows
// build carries in their place, as it has no Qt SVG. Run by hand after an SVG changes, and
// commit what it writes:
//     cmake --build build --target windows_pictures
// Usage: lanzhou_render_pictures <resources folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "IconRender.h"

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    const QDir windows(resources.filePath(QStringLiteral("windows")));
    for (const tools::Picture& picture : tools::kPictures) {
        const QString svg = resources.filePath(QString::fromLatin1(picture.name) + u".svg");
        for (const int scale : tools::kPictureScales) {
            const QImage image =
                tools::RenderSvg(svg, QSize(picture.width, picture.height) * scale);
            QByteArray png;
            QBuffer buffer(&png);
            if (image.isNull() || !buffer.open(QIODevice::WriteOnly) ||
                !image.save(&buffer, "PNG")) {
                std::fprintf(stderr, "cannot render %s\n", qPrintable(svg));
                return 1;
            }
            if (!write(windows.filePath(tools::PicturePngName(picture.name, scale)), png)) return 1;
        }
    }
    QList<QImage> icons;
    for (const int size : tools::kIconSizes)
        icons.push_back(
            tools::RenderIcon(resources.filePath(QStringLiteral("icons/lanzhou.svg")), size));
    const QByteArray ico = tools::IcoFile(icons);
    if (ico.isEmpty()) {
        std::fprintf(stderr, "cannot render the icon\n");
        return 1;
    }
    return write(windows.filePath(QStringLiteral("lanzhou.ico")), ico) ? 0 : 1;
}
