#include "import/ShopPages.h"

#include <limits>

#include "db/Database.h"
#include "text/PinyinKey.h"

namespace importer {

namespace {

QString fromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString withoutSpaces(QString text) { return text.remove(u' '); }

}  // namespace

QString RemoveCrLf(const QString& page) {
    QString out = page;
    out.remove(QStringLiteral("\r\n"));
    return out;
}

QString ProductNameFromAnchor(QStringView anchorText) {
    if (anchorText.size() <= 2) return {};
    return anchorText.sliced(1, anchorText.size() - 2).toString();
}

ShopPageReader::ShopPageReader()
    : title_(kTitleExpression), total_(kTotalExpression), item_(kItemExpression) {}

std::optional<QString> ShopPageReader::firstGroup(Regex& regex, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view subject(utf8.constData(), static_cast<size_t>(utf8.size()));
    std::vector<Regex::Group> groups;
    switch (regex.find(subject, 0, groups, false)) {
        case Regex::Result::Found:
            return fromUtf8(groups[1].in(subject));
        case Regex::Result::NoMatch:
            return QString();
        case Regex::Result::Failed:
            break;
    }
    return std::nullopt;
}

std::optional<QString> ShopPageReader::ReadShopTitle(const QString& page) {
    std::optional<QString> title = firstGroup(title_, page);
    if (title) *title = withoutSpaces(*title);
    return title;
}

std::optional<int> ShopPageReader::ReadAnnouncedTotal(const QString& page) {
    const std::optional<QString> group = firstGroup(total_, page);
    if (!group) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : *group) {
        if (c < u'0' || c > u'9') break;
        value =
            std::min<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(value);
}

std::optional<std::vector<ShopItem>> ShopPageReader::ReadItems(const QString& page) {
    // QString's UTF-8 is always valid, so PCRE2 need not check it on every call.
    const QByteArray utf8 = RemoveCrLf(page).toUtf8();
    const std::string_view subject(utf8.constData(), static_cast<size_t>(utf8.size()));
    std::vector<ShopItem> items;
    std::vector<Regex::Group> groups;
    size_t offset = 0;
    while (offset <= subject.size()) {
        const Regex::Result r = item_.find(subject, offset, groups, false);
        if (r == Regex::Result::NoMatch) break;
        if (r == Regex::Result::Failed) return std::nullopt;
        items.push_back({ProductNameFromAnchor(fromUtf8(groups[4].in(subject))),
                         fromUtf8(groups[3].in(subject))});
        // The expression cannot match empty text, so the search always moves on.
        offset = groups[0].end;
    }
    return items;
}

StoredPage StorePageItems(db::Database& db, const std::vector<ShopItem>& items, bool freshImport,
                          QSet<QString>& runLinks) {
    StoredPage result;
    result.seen = static_cast<int>(items.size());
    db::Transaction transaction(db);
    // Without the transaction the page could be half stored; leave it out instead.
    if (!transaction.active()) return result;
    QSet<QString> added;
    for (const ShopItem& item : items) {
        if (runLinks.contains(item.link) || added.contains(item.link)) continue;
        added.insert(item.link);
        if (!freshImport) {
            db::RecordSet rs = db.OpenRecordSet(
                QStringLiteral("select count(ID) from 找链接 where 商品网址=?"), {item.link});
            const bool stored = rs.IsEof() || rs.ReadColumn(0).toLongLong() != 0;
            rs.CloseRecordSet();
            if (stored) continue;
        }
        const QString key = texts::MakePinyinKey(withoutSpaces(item.name));
        if (db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {item.name, key, item.link}))
            ++result.stored;
    }
    result.committed = transaction.commit();
    if (result.committed)
        runLinks.unite(added);
    else
        result.stored = 0;
    return result;
}

int CountNewLinks(const std::vector<ShopItem>& items, const QSet<QString>& runLinks) {
    QSet<QString> fresh;
    for (const ShopItem& item : items)
        if (!runLinks.contains(item.link)) fresh.insert(item.link);
    return static_cast<int>(fresh.size());
}

}  // namespace importer
