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
    QDateTime utc;  // the server's time, when Ok
    // What the network date and time labels show: the server's time in local time when Ok,
    // else the failure form of the status (NoNetworkTime, UnreadableNetworkTime).
    QDateTime shown;
};

// 100-01-01 00:00, shown as 100年01月01日 and 00:00:00 when no time came.
QDateTime NoNetworkTime();
// 100-01-01 08:00, shown as 100年01月01日 and 08:00:00 when the header could not be read.
QDateTime UnreadableNetworkTime();

// Reads an RFC 1123 Date header ("Sat, 01 Oct 2011 00:30:15 GMT") the way the clock always
// has: the part after the first comma, without "GMT", split at single spaces into day, month
// name (Jan … Dec, exact case), year and time. The time is GMT; `shown` is it in `zone`.
DateHeaderTime TimeFromDateHeader(const QString& header, const QTimeZone& zone);
// The same in the system's time zone.
DateHeaderTime TimeFromDateHeader(const QString& header);

}  // namespace deskclock
