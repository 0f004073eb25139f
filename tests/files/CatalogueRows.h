#pragma once

// What the catalogue file tests compare: the catalogue's rows as name and link, in the order
// they were stored.
#include <QList>
#include <QString>

#include "db/Database.h"
#include "files/CatalogueFile.h"

Q_DECLARE_METATYPE(files::FileImportResult::Status)

namespace testsupport {

struct CatalogueRow {
    QString name;
    QString link;
    bool operator==(const CatalogueRow&) const = default;
};

inline QList<CatalogueRow> catalogueRows(db::Database& db) {
    QList<CatalogueRow> out;
    for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接 order by ID"));
         !rs.IsEof(); rs.MoveNext())
        out.push_back(
            {rs.ReadText(QStringLiteral("商品名称")), rs.ReadText(QStringLiteral("商品网址"))});
    return out;
}

// The page of an item number, as the import makes it.
inline QString itemLink(qint64 id) {
    return QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(id);
}

}  // namespace testsupport
