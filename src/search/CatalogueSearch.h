#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "search/ScanOptions.h"

namespace db {
class Database;
}

namespace search {

// One catalogue or history row as the lists show it.
struct ProductRow {
    qint64 id = 0;
    QString name;
    QString key;  // 拼音; empty for rows without a key
    QString link;
};

class CatalogueSnapshot;  // immutable in-memory copy of 找链接, sorted by key
struct CatalogueView;     // such a copy with the rows changed since it was built read again

// The rows of one search: either entries of the finder's in-memory copy (the fast path, nothing
// copied) or rows read through SQLite. Cheap to move; keeps the copy it points into alive.
class SearchResult {
public:
    SearchResult() = default;
    SearchResult(std::shared_ptr<const CatalogueSnapshot> snapshot, std::vector<uint32_t> rows);
    // Entries of the view's copy, or (with kDeltaRow) of its rows read again.
    SearchResult(const CatalogueView& view, std::vector<uint32_t> entries);
    explicit SearchResult(std::vector<ProductRow> rows);

    int size() const;
    QString name(int row) const;
    QString link(int row) const;
    QString key(int row) const;
    qint64 id(int row) const;
    bool fromSnapshot() const { return snapshot_ != nullptr; }

private:
    // The copy holding a row and the row's place in it.
    const CatalogueSnapshot& locate(int row, uint32_t& at) const;

    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    std::shared_ptr<const CatalogueSnapshot> delta_;
    std::vector<uint32_t> indices_;
    std::vector<ProductRow> rows_;
};

// The finder's query: rows of 找链接 whose 拼音 or 商品名称 contains the text (SQLite LIKE:
// ASCII case-insensitive, % and _ wildcards), ordered by 拼音 (NULL first) then ID.
std::vector<ProductRow> searchWithSql(db::Database& db, const QString& text);
// The same rows first, in the same order, then the other rows whose name reads as the text
// (text::ReadingTierOf: 银行卡套 as yhkt, 无线网卡 as wuxian): those it reads naturally, then
// those it reads only through other readings, each in the same order too. For a text no name
// can read as, exactly searchWithSql's rows.
std::vector<ProductRow> searchWithSqlAndReadings(db::Database& db, const QString& text);
// Every catalogue row ordered by 商品名称 in the natural order (NaturalOrder.h: 商品2 before
// 商品10), ties by ID: the batch-edit grid without a filter.
std::vector<ProductRow> allProductsByName(db::Database& db);
// Every catalogue row in the finder's order: 拼音 (NULL first), then ID.
std::vector<ProductRow> allProductsByKey(db::Database& db);

// Answers searches from an in-memory copy of the catalogue, and through SQLite only until the
// first copy is there (or while one is built anew). The copy comes from its cache file beside
// the database when that is whole and current enough, else it is built on a worker thread with
// its own connection, so start-up never waits for it; after a build the cache file is written
// again. Changes committed through any connection are seen at the next search through the
// catalogue's change log: the copy answers at once, leaving out the changed rows and reading them
// again by ID, and the log is folded in the background as well. Only a large log (or one that
// cannot say what changed: an older file, a restore) makes the copy be built anew; the log rows
// the new copy holds are then deleted. Files without a log fall back to PRAGMA data_version and a
// build after each change.
class CatalogueSearch : public QObject {
    Q_OBJECT
public:
    // Searches through `connection` while it lasts; should it be destroyed first, the search
    // reads nothing through it any more and answers every search with no rows.
    CatalogueSearch(QString databasePath, db::Database& connection, QObject* parent = nullptr);
    ~CatalogueSearch() override;

    // The file beside the database where a copy is kept between runs (a cache: it may be
    // deleted at any time).
    static QString cacheFilePath(const QString& databasePath);

    void startLoading();
    // Whether a search now would be answered from the copy (as far as the last look at the
    // change log knows).
    bool indexReady() const;
    // A write to 找链接 through `connection` itself: the copy folds it in the background now
    // rather than at the next search or look.
    void catalogueChanged();
    // A text without LIKE wildcards (% and _) also finds, after searchWithSql's rows, the names
    // that read as it (searchWithSqlAndReadings), unless smart pinyin is off. A text with
    // wildcards is LIKE's to interpret: it gets searchWithSql's rows alone.
    SearchResult RunSearch(const QString& text);
    // RunSearch, except where only SQLite could answer now, the catalogue is large enough for
    // that to take a moment, and a copy is on its way: then nothing, and the answer is best asked
    // for again at indexLoaded (or copyUnavailable), instead of holding the window up.
    std::optional<SearchResult> RunSearchUnlessSlow(const QString& text);
    // On by default.
    void setSmartPinyin(bool on);
    bool smartPinyin() const;
    // How this search scans its copy (by default the best scanner this processor has, two
    // threads from 1 MiB of keys and names); from the next search on.
    void setScanOptions(ScanOptions options);
    ScanOptions scanOptions() const;
    // Every catalogue row ordered by 商品名称 naturally, ties by ID (allProductsByName's rows and
    // order), under the same freshness rules as RunSearch.
    SearchResult allByName();

    // What the copy takes in memory now (0 without one).
    std::size_t copyBytes() const;
    // Whether the copy held now came from the cache file rather than from a build.
    bool copyFromCache() const;
    // Whether the copy held now keeps its rows in key order: one from the cache file, which
    // takes a build's place once the build has written it.
    bool copyHeldByKey() const;

Q_SIGNALS:
    // A copy was loaded or built anew (not after a fold).
    void indexLoaded();
    // Changes were folded into the copy in the background.
    void changesFolded();
    // A build ended without a copy (the file unreadable now): SQLite answers until a change.
    void copyUnavailable();

private:
    std::optional<SearchResult> run(const QString& text, bool unlessSlow);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace search
