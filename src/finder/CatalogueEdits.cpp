#include "finder/CatalogueEdits.h"

#include "db/Database.h"
#include "text/PinyinKey.h"

namespace finder {

std::optional<QString> UpdateProduct(db::Database& db, qint64 id, const QString& name,
                                     const QString& link) {
    const QString key = texts::PinyinKeyForName(name);
    if (!db.ExecuteSql(
            QStringLiteral("update 找链接 set 商品名称=?, 拼音=?, 商品网址=? where ID=?"),
            {name, key, link, id}) ||
        db.changes() == 0)
        return std::nullopt;
    return key;
}

bool DeleteProduct(db::Database& db, const ProductRow& product) {
    db::Transaction transaction(db);
    return transaction.active() &&
           db.ExecuteSql(QStringLiteral("delete from 找链接 where ID=?"), {product.id}) &&
           db.changes() > 0 &&
           db.ExecuteSql(QStringLiteral("delete from 找链接历史 where 商品名称=? and 商品网址=?"),
                         {product.name, product.link}) &&
           transaction.commit();
}

std::optional<qint64> AddProduct(db::Database& db, const QString& name, const QString& link) {
    if (!db.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 商品网址) values (?, ?)"),
                       {name, link}))
        return std::nullopt;
    return db.lastInsertId();
}

}  // namespace finder
