#include "platform/Services.h"

#include "platform/SoundSystem.h"

namespace platform {

Services Services::system() {
    Services s;
    s.hotKey = createSystemHotKey();
    s.sound = createSystemSound();
    s.clock = std::make_unique<SystemClock>();
    s.clockSetter = createSystemClockSetter();
    return s;
}

}  // namespace platform
