#include "deskclock/ui/EffectLabel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace deskclock {

namespace {

double Luma(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

// A shadow darkens what it falls on; only on a ground too dark for that to show is it light.
// Where a shadow of 180 would darken the ground by less than 96 (a mid grey, the time's default
// among them), it is darker, up to black: of the one-pixel edge that a small text's strokes
// leave it, a pale shadow fades into the ground wherever a font draws its edges soft.
QColor ShadowOn(const QColor& ground) {
    const double luma = Luma(ground);
    if (luma < 64) return QColor(255, 255, 255, 180);
    const int alpha = static_cast<int>(std::ceil(255.0 * 96.0 / luma));
    return QColor(0, 0, 0, std::clamp(alpha, 180, 255));
}

}  // namespace

EffectLabel::EffectLabel(LookPart part, QWidget* parent) : QLabel(parent), part_(part) {
    // The window under a line without a fill shows through it.
    setAutoFillBackground(false);
    applyFont();
}

void EffectLabel::setEffect(TextEffect effect) {
    effect_ = effect;
    update();
}

void EffectLabel::setTextColour(const QColor& colour) {
    textColour_ = colour;
    update();
}

void EffectLabel::setFill(std::optional<QColor> colour) {
    fill_ = colour;
    update();
}

void EffectLabel::setFontName(const QString& name) {
    fontName_ = name;
    applyFont();
}

void EffectLabel::setBold(bool bold) {
    bold_ = bold;
    applyFont();
}

void EffectLabel::setHeldSize(int size) {
    heldSize_ = size;
    applyFont();
}

void EffectLabel::applyFont() {
    QFont f = font();
    // One family, taken as a whole: a name with a comma in it is still one name.
    f.setFamilies(fontName_.isEmpty() ? QStringList() : QStringList{fontName_});
    f.setBold(bold_);
    f.setPointSize(DrawnPointSize(heldSize_, part_));
    setFont(f);
    update();
}

// The edges of an effect are a rim of one pixel, two on a large font: wider, the light and the
// shade become copies of the text beside it, and a large clock reads as a blurred double image.
int EffectLabel::effectOffset() const { return std::clamp(fontMetrics().height() / 48, 1, 2); }

QColor EffectLabel::ground() const { return fill_ ? *fill_ : palette().color(QPalette::Window); }

QSize EffectLabel::roomFor(const QStringList& samples) const {
    // The ink, not the font's line height: a CJK font's line is half as high again as its
    // characters, and the design's 12-pixel lines hold 9-point characters.
    const QFontMetrics fm = fontMetrics();
    int width = fm.horizontalAdvance(text());
    int height = fm.tightBoundingRect(text()).height();
    for (const QString& s : samples) {
        width = std::max(width, fm.horizontalAdvance(s));
        height = std::max(height, fm.tightBoundingRect(s).height());
    }
    const int extra = 2 * effectOffset();
    return {width + extra + 2, height + extra};
}

void EffectLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (fill_) p.fillRect(rect(), *fill_);
    p.setFont(font());
    const QRect r = contentsRect();
    const QString t = text();
    const int d = effectOffset();
    // The ink of the text sits in the middle of the line, with room for the effect's edges.
    const QFontMetrics fm = fontMetrics();
    const QRect ink = fm.tightBoundingRect(t);
    const int advance = fm.horizontalAdvance(t);
    const int x =
        alignment() & Qt::AlignHCenter ? r.left() + (r.width() - advance) / 2 : r.left() + d + 1;
    const int baseline = r.top() + (r.height() - ink.height()) / 2 - ink.top();
    const auto draw = [&](const QColor& colour, int dx, int dy) {
        p.setPen(colour);
        p.drawText(QPoint(x + dx, baseline + dy), t);
    };
    // Light comes from the top left: a sunken text has its shade on the upper left edge and its
    // light on the lower right, a raised one the other way round.
    const QColor shade(0, 0, 0, 170), light(255, 255, 255, 200);
    switch (effect_) {
        case TextEffect::Plain:
            break;
        case TextEffect::Sunken:
            draw(shade, -d, -d);
            draw(light, d, d);
            break;
        case TextEffect::Raised:
            draw(light, -d, -d);
            draw(shade, d, d);
            break;
        case TextEffect::Shadowed:
            // Judged against the ground it falls on, not the text: a light shadow under the blue
            // text of a new database's lower lines vanished into their light grey.
            // One copy, one or two pixels down and right: two of them smudge a small text.
            draw(ShadowOn(ground()), d, d);
            break;
    }
    draw(textColour_, 0, 0);
}

}  // namespace deskclock
