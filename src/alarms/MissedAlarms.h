#pragma once

#include <QString>
#include <vector>

#include "alarms/AlarmEntry.h"

namespace alarms {

// What the user is told at start-up about one-time alarms whose moment passed while the
// program was not running: each one's date, time and text. Empty when there are none.
QString MissedAlarmsText(const std::vector<AlarmEntry>& missed);

}  // namespace alarms
