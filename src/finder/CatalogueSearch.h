#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace db {
class Database;
}

namespace finder {

// One catalogue or history row as the lists show it.
struct ProductRow {
    qint64 id = 0;
    QString name;
    QString key;  // 拼音; empty for rows without a key
    QString link;
};

class CatalogueSnapshot;  // immutable in-memory copy of 找链接, sorted by key

// The rows of one search: either indices into a snapshot (the fast path, nothing copied) or
// rows read through SQLite. Cheap to move; keeps its snapshot alive.
class SearchResult {
public:
    SearchResult() = default;
    SearchResult(std::shared_ptr<const CatalogueSnapshot> snapshot, std::vector<uint32_t> rows);
    explicit SearchResult(std::vector<ProductRow> rows);

    int size() const;
    QString name(int row) const;
    QString link(int row) const;
    QString key(int row) const;
    qint64 id(int row) const;
    bool fromSnapshot() const { return snapshot_ != nullptr; }

private:
    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    std::vector<uint32_t> indices_;
    std::vector<ProductRow> rows_;
};

// The finder's query: rows of 找链接 whose 拼音 or 商品名称 contains the text (SQLite LIKE:
// ASCII case-insensitive, % and _ wildcards), ordered by 拼音 (NULL first) then ID.
std::vector<ProductRow> searchWithSql(db::Database& db, const QString& text);
// The same rows first, in the same order, then the other rows whose name reads as the text
// (texts::ReadsAs: 银行卡套 as yhkt, 无线网卡 as wuxian), in the same order too. For a text
// no name can read as, exactly searchWithSql's rows.
std::vector<ProductRow> searchWithSqlAndReadings(db::Database& db, const QString& text);
// Every catalogue row ordered by 商品名称 (the batch-edit grid without a filter).
std::vector<ProductRow> allProductsByName(db::Database& db);
// Every catalogue row in the finder's order: 拼音 (NULL first), then ID.
std::vector<ProductRow> allProductsByKey(db::Database& db);

// Answers searches from an in-memory copy of the catalogue when it is ready and current, and
// through SQLite otherwise. The copy is built on a worker thread with its own connection, so
// start-up never waits for it. Any change committed to the file through another connection
// (another window, another program) is seen at the next search via PRAGMA data_version on
// `connection`, and the copy is rebuilt in the background.
class CatalogueSearch : public QObject {
    Q_OBJECT
public:
    CatalogueSearch(QString databasePath, db::Database& connection, QObject* parent = nullptr);
    ~CatalogueSearch() override;

    void startLoading();
    bool indexReady() const;
    // Writes to 找链接 made through `connection` itself do not move its data_version; whoever
    // makes one calls this.
    void catalogueChanged();
    // A text without LIKE wildcards (% and _) also finds, after searchWithSql's rows, the names
    // that read as it (searchWithSqlAndReadings), unless smart pinyin is off. A text with
    // wildcards is LIKE's to interpret: it gets searchWithSql's rows alone.
    SearchResult RunSearch(const QString& text);
    // On by default.
    void setSmartPinyin(bool on);
    bool smartPinyin() const;
    // Every catalogue row ordered by 商品名称, ties by ID (allProductsByName's rows and order),
    // under the same freshness rules as RunSearch.
    SearchResult allByName();

Q_SIGNALS:
    void indexLoaded();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace finder
