#pragma once

#include <QString>

#include "clock/NetworkTime.h"
#include "platform/SystemTime.h"

namespace deskclock {

// How far to move this computer's clock to bring it to the network time: the server's time
// plus half the round trip and half a second, against this computer's clock when the answer
// came. Only for a result that is ok().
qint64 SyncDeltaMs(const NetworkTimeResult& result);

// What the user is told when the clock was not set because no network time came.
QString NoNetworkTimeSyncText(const NetworkTimeResult& result);
// What the user is told after the system answered a request to set the clock.
QString ClockSetText(const platform::ClockSetResult& result);

}  // namespace deskclock
