#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "alarms/AlarmEntry.h"

namespace alarms {

// What the user is told at start-up about one-time alarms whose moment passed while the
// program was not running: a heading, each one's date, time and text, and what became of them.
struct MissedNotice {
    QString heading;
    QStringList lines;
    QString footing;
};
MissedNotice MissedAlarmsNotice(const std::vector<AlarmEntry>& missed);

}  // namespace alarms
