#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "import/Pcre.h"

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

struct ShopItem {
    QString name;
    QString link;
};

// The page text the item expression is run on: every CR LF pair removed.
QString RemoveCrLf(const QString& page);

// The stored product name: the anchor text without its first and last character (the pages pad
// the name with one character on each side).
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
    // Every item of a result page in order, CR LF pairs removed first.
    std::optional<std::vector<ShopItem>> ReadItems(const QString& page);

private:
    std::optional<QString> firstGroup(Regex& regex, const QString& text);
    Regex title_;
    Regex total_;
    Regex item_;
};

struct StoredPage {
    int seen = 0;    // items on the page, stored or skipped
    int stored = 0;  // rows inserted
    bool committed = false;
};

// Stores one page's items in one transaction on `db`: a kill at any moment leaves either the
// whole page or none of it. A link already met in this run (`runLinks`, updated here) is
// skipped; in append mode so is a link the catalogue already holds.
StoredPage StorePageItems(db::Database& db, const std::vector<ShopItem>& items, bool freshImport,
                          QSet<QString>& runLinks);

// How many different links of `items` this run has not met yet.
int CountNewLinks(const std::vector<ShopItem>& items, const QSet<QString>& runLinks);

}  // namespace importer
