#include "platform/SystemTime.h"

#include "platform/dbus/TimedateClockSetter.h"

namespace platform {

std::unique_ptr<SystemClockSetter> createSystemClockSetter() {
    return createTimedateClockSetter([] { return QDBusConnection::systemBus(); });
}

}  // namespace platform
