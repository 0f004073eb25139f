#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace deskclock {

// What the Date header of a web server's answer gave.
enum class DateHeaderStatus {
    Ok,
    // No header, an empty one, or one without a comma or with too few parts: no time at all.
    NoDate,
    // A header of the right shape whose month or date cannot be read.
    Unreadable,
};

struct DateHeaderTime {
    DateHeaderStatus status = DateHeaderStatus::NoDate;
    QDateTime utc;    // the server's time, when Ok
    QDateTime shown;  // the same in local time, when Ok; else nothing (never a made-up time)
};

// Reads an RFC 1123 Date header ("Sat, 01 Oct 2011 00:30:15 GMT") the way the clock always
// has: the part after the first comma, without "GMT", split at single spaces into day, month
// name (Jan … Dec, exact case), year, time and zone. The zone is GMT when there is none (or
// UT, UTC), else an offset such as +1400 (the time is 14 hours ahead of GMT); a zone by name
// cannot be read. `shown` is the time in `zone`.
DateHeaderTime TimeFromDateHeader(const QString& header, const QTimeZone& zone);
// The same in the system's time zone.
DateHeaderTime TimeFromDateHeader(const QString& header);

}  // namespace deskclock
