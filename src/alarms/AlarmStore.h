#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "alarms/AlarmEntry.h"

namespace db {
class Database;
}

namespace alarms {

// The SQL of 闹钟. Every text from the user goes in as a bound parameter.

// Every row, in the table's own order ("select * from 闹钟"); nothing when it cannot be read.
// NULL texts read as empty, a NULL 每月时间 as no.
std::optional<AlarmCache> ReadAlarms(db::Database& db);
// Every row in the list's order: by type, date, time.
std::optional<AlarmCache> ReadAlarmsForList(db::Database& db);
// The first row whose content is `content`.
std::optional<AlarmEntry> FindAlarm(db::Database& db, const QString& content);

// A new row. A one-time or daily alarm leaves 每月时间 to the table's default.
bool InsertAlarm(db::Database& db, const AlarmEntry& alarm);
// The user has been told that these one-time alarms were missed: 已告知 is set on their rows.
bool MarkTold(db::Database& db, const std::vector<AlarmEntry>& alarms);
// Every row whose content is `content`.
bool DeleteAlarm(db::Database& db, const QString& content);

}  // namespace alarms
