/*
 * Redraws the button's icon and tooltip from one held colour whenever it is set; a click leads
 * through the dialog to chooseColour, which alone emits chosen.
 */
#include "deskclock/ui/ColourPicker.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace deskclock {

ColourPicker::ColourPicker(const QColor& colour, QWidget* parent)
    : QPushButton(parent), colour_(colour) {
    showSwatch();
    connect(this, &QPushButton::clicked, this, &ColourPicker::openDialog);
}

void ColourPicker::chooseColour(const QColor& colour) {
    colour_ = colour;
    showSwatch();
    Q_EMIT chosen(colour_);
}

void ColourPicker::showColour(const QColor& colour) {
    colour_ = colour;
    showSwatch();
}

void ColourPicker::openDialog() {
    // Not a nested loop: the dialog answers through its signal, and the page stays alive.
    auto* dialog = new QColorDialog(colour_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // colorSelected comes only when the dialog is accepted, so cancelling leaves the colour as it
    // was.
    connect(dialog, &QColorDialog::colorSelected, this, &ColourPicker::chooseColour);
    dialog->open();
}

void ColourPicker::showSwatch() {
    QPixmap swatch(36, 12);
    swatch.fill(colour_);
    QPainter p(&swatch);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle: 35 × 11 just
    // fits the 36 × 12 pixmap.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    setToolTip(colour_.name(QColor::HexRgb));
}

}  // namespace deskclock
