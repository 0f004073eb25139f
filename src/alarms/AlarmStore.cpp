#include "alarms/AlarmStore.h"

#include "db/Database.h"

namespace alarms {

namespace {

std::optional<AlarmCache> readAll(db::Database& db, const QString& sql,
                                  const QVariantList& params = {}) {
    db::RecordSet rs = db.OpenRecordSet(sql, params);
    if (!rs.ok()) return std::nullopt;
    AlarmCache rows;
    for (; !rs.IsEof(); rs.MoveNext())
        rows.push_back(
            {rs.ReadText(QStringLiteral("提醒类型")), rs.ReadText(QStringLiteral("提醒内容")),
             rs.ReadText(QStringLiteral("提醒日期")), rs.ReadText(QStringLiteral("提醒时间")),
             rs.ReadBool(QStringLiteral("每月时间")), rs.ReadBool(QStringLiteral("已告知")),
             rs.ReadInt(QStringLiteral("ID"))});
    rs.CloseRecordSet();
    return rows;
}

}  // namespace

std::optional<AlarmCache> ReadAlarms(db::Database& db) {
    return readAll(db, QStringLiteral("select * from 闹钟"));
}

std::optional<AlarmCache> ReadAlarmsForList(db::Database& db) {
    return readAll(db, QStringLiteral("select * from 闹钟 order by 提醒类型,提醒日期,提醒时间"));
}

std::optional<AlarmEntry> FindAlarm(db::Database& db, const QString& content) {
    std::optional<AlarmCache> rows = readAll(
        db, QStringLiteral("select * from 闹钟 where 提醒内容=? order by ID limit 1"), {content});
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

bool InsertAlarm(db::Database& db, const AlarmEntry& alarm) {
    if (alarm.type == kMonthly)
        return db.ExecuteSql(
            QStringLiteral("insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间, "
                           "每月时间) values (?, ?, ?, ?, ?)"),
            {alarm.type, alarm.content, alarm.date, alarm.time, alarm.dayOfMonth ? 1 : 0});
    return db.ExecuteSql(QStringLiteral("insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间) "
                                        "values (?, ?, ?, ?)"),
                         {alarm.type, alarm.content, alarm.date, alarm.time});
}

bool MarkTold(db::Database& db, const std::vector<AlarmEntry>& alarms) {
    db::Transaction t(db);
    // By ID: a condition on the texts would read every row's, a text of megabytes once per alarm.
    for (const AlarmEntry& a : alarms)
        if (!db.ExecuteSql(QStringLiteral("update 闹钟 set 已告知=1 where ID=?"), {a.id}))
            return false;
    return t.commit();
}

bool DeleteAlarm(db::Database& db, const QString& content) {
    return db.ExecuteSql(QStringLiteral("delete from 闹钟 where 提醒内容=?"), {content});
}

}  // namespace alarms
