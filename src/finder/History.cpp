#include "finder/History.h"

#include "db/Database.h"

namespace finder {

std::vector<search::ProductRow> HistoryRows(db::Database& db) {
    std::vector<search::ProductRow> rows;
    db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接历史"));
    for (rs.MoveLast(); !rs.IsBof(); rs.MovePrevious()) {
        search::ProductRow row;
        row.id = rs.ReadInt(QStringLiteral("ID"));
        row.name = rs.ReadText(QStringLiteral("商品名称"));
        row.link = rs.ReadText(QStringLiteral("商品网址"));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool RecordCopy(db::Database& db, const QString& name, const QString& link) {
    db::Transaction tx(db);
    if (!tx.active()) return false;
    db::RecordSet rs =
        db.OpenRecordSet(QStringLiteral("select * from 找链接历史 where 商品名称=?"), {name});
    const bool known = !rs.IsEof() && rs.ReadInt(QStringLiteral("ID")) > 0;
    rs.CloseRecordSet();
    bool ok = true;
    if (known) {
        ok = db.ExecuteSql(QStringLiteral("delete from 找链接历史 where 商品名称=?"), {name});
    } else {
        db::RecordSet count = db.OpenRecordSet(QStringLiteral("select count(ID) from 找链接历史"));
        const qint64 n = count.IsEof() ? 0 : count.ReadColumn(0).toLongLong();
        count.CloseRecordSet();
        if (n == kHistoryLimit)
            ok = db.ExecuteSql(
                QStringLiteral("delete from 找链接历史 where ID=(select min(ID) from 找链接历史)"));
    }
    return ok &&
           db.ExecuteSql(
               QStringLiteral("insert into 找链接历史 (商品名称, 商品网址) values (?, ?)"),
               {name, link}) &&
           tx.commit();
}

}  // namespace finder
