#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a top-level window whose frame is `frame` in size may open at `wanted` (its frame's
// top-left) so that the whole of it, title bar first, lies in the available area (the screen
// without its panels) of one of `areas`: the area it overlaps most, else the one nearest to it.
// A window larger than the area keeps its top-left corner at the area's.
QPoint PlaceInAreas(QPoint wanted, QSize frame, const QList<QRect>& areas);

// The same over the screens of this desktop, as they are now (a monitor unplugged, a smaller
// screen or a new scale factor since the position was stored).
QPoint PlaceOnScreen(QPoint wanted, QSize frame);

// Moves `window` (not yet shown) to the middle of `over`'s frame, within the screen.
void CentreOver(QWidget* window, const QWidget* over);

}  // namespace platform
