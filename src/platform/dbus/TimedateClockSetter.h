#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>

#include "platform/SystemTime.h"

namespace platform {

inline constexpr char kTimedateService[] = "org.freedesktop.timedate1";
inline constexpr char kTimedatePath[] = "/org/freedesktop/timedate1";
inline constexpr char kTimedateInterface[] = "org.freedesktop.timedate1";
// The permission dialog waits for the user; the call must outlast it.
inline constexpr int kTimedateCallTimeoutMs = 5 * 60 * 1000;

// What an error that timedated (or the bus, or polkit) answers SetTime with means here.
ClockSetResult::Status TimedateErrorStatus(const QString& errorName);

// Sets the clock through org.freedesktop.timedate1.SetTime on the bus `bus` gives (asked at
// the first call, so nothing connects before the user wants the clock set), with the
// interactive flag: polkit asks the user for permission.
std::unique_ptr<SystemClockSetter> createTimedateClockSetter(std::function<QDBusConnection()> bus);

}  // namespace platform
