#pragma once

#include <QDateTime>
#include <QString>

// The desktop clock. (Not `clock`: that is the C library's function.)
namespace deskclock {

// The three lines of the clock window for one moment.
struct ClockTexts {
    QString time;         // 09:05:03
    QString weekAndDate;  // 星期六 2011年10月01日
    QString lunar;        // 农 历：2011年09月05日, 农 历：2023年闰02月01日
    bool operator==(const ClockTexts&) const = default;
};

inline constexpr char16_t kLunarPrefix[] = u"农 历：";
// Shown after the prefix for a day the lunar table does not cover (before 1901, after 2100).
inline constexpr char16_t kNoLunarDate[] = u"超出范围";

ClockTexts MakeClockTexts(const QDateTime& now);

// 农 历： and the lunar year, 年, 闰 in a leap month, the two-digit month, 月, the two-digit
// day, 日.
QString LunarDateText(const QDateTime& now);

}  // namespace deskclock
