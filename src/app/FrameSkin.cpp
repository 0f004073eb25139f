#include "app/FrameSkin.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace app {

namespace {

// The icon engine renders SVG at the screen's resolution and keeps the pixmaps it made.
QIcon svgIcon(const QString& path) { return QIcon(path); }

// The glyph's shape in `colour`, drawn crisp at the device's resolution.
QPixmap tintedGlyph(const QString& path, QSize size, qreal dpr, const QColor& colour) {
    QImage image = svgIcon(path).pixmap(size, dpr).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    p.end();
    return QPixmap::fromImage(std::move(image));
}

const QColor kGlyphOnPlate(0x1a, 0x5f, 0xb4);

}  // namespace

QRegion roundedWindowRegion(QSize size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height() + 10), 6, 6);
    return QRegion(path.toFillPolygon().toPolygon());
}

void paintFrameBackground(QPainter& p, QSize size) {
    const int w = size.width();
    QLinearGradient title(0, 0, 0, kTitleBandHeight);
    title.setColorAt(0, QColor(0x5a, 0xa6, 0xee));
    title.setColorAt(0.5, QColor(0x3b, 0x8b, 0xe0));
    title.setColorAt(1, QColor(0x2a, 0x77, 0xd0));
    p.fillRect(QRect(0, 0, w, kTitleBandHeight), title);

    const int navBottom = kPagesTop - 1;
    QLinearGradient nav(0, kTitleBandHeight, 0, navBottom);
    nav.setColorAt(0, QColor(0x24, 0x6d, 0xc8));
    nav.setColorAt(1, QColor(0x17, 0x55, 0xa6));
    p.fillRect(QRect(0, kTitleBandHeight, w, navBottom - kTitleBandHeight), nav);
    // A light rule between the bands and a dark one under the navigation.
    p.fillRect(QRect(0, kTitleBandHeight, w, 1), QColor(255, 255, 255, 60));
    p.fillRect(QRect(0, navBottom, w, 1), QColor(0x0f, 0x45, 0x88));

    p.fillRect(QRect(0, kPagesTop, w, size.height() - kPagesTop), QColor(0xee, 0xf4, 0xfb));

    // The border labels draw the straight edges; the round top corners get their arc here.
    p.setPen(QColor(0x0f, 0x45, 0x88));
    p.drawRoundedRect(QRectF(0, 0, w - 1, size.height() + 10), 6, 6);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    icon_.paint(&p, rect());
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

ImageButton::ImageButton(QString normal, QString hover, QString pressed, QWidget* parent)
    : QPushButton(parent),
      normal_(std::move(normal)),
      hover_(std::move(hover)),
      pressed_(std::move(pressed)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString& face = isDown() ? pressed_ : (underMouse() ? hover_ : normal_);
    svgIcon(face).paint(&p, rect());
}

NavButton::NavButton(const QString& caption, QString glyph, QWidget* parent)
    : QPushButton(caption, parent), glyph_(std::move(glyph)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void NavButton::setCurrent(bool current) {
    current_ = current;
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, current ? QColor(0xFF, 0, 0) : QColor(0xFF, 0xFF, 0xFF));
    setPalette(pal);
    update();
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect r = rect();
    if (current_)
        svgIcon(QStringLiteral(":/skin/nav_current.svg")).paint(&p, r);
    else if (isDown())
        svgIcon(QStringLiteral(":/skin/nav_pressed.svg")).paint(&p, r);
    else if (underMouse())
        svgIcon(QStringLiteral(":/skin/nav_hover.svg")).paint(&p, r);

    const QSize glyphSize(22, 22);
    const QColor glyphColour = current_ ? kGlyphOnPlate : textColour();
    const QPoint glyphAt((r.width() - glyphSize.width()) / 2, 5);
    p.drawPixmap(glyphAt, tintedGlyph(glyph_, glyphSize, devicePixelRatioF(), glyphColour));

    QFont f = font();
    f.setPixelSize(12);
    f.setBold(current_);
    p.setFont(f);
    p.setPen(textColour());
    p.drawText(QRect(0, 29, r.width(), 17), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            // The window system moves the window as by its caption and snaps it as usual.
            if (QWindow* handle = window_->windowHandle(); handle && handle->startSystemMove())
                return true;
            following_ = true;
            grabOffset_ = e->globalPosition().toPoint() - window_->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!following_ || !(e->buttons() & Qt::LeftButton)) break;
            window_->move(e->globalPosition().toPoint() - grabOffset_);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (following_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                following_ = false;
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app
