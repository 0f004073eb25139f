/*
 * Parses LANZHOU_BUILD_DAY as an ISO date once and keeps it.
 */
#include "deskclock/BuildDay.h"

namespace deskclock {

QDate BuildDay() {
    static const QDate day = QDate::fromString(QStringLiteral(LANZHOU_BUILD_DAY), Qt::ISODate);
    return day;
}

}  // namespace deskclock
