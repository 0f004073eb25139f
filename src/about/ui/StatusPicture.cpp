#include "about/ui/StatusPicture.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

static void initAboutResources() { Q_INIT_RESOURCE(about); }

namespace about {

StatusPicture::StatusPicture(QWidget* parent) : ClickLabel(parent) {
    initAboutResources();
    setFixedSize(pictureSize());
    setOnline(false);
}

QImage StatusPicture::picture(bool online, qreal devicePixelRatio) {
    // Through the icon engine: the SVG drawn at this resolution, or where a build has no Qt SVG
    // (Windows) the PNG rendering made for it.
    const QIcon icon(online ? QStringLiteral(":/about/online.svg")
                            : QStringLiteral(":/about/offline.svg"));
    QImage image(pictureSize() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), pictureSize()));
    painter.end();
    return image;
}

void StatusPicture::setOnline(bool online) {
    online_ = online;
    setPixmap(QPixmap::fromImage(picture(online, devicePixelRatioF())));
    setToolTip(online ? QStringLiteral("作者在线，点击与作者交谈")
                      : QStringLiteral("作者不在线，点击给作者留言"));
    setAccessibleName(toolTip());
}

}  // namespace about
