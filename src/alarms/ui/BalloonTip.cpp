#include "alarms/ui/BalloonTip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "alarms/BalloonMarkup.h"

namespace alarms {

BalloonTip::BalloonTip(bool withImage, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 12, 8);
    layout->setSpacing(8);
    if (withImage) {
        image_ = new QLabel(this);
        image_->setObjectName(QStringLiteral("标签气球图像"));
        const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
        image_->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
        image_->setAlignment(Qt::AlignTop);
        layout->addWidget(image_);
    }
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("标签气球文字"));
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(label_);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonTip::showBalloon(const QString& markup, const QString& plainText, QPoint at,
                             int msecs) {
    text_ = markup + plainText;
    anchor_ = at;
    label_->setText(BalloonMarkupToHtml(markup, plainText));
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at, size());
    QPoint topLeft = at;
    if (topLeft.x() + width() > area.right() + 1) topLeft.rx() = at.x() - width();
    if (topLeft.y() + height() > area.bottom() + 1) topLeft.ry() = at.y() - height();
    topLeft.rx() =
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - width()));
    topLeft.ry() =
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height()));
    move(topLeft);
    const bool wasShown = isVisible();
    show();
    if (wasShown) raise();  // a new window opens on top anyway
    hideTimer_.start(msecs);
}

void BalloonTip::mousePressEvent(QMouseEvent*) { hide(); }

void BalloonTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.setBrush(QColor(0xff, 0xff, 0xe1));  // the colour of a classic balloon tip
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace alarms
