#pragma once

#include <memory>

#include "platform/Services.h"

namespace platform {

// The X11 key grab on the root window, or one that explains why there is none (a platform
// other than xcb). Under a Wayland desktop (XWayland) the grab sees a key only while one of the
// program's own windows has the keyboard.
std::unique_ptr<HotKeyService> createX11HotKey();

}  // namespace platform
