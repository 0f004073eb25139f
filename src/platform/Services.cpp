#include "platform/Services.h"

namespace platform {

Services Services::system() {
    Services s;
    s.hotKey = createSystemHotKey();
    s.sound = std::make_unique<SilentSound>();
    s.clock = std::make_unique<SystemClock>();
    s.clockSetter = createSystemClockSetter();
    return s;
}

}  // namespace platform
