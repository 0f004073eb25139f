#pragma once

#include <QProcessEnvironment>

namespace platform {

// Whether the desktop session is a Wayland one (XDG_SESSION_TYPE=wayland, or WAYLAND_DISPLAY
// set). There the program's X11 windows run under XWayland: an X11 key grab sees keys only while
// one of them has the keyboard.
inline bool IsWaylandSession(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

}  // namespace platform
