#include "text/LunarDate.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace text {
namespace {

// One lunar year of the generated table: where it begins, which month it repeats, and which of
// its months are long.
struct LunarYearRow {
    std::int32_t firstJulianDay;  // month 1 day 1
    std::uint8_t leapMonth;       // 0: none; else the leap month follows month leapMonth
    std::uint16_t longMonths;     // bit i: the year's i-th month (leap month counted) has 30 days
};

#include "text/LunarTable.inc"

constexpr int MonthCount(const LunarYearRow& row) { return row.leapMonth == 0 ? 12 : 13; }

constexpr int MonthLength(const LunarYearRow& row, int index) {
    return (row.longMonths >> index) & 1 ? 30 : 29;
}

constexpr int YearLength(const LunarYearRow& row) {
    int days = 0;
    for (int i = 0; i < MonthCount(row); ++i) days += MonthLength(row, i);
    return days;
}

constexpr std::size_t kRowCount = std::size(kLunarYears);

// A damaged table would give wrong dates without any sign, so its shape is checked when the
// program is built: each year ends where the next begins, no bits beyond the year's months,
// and the covered days lie inside the table.
constexpr bool TableIsWhole() {
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const LunarYearRow& row = kLunarYears[i];
        if (row.leapMonth > 12) return false;
        if (row.longMonths >> MonthCount(row) != 0) return false;
        if (i + 1 < kRowCount &&
            row.firstJulianDay + YearLength(row) != kLunarYears[i + 1].firstJulianDay) {
            return false;
        }
    }
    const LunarYearRow& last = kLunarYears[kRowCount - 1];
    return kLunarYears[0].firstJulianDay <= kLunarFirstJulianDay &&
           kLunarFirstJulianDay <= kLunarLastJulianDay &&
           kLunarLastJulianDay < last.firstJulianDay + YearLength(last);
}
static_assert(TableIsWhole(), "LunarTable.inc is damaged; rerun tools/gen_lunar_table.py");

}  // namespace

QDate FirstLunarTableDate() { return QDate::fromJulianDay(kLunarFirstJulianDay); }

QDate LastLunarTableDate() { return QDate::fromJulianDay(kLunarLastJulianDay); }

std::optional<LunarDay> LunarDate(const QDate& date) {
    if (!date.isValid()) return std::nullopt;
    const qint64 julianDay = date.toJulianDay();
    if (julianDay < kLunarFirstJulianDay || julianDay > kLunarLastJulianDay) return std::nullopt;

    // The last year that begins on or before the day.
    const auto next = std::upper_bound(
        std::begin(kLunarYears), std::end(kLunarYears), julianDay,
        [](qint64 day, const LunarYearRow& row) { return day < row.firstJulianDay; });
    const LunarYearRow& row = *std::prev(next);
    const int year = kLunarTableFirstYear + int(std::prev(next) - std::begin(kLunarYears));

    int offset = int(julianDay - row.firstJulianDay);
    for (int index = 0; index < MonthCount(row); ++index) {
        const int length = MonthLength(row, index);
        if (offset < length) {
            // Months before the leap month are numbered by position; the leap month repeats
            // the number of the one before it, which shifts every later month by one.
            const bool afterLeap = row.leapMonth != 0 && index >= row.leapMonth;
            const bool leap = row.leapMonth != 0 && index == row.leapMonth;
            return LunarDay{year, afterLeap ? index : index + 1, offset + 1, leap};
        }
        offset -= length;
    }
    return std::nullopt;  // unreachable with a whole table
}

std::optional<LunarDay> LunarDate(const QDateTime& dateTime) { return LunarDate(dateTime.date()); }

}  // namespace text
