#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace platform {

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64{both.width()} * both.height();
}

qint64 distanceSquared(const QRect& area, QPoint p) {
    const qint64 dx = p.x() < area.left() ? area.left() - p.x()
                                          : (p.x() > area.right() ? p.x() - area.right() : 0);
    const qint64 dy = p.y() < area.top() ? area.top() - p.y()
                                         : (p.y() > area.bottom() ? p.y() - area.bottom() : 0);
    return dx * dx + dy * dy;
}

int clampStart(int wanted, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

}  // namespace

QPoint PlaceInAreas(QPoint wanted, QSize frame, const QList<QRect>& areas) {
    if (areas.isEmpty()) return wanted;
    const QRect window(wanted, frame);
    const QRect* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& a : areas) {
        if (const qint64 o = overlap(a, window); o > bestOverlap) {
            bestOverlap = o;
            best = &a;
        }
    }
    if (!best) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (const QRect& a : areas) {
            if (const qint64 d = distanceSquared(a, window.center()); d < nearest) {
                nearest = d;
                best = &a;
            }
        }
    }
    return {clampStart(wanted.x(), frame.width(), best->left(), best->width()),
            clampStart(wanted.y(), frame.height(), best->top(), best->height())};
}

QPoint PlaceOnScreen(QPoint wanted, QSize frame) {
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens()) areas << s->availableGeometry();
    return PlaceInAreas(wanted, frame, areas);
}

void CentreOver(QWidget* window, const QWidget* over) {
    // The window manager's decorations are not there before the first show; leave them room.
    const QSize frame = window->size() + QSize(16, 40);
    const QPoint centre =
        over ? over->frameGeometry().center()
             : (QGuiApplication::primaryScreen()
                    ? QGuiApplication::primaryScreen()->availableGeometry().center()
                    : QPoint(frame.width() / 2, frame.height() / 2));
    window->move(PlaceOnScreen(centre - QPoint(frame.width() / 2, frame.height() / 2), frame));
}

}  // namespace platform
