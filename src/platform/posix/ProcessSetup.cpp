#include "platform/ProcessSetup.h"

#include <QByteArray>
#include <QProcessEnvironment>

#include "platform/WaylandSession.h"

namespace platform {

void prepareProcess() {
    // Under a Wayland desktop the windows stay X11 ones (XWayland): a native Wayland window
    // cannot place itself, so the main window and the clock would not come back where the
    // user left them. A platform the user names (QT_QPA_PLATFORM) is theirs.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    if (IsWaylandSession(QProcessEnvironment::systemEnvironment()))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

}  // namespace platform
