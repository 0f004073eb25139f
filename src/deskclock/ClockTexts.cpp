#include "deskclock/ClockTexts.h"

#include "text/DateText.h"
#include "text/LunarDate.h"

namespace deskclock {

namespace {

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); }

}  // namespace

QString LunarDateText(const QDateTime& now) {
    const std::optional<text::LunarDay> day = text::LunarDate(now);
    if (!day) return QString::fromUtf16(kLunarPrefix) + QString::fromUtf16(kNoLunarDate);
    // A leap month repeats the number of the month before it; 闰 tells the two apart.
    return QString::fromUtf16(kLunarPrefix) + QString::number(day->year) + u'年' +
           (day->leap ? QStringLiteral("闰") : QString()) + TwoDigits(day->month) + u'月' +
           TwoDigits(day->day) + u'日';
}

ClockTexts MakeClockTexts(const QDateTime& now) {
    return {text::FormatTimeText(now), text::WeekDayName(now) + u' ' + text::FormatDateText(now),
            LunarDateText(now)};
}

}  // namespace deskclock
