#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>

namespace tools {

// The sizes desktops look for under icons/hicolor/<n>x<n>/apps; a Windows .ico holds the same.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// An SVG drawn at `size`; a null image when the SVG cannot be read.
inline QImage RenderSvg(const QString& svgPath, QSize size) {
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The program's SVG icon drawn at size × size; a null image when the SVG cannot be read.
inline QImage RenderIcon(const QString& svgPath, int size) {
    return RenderSvg(svgPath, QSize(size, size));
}

// The SVG pictures the program draws (resources/<name>.svg) and the size it draws each at, in
// logical pixels. Windows builds have no Qt SVG: they carry resources/windows/<name>.png and
// <name>@2x.png, rendered from these, and lanzhou.ico in place of icons/lanzhou.svg.
struct Picture {
    const char* name;
    int width;
    int height;
};
inline constexpr Picture kPictures[] = {
    {"skin/close_normal", 43, 18}, {"skin/close_hover", 43, 18}, {"skin/close_pressed", 43, 18},
    {"skin/nav_current", 43, 48},  {"skin/nav_hover", 43, 48},   {"skin/nav_pressed", 43, 48},
    {"skin/nav_search", 22, 22},   {"skin/nav_add", 22, 22},     {"skin/nav_edit", 22, 22},
    {"skin/nav_settings", 22, 22}, {"skin/nav_alarm", 22, 22},   {"skin/nav_about", 22, 22},
    {"about/online", 64, 20},      {"about/offline", 64, 20},
};
inline constexpr int kPictureScales[] = {1, 2};

// resources/windows/<name>.png, or <name>@2x.png for scale 2 (Qt's name for a 2x picture).
inline QString PicturePngName(const char* name, int scale) {
    return QString::fromLatin1(name) +
           (scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale));
}

// A Windows icon file holding `images` (each square, at most 256 pixels) as PNG entries, which
// Windows reads since Vista. Qt writes an .ico of one image only.
inline QByteArray IcoFile(const QList<QImage>& images) {
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return {};
        pngs.push_back(png);
    }
    QByteArray ico(6 + 16 * pngs.size(), '\0');
    auto put16 = [&ico](qsizetype at, quint16 v) { qToLittleEndian(v, ico.data() + at); };
    auto put32 = [&ico](qsizetype at, quint32 v) { qToLittleEndian(v, ico.data() + at); };
    put16(2, 1);  // an icon, not a cursor
    put16(4, quint16(pngs.size()));
    quint32 offset = quint32(ico.size());
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const qsizetype entry = 6 + 16 * i;
        const int side = images[i].width();
        ico[entry] = ico[entry + 1] = char(side >= 256 ? 0 : side);  // 0 stands for 256
        put16(entry + 4, 1);                                         // colour planes
        put16(entry + 6, 32);                                        // bits per pixel
        put32(entry + 8, quint32(pngs[i].size()));
        put32(entry + 12, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs) ico += png;
    return ico;
}

}  // namespace tools
