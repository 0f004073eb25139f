#include "alarms/MissedAlarms.h"

namespace alarms {

QString MissedAlarmsText(const std::vector<AlarmEntry>& missed) {
    if (missed.empty()) return {};
    QString text = QStringLiteral("软件未运行时错过了以下临时提醒：");
    for (const AlarmEntry& alarm : missed)
        text += QStringLiteral("\r\n") + alarm.date + u' ' + alarm.time + QStringLiteral("  ") +
                alarm.content;
    return text + QStringLiteral("\r\n这些提醒仍保留在闹钟列表中。");
}

}  // namespace alarms
