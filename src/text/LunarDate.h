#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>

namespace text {

// A day of the Chinese lunisolar calendar. The year is the Gregorian year in which its month 1
// begins, so the last days of a lunar year (its months 11 and 12) fall in January or February
// of the next Gregorian year. A leap month repeats the number of the month before it.
struct LunarDay {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..30
    bool leap = false;

    bool operator==(const LunarDay&) const = default;
};

// The days the calendar table covers: 1901-01-01 to 2100-12-31.
QDate FirstLunarTableDate();
QDate LastLunarTableDate();

// The lunar day of a Gregorian date, as China's calendar of record has it (the Hong Kong
// Observatory's tables); nullopt for a date outside the table and for a null date.
std::optional<LunarDay> LunarDate(const QDate& date);

// The lunar day of the local calendar day of a date-time.
std::optional<LunarDay> LunarDate(const QDateTime& dateTime);

}  // namespace text
