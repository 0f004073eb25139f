#pragma once

#include <QPushButton>

namespace platform {

// A push button as wide as its text needs, with the style's margins around it: Fusion makes
// every push button at least 80 pixels wide, which a row of a 267-pixel window cannot always
// spare. Follows the font, so a larger one never cuts the text.
class TextButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace platform
