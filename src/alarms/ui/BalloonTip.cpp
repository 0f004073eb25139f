#include "alarms/ui/BalloonTip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "alarms/BalloonMarkup.h"

namespace alarms {

namespace {

constexpr int kGap = 4;
// Wider texts wrap.
constexpr int kTextWidth = 420;

QRect screenArea(QPoint at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(at, QSize(kTextWidth, kTextWidth));
}

int clampTo(int v, int low, int size, int highEnd) {
    return std::clamp(v, low, std::max(low, highEnd - size));
}

}  // namespace

std::vector<QRect> StackBalloons(const QRect& area, QPoint at, const std::vector<QSize>& sizes) {
    std::vector<QRect> placed;
    if (sizes.empty()) return placed;
    const QSize first = sizes.front().boundedTo(area.size());
    const bool left = at.x() + first.width() > area.right() + 1;
    const bool up = at.y() + first.height() > area.bottom() + 1;
    int column = at.x();  // the column's edge at the point: its right edge if left, else its left
    int columnWidth = 0;
    int edge = at.y();  // where the next balloon begins: its bottom if up, else its top
    for (const QSize& wanted : sizes) {
        const QSize size = wanted.boundedTo(area.size());
        int y = up ? edge - size.height() : edge;
        // No room left in this column: the next one, further in from the screen's edge.
        if (!placed.empty() && (up ? y < area.top() : y + size.height() > area.bottom() + 1)) {
            column = left ? column - columnWidth - kGap : column + columnWidth + kGap;
            columnWidth = 0;
            edge = at.y();
            y = up ? edge - size.height() : edge;
        }
        const int x = left ? column - size.width() : column;
        const QRect r(clampTo(x, area.left(), size.width(), area.right() + 1),
                      clampTo(y, area.top(), size.height(), area.bottom() + 1), size.width(),
                      size.height());
        placed.push_back(r);
        columnWidth = std::max(columnWidth, r.width());
        edge = up ? r.top() - kGap : r.bottom() + 1 + kGap;
    }
    return placed;
}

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
    label_->setWordWrap(true);
    label_->setMaximumWidth(kTextWidth);
    layout->addWidget(label_);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonTip::setBalloon(const QString& markup, const QString& plainText, QPoint at, int msecs) {
    text_ = markup + plainText;
    anchor_ = at;
    msecs_ = msecs;
    setMaximumSize(screenArea(at).size());
    label_->setText(BalloonMarkupToHtml(markup, plainText));
    adjustSize();
}

void BalloonTip::showAt(const QRect& place) {
    setGeometry(place);
    const bool wasShown = isVisible();
    show();
    if (wasShown) raise();  // a new window opens on top anyway
    if (msecs_ > 0)
        hideTimer_.start(msecs_);
    else
        hideTimer_.stop();
}

void BalloonTip::showBalloon(const QString& markup, const QString& plainText, QPoint at,
                             int msecs) {
    setBalloon(markup, plainText, at, msecs);
    showAt(StackBalloons(screenArea(at), at, {size()}).front());
}

void BalloonTip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hideTimer_.stop();
    Q_EMIT hidden();
}

void BalloonTip::mousePressEvent(QMouseEvent*) { hide(); }

void BalloonTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.setBrush(QColor(0xff, 0xff, 0xe1));  // the colour of a classic balloon tip
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void BalloonStack::show(BalloonTip& balloon, const QString& markup, const QString& plainText,
                        QPoint at, int msecs) {
    std::erase(shown_, &balloon);
    balloon.setBalloon(markup, plainText, at, msecs);
    // The newest goes furthest from the point, so those already read stay where they are.
    shown_.emplace_back(&balloon);
    connect(&balloon, &BalloonTip::hidden, this, &BalloonStack::closeUp, Qt::UniqueConnection);
    place(&balloon);
}

void BalloonStack::place(BalloonTip* showing) {
    std::erase_if(shown_, [showing](const QPointer<BalloonTip>& b) {
        return !b || (b != showing && !b->isVisible());
    });
    if (shown_.empty()) return;
    std::vector<QSize> sizes;
    for (const QPointer<BalloonTip>& b : shown_) sizes.push_back(b->size());
    const QPoint at = shown_.back()->anchor();
    const std::vector<QRect> places = StackBalloons(screenArea(at), at, sizes);
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i] == showing)
            shown_[i]->showAt(places[i]);
        else
            shown_[i]->setGeometry(places[i]);
    }
}

}  // namespace alarms
