#pragma once

#include <QColor>
#include <QPushButton>

namespace deskclock {

// A button that shows a colour and lets the user choose another in the colour dialog.
class ColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit ColourPicker(const QColor& colour, QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    // Shows `colour` and tells chosen(), as a choice in the dialog does.
    void chooseColour(const QColor& colour);
    // Shows `colour`, telling nobody.
    void showColour(const QColor& colour);

Q_SIGNALS:
    void chosen(const QColor& colour);

private:
    void openDialog();
    void showSwatch();

    QColor colour_;
};

}  // namespace deskclock
