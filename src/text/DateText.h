#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace text {

// The one date-time that stands for "no date": 0100-01-01 00:00 local time. A text that is not a
// date converts to it, and it formats like any other value (100年01月01日, 00:00:00), so callers
// that must tell it apart compare values themselves.
QDateTime InvalidDateTime();

// The date text shown and stored everywhere: the year in plain decimal, then 年, the month in
// two digits, 月, the day in two digits, 日 (2011年01月05日, 100年01月01日).
QString FormatDateText(const QDate& date);
QString FormatDateText(const QDateTime& dateTime);

// The time text: 24-hour clock, two digits each, no fraction (09:05:03, 23:59:59).
QString FormatTimeText(const QTime& time);
QString FormatTimeText(const QDateTime& dateTime);

// 星期日 .. 星期六.
QString WeekDayName(const QDate& date);
QString WeekDayName(const QDateTime& dateTime);

// A null or invalid QDateTime has no calendar parts to show; the three forms above treat it as
// InvalidDateTime(), so a caller never shows or stores a text that is not of the fixed forms.

// Reads a local date-time written as year/month/day with an optional time of day
// (2011/10/01 00:30:15, 2011/10/1 8:05, 2011/10/01), or a date text of the form above
// (2011年10月01日, 100年1月1日). Blanks around the text are ignored. Anything else, a day that
// does not exist (2011/02/29, 2011/10/01 24:00:00) or a year before 100 gives InvalidDateTime().
QDateTime DateTimeFromText(const QString& text);

}  // namespace text
