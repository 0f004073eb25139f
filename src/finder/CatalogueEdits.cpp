/*
 * Checks and writes single-product edits to the table 找链接. An add or update trims its input and
 * derives the key, then opens a transaction, looks for a reason to refuse inside it, writes and
 * commits. A refusal carries its reason to the user, while a database failure returns a default
 * EditOutcome, whose status is Failed. Deletion skips these checks and reports a plain bool.
 */
#include "finder/CatalogueEdits.h"

#include "db/Database.h"
#include "files/CatalogueFile.h"
#include "text/PinyinKey.h"

namespace finder {

namespace {

EditOutcome refused(QString reason) {
    EditOutcome outcome;
    outcome.status = EditOutcome::Status::Refused;
    outcome.reason = std::move(reason);
    return outcome;
}

// The product as it is to be stored, or why it cannot be. The check and the write that follows
// run in one write transaction, so no other connection can store the same link in between.
std::optional<QString> refusalOf(db::Database& db, const search::ProductRow& product) {
    if (product.name.isEmpty()) return QStringLiteral("商品名称不能为空！");
    if (product.link.isEmpty()) return QStringLiteral("商品网址不能为空！");
    return LinkRefusal(db, product.link, product.id);
}

// The key is made from the trimmed name, so " 杯子 " and "杯子" get the same one.
search::ProductRow cleaned(qint64 id, const QString& name, const QString& link) {
    search::ProductRow row;
    row.id = id;
    row.name = name.trimmed();
    row.link = link.trimmed();
    row.key = text::PinyinKeyForName(row.name);
    return row;
}

}  // namespace

std::optional<QString> LinkRefusal(db::Database& db, const QString& link, qint64 ownId) {
    const QString typed = link.trimmed();
    if (!files::IsProductLink(typed))
        return QStringLiteral("“") + typed.left(80) +
               QStringLiteral("”不是商品网址：商品网址以 http:// 或 https:// 开头，后面是网站的地址，"
                              "中间没有空格，例如 https://item.taobao.com/item.htm?id=123456。");
    // Leaving out ownId lets a product keep its link when only its name changes: for product 7,
    // row 7 is passed over, but row 9 with that link is a duplicate.
    db::RecordSet holder = db.OpenRecordSet(
        QStringLiteral("select 商品名称 from 找链接 where 商品网址=? and ID<>? order by ID limit 1"),
        {typed, ownId});
    // Tested before IsEof, so that a failed query is not taken for a free link.
    if (!holder.ok())
        return QStringLiteral("无法检查商品网址是否已经存在：") + db.lastError();
    if (!holder.IsEof())
        return QStringLiteral("这个商品网址已经存在，属于商品“") +
               holder.ReadText(QStringLiteral("商品名称")) + QStringLiteral("”，不能重复添加。");
    return std::nullopt;
}

EditOutcome UpdateProduct(db::Database& db, qint64 id, const QString& name, const QString& link) {
    const search::ProductRow product = cleaned(id, name, link);
    db::Transaction transaction(db);
    if (!transaction.active()) return {};
    if (std::optional<QString> why = refusalOf(db, product)) return refused(*why);
    // Evaluated left to right: 0 changed rows means the ID is gone, and the commit is then not
    // reached.
    if (!db.ExecuteSql(
            QStringLiteral("update 找链接 set 商品名称=?, 拼音=?, 商品网址=? where ID=?"),
            {product.name, product.key, product.link, product.id}) ||
        db.changes() == 0 || !transaction.commit())
        return {};
    return {EditOutcome::Status::Stored, {}, product};
}

// The chain stops at the first failure, before the commit. The count is tested right after the
// first delete, as the second would replace it; a product without history is still deleted.
bool DeleteProduct(db::Database& db, const search::ProductRow& product) {
    db::Transaction transaction(db);
    return transaction.active() &&
           db.ExecuteSql(QStringLiteral("delete from 找链接 where ID=?"), {product.id}) &&
           db.changes() > 0 &&
           db.ExecuteSql(QStringLiteral("delete from 找链接历史 where 商品名称=? and 商品网址=?"),
                         {product.name, product.link}) &&
           transaction.commit();
}

EditOutcome AddProduct(db::Database& db, const QString& name, const QString& link) {
    search::ProductRow product = cleaned(0, name, link);
    db::Transaction transaction(db);
    if (!transaction.active()) return {};
    if (std::optional<QString> why = refusalOf(db, product)) return refused(*why);
    if (!db.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {product.name, product.key, product.link}))
        return {};
    // Replaces the 0 given to cleaned, so the caller gets the new row's ID.
    product.id = db.lastInsertId();
    if (!transaction.commit()) return {};
    return {EditOutcome::Status::Stored, {}, product};
}

}  // namespace finder
