#include "platform/Services.h"

#include "platform/SoundSystem.h"

namespace platform {

std::unique_ptr<HotKeyService> createX11HotKey();
#ifdef _WIN32
std::unique_ptr<HotKeyService> createWindowsHotKey();
#endif

std::unique_ptr<HotKeyService> createSystemHotKey() {
#ifdef _WIN32
    return createWindowsHotKey();
#else
    return createX11HotKey();
#endif
}

Services Services::system() {
    Services s;
    s.hotKey = createSystemHotKey();
    s.sound = createSystemSound();
    s.clock = std::make_unique<SystemClock>();
    return s;
}

}  // namespace platform
