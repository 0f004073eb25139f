// The X11 grab; under a Wayland desktop the GlobalShortcuts portal beside it, so that the key
// works while another program's window is in front too.
#include <QProcessEnvironment>

#include "platform/portal/PortalHotKey.h"
#include "platform/x11/X11HotKey.h"

namespace platform {

std::unique_ptr<HotKeyService> createSystemHotKey() {
    std::unique_ptr<HotKeyService> grab = createX11HotKey();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!IsWaylandSession(environment)) return grab;
    return createPortalHotKey(std::move(grab), QDBusConnection::sessionBus(),
                              KnownUnusablePortal(environment));
}

}  // namespace platform
