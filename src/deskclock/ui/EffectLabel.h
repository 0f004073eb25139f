#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

#include "deskclock/ClockLook.h"

namespace deskclock {

// A line of the clock window that draws its own text effect (通常, 凹入, 凸出, 阴影) and holds
// its look as set, so the look can be read back exactly: the font name as given, whatever its
// characters, and the size as typed, even one that is drawn otherwise (DrawnPointSize).
// The edges of an effect are a light and a shaded rim; the shadow is dark, or light on a dark
// ground, so that it shows on whatever lies behind the text, even text of the ground's colour.
class EffectLabel : public QLabel {
    Q_OBJECT
public:
    EffectLabel(LookPart part, QWidget* parent = nullptr);

    TextEffect effect() const { return effect_; }
    void setEffect(TextEffect effect);
    QColor textColour() const { return textColour_; }
    void setTextColour(const QColor& colour);
    // A label with a fill paints its own background; one without shows the window behind it.
    std::optional<QColor> fill() const { return fill_; }
    void setFill(std::optional<QColor> colour);
    QString fontName() const { return fontName_; }
    void setFontName(const QString& name);
    bool isBold() const { return bold_; }
    void setBold(bool bold);
    int heldSize() const { return heldSize_; }
    void setHeldSize(int size);

    // The room the text needs, effect included, for the widest of `samples` and the text.
    QSize roomFor(const QStringList& samples) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFont();
    int effectOffset() const;
    // What shows behind the text: its own fill, or the window's background.
    QColor ground() const;

    LookPart part_;
    TextEffect effect_ = TextEffect::Plain;
    QColor textColour_ = Qt::black;
    std::optional<QColor> fill_;
    QString fontName_;
    bool bold_ = false;
    int heldSize_ = 0;
};

}  // namespace deskclock
