#include "platform/Services.h"

namespace platform {

Services Services::system() {
    Services s;
    s.hotKey = createSystemHotKey();
    s.sound = std::make_unique<SilentSound>();
    s.clock = std::make_unique<SystemClock>();
    return s;
}

}  // namespace platform
