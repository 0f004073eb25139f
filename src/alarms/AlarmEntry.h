#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace alarms {

// The three kinds, as 提醒类型 stores them and the type box offers them.
inline constexpr QStringView kOneTime = u"临时提醒";
inline constexpr QStringView kDaily = u"每天提醒";
inline constexpr QStringView kMonthly = u"每月提醒";

// One row of 闹钟 as the scheduler sees it. Texts are compared as texts: the date of a
// one-time alarm is a date text (2011年10月05日), the time a time text (08:30:00).
struct AlarmEntry {
    QString type;     // 提醒类型
    QString content;  // 提醒内容, unique among the alarms
    QString date;     // 提醒日期: date text, empty (daily), the day or N (monthly)
    QString time;     // 提醒时间, unique among the alarms
    bool dayOfMonth =
        false;  // 每月时间: yes = date is a day of the month, no = N days before its end
    // 已告知: a one-time alarm missed while the program was not running, and the user told so.
    bool told = false;
    // Its row's ID, when it was read from 闹钟: a row is found by it without reading the others,
    // however long their texts. Not part of what the alarm is.
    qint64 id = 0;
    bool operator==(const AlarmEntry& o) const {
        return type == o.type && content == o.content && date == o.date && time == o.time &&
               dayOfMonth == o.dayOfMonth && told == o.told;
    }
};

// Every row of 闹钟, in the order the table gives them.
using AlarmCache = std::vector<AlarmEntry>;

// How an alarm matched a moment; the order is the order the rules are tried in.
enum class AlarmKind { OneTime, Daily, DayOfMonth, MonthEnd };

}  // namespace alarms
