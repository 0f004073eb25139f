#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "importer/Pcre.h"

namespace db {
class Database;
}

namespace importer {

// The expressions the marketplace's pages are read with.
inline constexpr char kTitleExpression[] = "宝贝列表页-(.*?)- 淘宝网";
inline constexpr char kTotalExpression[] = "共搜索到<span> (.*?) </span>";
inline constexpr char kItemExpression[] =
    "</div>(.*?)<div class=\"desc\">(.*?)<a target=\"_blank\" href=\"(.*?)&\" "
    "class=\"permalink\">(.*?)</a>";
// The item expression's two leading literals. Every item holds one marker, so the text between
// two markers is one item's own region, and an item starts at the last "</div>" before its
// marker: group 1 is never read, and any earlier start would reach the same marker and go on
// from there the same way.
inline constexpr char kItemStart[] = "</div>";
inline constexpr char kItemMarker[] = "<div class=\"desc\">";

// The match limit for one item's region: a base, plus a few steps for every byte of the region,
// so that the work a page may cost grows with its length alone however its items are cut.
inline constexpr uint32_t kItemMatchBase = 1'000;
inline constexpr uint32_t kItemMatchPerByte = 2;
uint32_t ItemMatchLimit(size_t regionBytes);

struct ShopItem {
    QString name;
    QString link;
};

// The page text the item expression is run on: every CR LF pair removed.
QString RemoveCrLf(const QString& page);

// The stored product name: the anchor text without its first and last character (the pages pad
// the name with one character on each side); characters are code points, never half of one.
QString ProductNameFromAnchor(QStringView anchorText);

// Reads shop pages. Each read gives nullopt when the page could not be read: the expression ran
// into its match limit (a hostile or broken page). That is never taken for "nothing there".
class ShopPageReader {
public:
    ShopPageReader();
    bool ok() const { return title_.ok() && total_.ok() && item_.ok(); }

    // Group 1 of the title expression without spaces; empty when the page has no title.
    std::optional<QString> ReadShopTitle(const QString& page);
    // The leading number of group 1 of the total expression; 0 when there is none.
    std::optional<int> ReadAnnouncedTotal(const QString& page);
    // Every item of a result page in order, CR LF pairs removed first. The item expression
    // runs once per item, on that item's own region, so a long tail after the last item costs
    // one scan for the marker. Unreadable (nullopt): an item's region ran the expression into
    // its limit, or the page has item markers and not one item could be read from them.
    std::optional<std::vector<ShopItem>> ReadItems(const QString& page);

private:
    std::optional<QString> firstGroup(Regex& regex, const QString& text);
    Regex title_;
    Regex total_;
    Regex item_;
};

// How a write to the database went. Busy: another connection holds the write lock, nothing
// was written, and the same write may be tried again later. Failed: the database refused it
// (full, read-only, a trigger, a broken file); nothing was written. BackupFailed: the copy that
// comes before an emptying could not be made, so nothing was written; `error` says why in the
// user's words.
struct WriteOutcome {
    enum class Status { Done, Busy, Failed, BackupFailed };
    Status status = Status::Failed;
    int errorCode = 0;  // SQLite's primary result code of the failure (SQLITE_FULL, …)
    QString error;      // SQLite's message for it
    bool done() const { return status == Status::Done; }
    bool busy() const { return status == Status::Busy; }
};

struct StoredPage {
    WriteOutcome write;
    int seen = 0;     // items on the page, stored or skipped
    int stored = 0;   // rows inserted; 0 unless the write is done
    int skipped = 0;  // items left out because their link was met before
};

// Stores one page's items in one transaction on `db`: a kill at any moment leaves either the
// whole page or none of it, and so does any failed statement. A link already met in this run
// (`runLinks`, updated only when the page is stored) is skipped; in append mode so is a link
// the catalogue already holds.
StoredPage StorePageItems(db::Database& db, const std::vector<ShopItem>& items, bool freshImport,
                          QSet<QString>& runLinks);

// Readies the catalogue for a run in one transaction: for a fresh import both 找链接 and
// 找链接历史 are emptied, once the database has been copied into its backup folder (under the
// transaction's write lock, so the copy holds what the emptying removes); the shop name is kept
// in 设置.网店名称 either way.
WriteOutcome PrepareCatalogue(db::Database& db, bool freshImport, const QString& shopName);

// How many different links of `items` this run has not met yet.
int CountNewLinks(const std::vector<ShopItem>& items, const QSet<QString>& runLinks);

}  // namespace importer
