#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "alarms/AlarmEntry.h"

namespace alarms {

// The rules by which an alarm is due at a local date-time `at`, each a pure function. Each
// rule asks first that the alarm's time text is the time text of `at`.

// Its date is the date text of `at`, whatever its type.
bool MatchesOneTime(const AlarmEntry& alarm, const QDateTime& at);
// Its date is empty.
bool MatchesDaily(const AlarmEntry& alarm, const QDateTime& at);
// A monthly alarm whose date is the day of `at` (MonthDay); a day its month lacks rings on the
// month's last day (the 31st on 30 April).
bool MatchesDayOfMonth(const AlarmEntry& alarm, const QDateTime& at);
// A monthly alarm whose date N (its leading number, 0 without one) is the number of days from
// `at` to the end of its month: N = 0 on the last day, N = 1 on the day before.
bool MatchesMonthEnd(const AlarmEntry& alarm, const QDateTime& at);

// The day of the month a day-of-month alarm's date stands for: a whole number 1 to 31 in one
// or two digits ("9", "09"); 0 for any other text, which never rings.
int MonthDay(const QString& date);
// What a monthly alarm stores for the day the user typed: the two-digit day ("09" for "9"), or
// nothing when the text is no day 1 to 31.
std::optional<QString> StoredMonthDay(const QString& typed);
// The most days before a month's end that ever come: 30, on the 1st of a month of 31 days.
inline constexpr int kMostDaysBeforeMonthEnd = 30;
// What a monthly alarm stores for N, the days before the month's end: the number as typed, or
// nothing when it is no number 0 to kMostDaysBeforeMonthEnd.
std::optional<QString> StoredDaysBeforeMonthEnd(const QString& typed);

// The first of the four rules that holds, tried in the order above.
std::optional<AlarmKind> MatchAlarm(const AlarmEntry& alarm, const QDateTime& at);

// The line a firing adds to the tray balloon (临时提醒：进货, 每月15日提醒：进货,
// 每月底前3天：进货).
QString ReminderLine(AlarmKind kind, const AlarmEntry& alarm);
// The same line for an alarm that rings only now, after the program was held up past its time
// (the computer asleep, the clock set forward): it says when it was due.
QString LateReminderLine(AlarmKind kind, const AlarmEntry& alarm, const QDateTime& due);
// The alarm box's text (岚铺提醒您：进货！; a month-end alarm: 岚铺临时提醒：进货！).
QString AlarmBoxText(AlarmKind kind, const AlarmEntry& alarm);

// A full hour has begun at `at` (its minutes and seconds are 00:00).
bool IsChimeTime(const QDateTime& at);
// The chime balloon's text in the balloon's markup, for the time `now`; the markup is left
// open, as the balloon allows.
QString ChimeBalloonText(const QDateTime& now);

}  // namespace alarms
