#include "alarms/AlarmRules.h"

#include <algorithm>

#include "alarms/AlarmTexts.h"
#include "db/Database.h"
#include "text/DateText.h"

namespace alarms {

namespace {

bool timeMatches(const AlarmEntry& alarm, const QDateTime& at) {
    return alarm.time == text::FormatTimeText(at);
}

bool isMonthly(const AlarmEntry& alarm) { return alarm.type == kMonthly; }

// One or two ASCII digits, as a number; -1 for any other text.
int smallNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 2) return -1;
    int n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

}  // namespace

bool MatchesOneTime(const AlarmEntry& alarm, const QDateTime& at) {
    return timeMatches(alarm, at) && alarm.date == text::FormatDateText(at);
}

bool MatchesDaily(const AlarmEntry& alarm, const QDateTime& at) {
    return timeMatches(alarm, at) && alarm.date.isEmpty();
}

int MonthDay(const QString& date) {
    const int day = smallNumber(date);
    return day >= 1 && day <= 31 ? day : 0;
}

std::optional<QString> StoredMonthDay(const QString& typed) {
    const int day = MonthDay(typed.trimmed());
    if (day == 0) return std::nullopt;
    // The day field of the date text: always two digits.
    return QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
}

std::optional<QString> StoredDaysBeforeMonthEnd(const QString& typed) {
    const QString n = typed.trimmed();
    const int days = smallNumber(n);
    if (days < 0 || days > kMostDaysBeforeMonthEnd) return std::nullopt;
    return n;
}

bool MatchesDayOfMonth(const AlarmEntry& alarm, const QDateTime& at) {
    if (!timeMatches(alarm, at) || !isMonthly(alarm) || !alarm.dayOfMonth) return false;
    const int day = MonthDay(alarm.date);
    const QDate today = at.date();
    return day != 0 && today.day() == std::min(day, today.daysInMonth());
}

bool MatchesMonthEnd(const AlarmEntry& alarm, const QDateTime& at) {
    if (!timeMatches(alarm, at) || !isMonthly(alarm) || alarm.dayOfMonth) return false;
    const QDate day = at.date();
    return day.daysInMonth() - db::leadingNumber(alarm.date) == day.day();
}

std::optional<AlarmKind> MatchAlarm(const AlarmEntry& alarm, const QDateTime& at) {
    if (MatchesOneTime(alarm, at)) return AlarmKind::OneTime;
    if (MatchesDaily(alarm, at)) return AlarmKind::Daily;
    if (MatchesDayOfMonth(alarm, at)) return AlarmKind::DayOfMonth;
    if (MatchesMonthEnd(alarm, at)) return AlarmKind::MonthEnd;
    return std::nullopt;
}

QString ReminderLine(AlarmKind kind, const AlarmEntry& alarm) {
    switch (kind) {
        case AlarmKind::OneTime:
            return QStringLiteral("临时提醒：") + ShownContent(alarm.content);
        case AlarmKind::Daily:
            return QStringLiteral("每天提醒：") + ShownContent(alarm.content);
        case AlarmKind::DayOfMonth:
            return QStringLiteral("每月") + ShownContent(alarm.date) + QStringLiteral("日提醒：") +
                   ShownContent(alarm.content);
        case AlarmKind::MonthEnd:
            break;
    }
    return QStringLiteral("每月底前") + ShownContent(alarm.date) + QStringLiteral("天：") +
           ShownContent(alarm.content);
}

QString LateReminderLine(AlarmKind kind, const AlarmEntry& alarm, const QDateTime& due) {
    return ReminderLine(kind, alarm) + QStringLiteral("（原定") + text::FormatDateText(due) + u' ' +
           text::FormatTimeText(due) + QStringLiteral("）");
}

QString AlarmBoxText(AlarmKind kind, const AlarmEntry& alarm) {
    const QString lead = kind == AlarmKind::MonthEnd ? QStringLiteral("岚铺临时提醒：")
                                                     : QStringLiteral("岚铺提醒您：");
    return lead + ShownContent(alarm.content) + QStringLiteral("！");
}

bool IsChimeTime(const QDateTime& at) { return text::FormatTimeText(at).mid(3) == u"00:00"; }

QString ChimeBalloonText(const QDateTime& now) {
    return QStringLiteral(
               " *****整点报时****\r\n\r\n<font color=blue>现在时间：</font><b><font "
               "color=red>") +
           text::FormatTimeText(now);
}

}  // namespace alarms
