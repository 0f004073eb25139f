/*
 * Builds the start-up notice about missed alarms, one line for each in the order given.
 */
#include "alarms/MissedAlarms.h"

#include "alarms/AlarmTexts.h"

namespace alarms {

MissedNotice MissedAlarmsNotice(const std::vector<AlarmEntry>& missed) {
    MissedNotice notice{QStringLiteral("软件未运行时错过了以下临时提醒："),
                        {},
                        QStringLiteral("这些提醒仍保留在闹钟列表中，以后不再提示。")};
    // With no alarms the heading and footing are still filled and `lines` stays empty.
    for (const AlarmEntry& alarm : missed)
        notice.lines << ShownContent(alarm.date) + u' ' + ShownContent(alarm.time) +
                            QStringLiteral("  ") + ShownContent(alarm.content);
    return notice;
}

}  // namespace alarms
