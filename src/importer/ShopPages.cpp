#include "importer/ShopPages.h"

#include <algorithm>
#include <limits>

#include "db/Backup.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Settings.h"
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
    // Whole characters: a padding character outside the BMP is two UTF-16 units.
    const qsizetype n = anchorText.size();
    const qsizetype first =
        n >= 2 && anchorText[0].isHighSurrogate() && anchorText[1].isLowSurrogate() ? 2 : 1;
    const qsizetype last =
        n >= 2 && anchorText[n - 1].isLowSurrogate() && anchorText[n - 2].isHighSurrogate() ? 2 : 1;
    if (n <= first + last) return {};
    return anchorText.sliced(first, n - first - last).toString();
}

ShopPageReader::ShopPageReader()
    : title_(kTitleExpression),
      total_(kTotalExpression),
      // Run only from the start ReadItems picks, never trying the starts after it.
      item_(kItemExpression, Regex::kDefaultMatchLimit, PCRE2_ANCHORED) {}

uint32_t ItemMatchLimit(size_t regionBytes) {
    // See bench_import: a real item needs far less; a page of many regions each just inside
    // the limit then still costs time in proportion to its length.
    const uint64_t limit = kItemMatchBase + kItemMatchPerByte * uint64_t(regionBytes);
    return static_cast<uint32_t>(std::min<uint64_t>(limit, Regex::kDefaultMatchLimit));
}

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
    const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
    constexpr std::string_view marker(kItemMarker);
    constexpr std::string_view start(kItemStart);
    std::vector<ShopItem> items;
    std::vector<Regex::Group> groups;
    size_t readFrom = 0;  // the end of the last item read, or of the last marker passed
    bool anyMarker = false;
    for (size_t at = text.find(marker); at != std::string_view::npos;) {
        anyMarker = true;
        const size_t next = text.find(marker, at + marker.size());
        const size_t regionEnd = next == std::string_view::npos ? text.size() : next;
        const size_t itemStart = text.substr(readFrom, at - readFrom).rfind(start);
        if (itemStart != std::string_view::npos) {
            const size_t from = readFrom + itemStart;
            switch (item_.find(text.substr(0, regionEnd), from, groups, false,
                               ItemMatchLimit(regionEnd - from))) {
                case Regex::Result::Found:
                    items.push_back({ProductNameFromAnchor(fromUtf8(groups[4].in(text))),
                                     fromUtf8(groups[3].in(text))});
                    readFrom = groups[0].end;
                    break;
                case Regex::Result::NoMatch:
                    break;
                case Regex::Result::Failed:
                    return std::nullopt;
            }
        }
        readFrom = std::max(readFrom, at + marker.size());
        at = next;
    }
    // Items were there to be read and none could be: a broken or hostile page, never the end
    // of the shop.
    if (anyMarker && items.empty()) return std::nullopt;
    return items;
}

namespace {

// One write transaction that keeps the error of whatever failed in it, a failed commit
// included, for the message the user gets. (A failed statement's error is gone once the
// rollback has run.)
class WriteTransaction {
public:
    explicit WriteTransaction(db::Database& db) : db_(db) {
        active_ = db_.begin();
        if (!active_) capture();
    }
    ~WriteTransaction() {
        if (active_) db_.rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool active() const { return active_; }
    // Records the failure of the statement that just failed and gives up the transaction.
    WriteOutcome fail() {
        capture();
        end();
        return outcome_;
    }
    WriteOutcome commit() {
        if (!active_) return outcome_;
        if (db_.commit()) {
            active_ = false;
            outcome_ = {WriteOutcome::Status::Done, 0, {}};
            return outcome_;
        }
        return fail();
    }
    const WriteOutcome& outcome() const { return outcome_; }

private:
    void capture() {
        const int code = db_.handle() ? sqlite3_errcode(db_.handle()) & 0xFF : SQLITE_CANTOPEN;
        const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        outcome_ = {busy ? WriteOutcome::Status::Busy : WriteOutcome::Status::Failed, code,
                    db_.lastError()};
    }
    void end() {
        if (active_) db_.rollback();
        active_ = false;
    }

    db::Database& db_;
    bool active_ = false;
    WriteOutcome outcome_;
};

}  // namespace

StoredPage StorePageItems(db::Database& db, const std::vector<ShopItem>& items, bool freshImport,
                          QSet<QString>& runLinks) {
    StoredPage result;
    result.seen = static_cast<int>(items.size());
    WriteTransaction transaction(db);
    if (!transaction.active()) {
        result.write = transaction.outcome();
        return result;
    }
    QSet<QString> added;
    int stored = 0;
    for (const ShopItem& item : items) {
        if (runLinks.contains(item.link) || added.contains(item.link)) continue;
        added.insert(item.link);
        if (!freshImport) {
            db::RecordSet rs = db.OpenRecordSet(
                QStringLiteral("select count(ID) from 找链接 where 商品网址=?"), {item.link});
            if (!rs.ok() || rs.IsEof()) {
                result.write = transaction.fail();
                return result;
            }
            const bool known = rs.ReadColumn(0).toLongLong() != 0;
            rs.CloseRecordSet();
            if (known) continue;
        }
        const QString key = text::PinyinKeyForName(item.name);
        if (!db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {item.name, key, item.link})) {
            // A product left out would be a page half stored: the page goes in whole or not.
            result.write = transaction.fail();
            return result;
        }
        ++stored;
    }
    result.write = transaction.commit();
    if (result.write.done()) {
        runLinks.unite(added);
        result.stored = stored;
        result.skipped = result.seen - stored;
    }
    return result;
}

WriteOutcome PrepareCatalogue(db::Database& db, bool freshImport, const QString& shopName) {
    WriteTransaction transaction(db);
    if (!transaction.active()) return transaction.outcome();
    if (freshImport) {
        const db::BackupResult backup =
            db::BackUpDatabase(db.path(), db::BackupReason::BeforeFreshImport);
        if (!backup.ok()) return {WriteOutcome::Status::BackupFailed, 0, backup.error};
    }
    if (freshImport && !db::DeleteCatalogueRows(db)) return transaction.fail();
    if (!db::GeneralSettings(db).setShopName(shopName)) return transaction.fail();
    return transaction.commit();
}

int CountNewLinks(const std::vector<ShopItem>& items, const QSet<QString>& runLinks) {
    QSet<QString> fresh;
    for (const ShopItem& item : items)
        if (!runLinks.contains(item.link)) fresh.insert(item.link);
    return static_cast<int>(fresh.size());
}

}  // namespace importer
