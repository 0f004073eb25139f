#pragma once

#include <QString>

#include "deskclock/NetworkTime.h"
#include "platform/SystemTime.h"

namespace deskclock {

// How far to move this computer's clock to bring it to the network time, against this
// computer's clock when the answer came. Only for a result that is ok.
qint64 SyncDeltaMs(const NetworkTimeResult& result);

// A move larger than this is asked about first: a wrong network time could move the clock by
// years, and the user knows roughly what time it is.
inline constexpr qint64 kAskBeforeMovingMs = 3600 * 1000;
bool MoveNeedsAsking(qint64 deltaMs);
// The question, with both times: this computer's and the network's, when the answer came.
QString MoveQuestionText(const NetworkTimeResult& result);

// What the user is told when the clock was not set because no network time came.
QString NoNetworkTimeSyncText(const NetworkTimeResult& result);
// What the user is told after the system answered a request to set the clock. Always Chinese:
// the system's own words (`detail`, English) are for the log.
QString ClockSetText(const platform::ClockSetResult& result);

}  // namespace deskclock
