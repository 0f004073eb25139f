#include "about/ui/StatusPicture.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initAboutResources() { Q_INIT_RESOURCE(about); }

namespace about {

StatusPicture::StatusPicture(QWidget* parent) : ClickLabel(parent) {
    initAboutResources();
    setFixedSize(pictureSize());
    setOnline(false);
}

QImage StatusPicture::picture(bool online, qreal devicePixelRatio) {
    QSvgRenderer svg(online ? QStringLiteral(":/about/online.svg")
                            : QStringLiteral(":/about/offline.svg"));
    QImage image(pictureSize() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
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
