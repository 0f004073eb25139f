// A build without Qt D-Bus: the X11 grab alone.
#include "platform/x11/X11HotKey.h"

namespace platform {

std::unique_ptr<HotKeyService> createSystemHotKey() { return createX11HotKey(); }

}  // namespace platform
