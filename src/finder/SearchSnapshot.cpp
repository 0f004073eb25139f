#include "finder/SearchSnapshot.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace finder {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// How SQLite orders the values of a TEXT-affinity column: NULL, then text, then BLOB.
enum class ValueClass : uint8_t { Null = 0, Text = 1, Blob = 2 };

ValueClass classOf(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return ValueClass::Null;
        case SQLITE_BLOB:
            return ValueClass::Blob;
        default:
            return ValueClass::Text;
    }
}

// One row as read, in ID order; its bytes live in a shared pool until the sorted copy is made.
struct RawRow {
    uint64_t keyPrefix;  // first 8 key bytes, big-endian: settles most comparisons at once
    std::size_t keyOffset;
    std::size_t nameOffset;
    uint32_t keyLength;
    uint32_t nameLength;
    ValueClass keyClass;
    ValueClass nameClass;
};

uint64_t prefixOf(const unsigned char* bytes, std::size_t length) {
    uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? bytes[i] : 0u);
    return prefix;
}

// The part of a value that LIKE looks at: text up to an embedded NUL; nothing of a BLOB where
// SQLite was built not to match BLOBs.
std::size_t searchableLength(const unsigned char* bytes, std::size_t length, ValueClass cls) {
    static const bool blobsMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0;
    if (cls == ValueClass::Null || (cls == ValueClass::Blob && !blobsMatch)) return 0;
    const void* nul = length ? std::memchr(bytes, 0, length) : nullptr;
    return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : length;
}

}  // namespace

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::load(sqlite3* handle,
                                                                 const std::atomic<bool>& cancel) {
    sqlite3_stmt* raw = nullptr;
    // Rows come in rowid order for free; sorting them here is much faster than ORDER BY 拼音.
    const char* sql = "select ID, 商品名称, 拼音, 商品网址 from 找链接 order by ID";
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(raw);

    std::vector<unsigned char> pool;
    std::vector<RawRow> rows;
    std::vector<qint64> ids;
    std::vector<char> links;
    std::vector<std::size_t> linkStart{0};
    auto append = [&pool](const void* data, int bytes) {
        const std::size_t at = pool.size();
        if (bytes > 0) {
            const auto* p = static_cast<const unsigned char*>(data);
            pool.insert(pool.end(), p, p + bytes);
        }
        return at;
    };

    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if ((rows.size() & 4095) == 0 && cancel.load(std::memory_order_relaxed)) return nullptr;
        RawRow row{};
        row.nameClass = classOf(stmt.get(), 1);
        const void* name = sqlite3_column_text(stmt.get(), 1);
        row.nameLength = static_cast<uint32_t>(sqlite3_column_bytes(stmt.get(), 1));
        row.nameOffset = append(name, static_cast<int>(row.nameLength));
        row.keyClass = classOf(stmt.get(), 2);
        const void* key = sqlite3_column_text(stmt.get(), 2);
        row.keyLength = static_cast<uint32_t>(sqlite3_column_bytes(stmt.get(), 2));
        row.keyOffset = append(key, static_cast<int>(row.keyLength));
        row.keyPrefix = prefixOf(pool.data() + row.keyOffset, row.keyLength);
        const auto* link = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 3));
        const int linkBytes = sqlite3_column_bytes(stmt.get(), 3);
        if (linkBytes > 0) links.insert(links.end(), link, link + linkBytes);
        linkStart.push_back(links.size());
        ids.push_back(sqlite3_column_int64(stmt.get(), 0));
        rows.push_back(row);
    }
    if (rc != SQLITE_DONE) return nullptr;
    stmt.reset();
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    // The query's order: 拼音 by BINARY collation (bytes, shorter first) with NULL first and
    // BLOB last, then ID.
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    const unsigned char* bytes = pool.data();
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const RawRow& x = rows[a];
        const RawRow& y = rows[b];
        if (x.keyClass != y.keyClass) return x.keyClass < y.keyClass;
        if (x.keyPrefix != y.keyPrefix) return x.keyPrefix < y.keyPrefix;
        const uint32_t common = std::min(x.keyLength, y.keyLength);
        if (common > 8) {
            const int c = std::memcmp(bytes + x.keyOffset + 8, bytes + y.keyOffset + 8, common - 8);
            if (c != 0) return c < 0;
        }
        if (x.keyLength != y.keyLength) return x.keyLength < y.keyLength;
        return ids[a] < ids[b];
    });
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    CatalogueSnapshot& s = *snapshot;
    s.ids_.reserve(rows.size());
    s.keyLength_.reserve(rows.size());
    s.rowStart_.reserve(rows.size() + 1);
    s.text_.reserve(pool.size() + 2 * rows.size() + kPadding);
    s.links_.reserve(links.size());
    s.linkStart_.reserve(rows.size() + 1);
    s.linkStart_.push_back(0);
    for (const uint32_t index : order) {
        const RawRow& row = rows[index];
        const auto out = static_cast<uint32_t>(s.ids_.size());
        s.rowStart_.push_back(s.text_.size());
        s.ids_.push_back(ids[index]);

        const unsigned char* key = bytes + row.keyOffset;
        const std::size_t keyLength = searchableLength(key, row.keyLength, row.keyClass);
        s.text_.insert(s.text_.end(), key, key + keyLength);
        s.text_.push_back(kSeparator);
        s.keyLength_.push_back(static_cast<uint32_t>(keyLength));
        if (keyLength != row.keyLength)
            s.shownText_.emplace(uint64_t{out} * 2 + kKey,
                                 QString::fromUtf8(reinterpret_cast<const char*>(key),
                                                   static_cast<qsizetype>(row.keyLength)));

        const unsigned char* name = bytes + row.nameOffset;
        const std::size_t nameLength = searchableLength(name, row.nameLength, row.nameClass);
        s.text_.insert(s.text_.end(), name, name + nameLength);
        s.text_.push_back(kSeparator);
        if (nameLength != row.nameLength)
            s.shownText_.emplace(uint64_t{out} * 2 + kName,
                                 QString::fromUtf8(reinterpret_cast<const char*>(name),
                                                   static_cast<qsizetype>(row.nameLength)));

        s.links_.insert(s.links_.end(),
                        links.begin() + static_cast<std::ptrdiff_t>(linkStart[index]),
                        links.begin() + static_cast<std::ptrdiff_t>(linkStart[index + 1]));
        s.linkStart_.push_back(s.links_.size());
    }
    s.rowStart_.push_back(s.text_.size());
    s.text_.insert(s.text_.end(), kPadding, kSeparator);
    return snapshot;
}

QString CatalogueSnapshot::name(uint32_t row) const {
    if (!shownText_.empty()) {
        const auto it = shownText_.find(uint64_t{row} * 2 + kName);
        if (it != shownText_.end()) return it->second;
    }
    const std::size_t begin = rowStart_[row] + keyLength_[row] + 1;
    const std::size_t end = rowStart_[row + 1] - 1;
    return QString::fromUtf8(reinterpret_cast<const char*>(text_.data() + begin),
                             static_cast<qsizetype>(end - begin));
}

QString CatalogueSnapshot::key(uint32_t row) const {
    if (!shownText_.empty()) {
        const auto it = shownText_.find(uint64_t{row} * 2 + kKey);
        if (it != shownText_.end()) return it->second;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(text_.data() + rowStart_[row]),
                             static_cast<qsizetype>(keyLength_[row]));
}

QString CatalogueSnapshot::link(uint32_t row) const {
    return QString::fromUtf8(links_.data() + linkStart_[row],
                             static_cast<qsizetype>(linkStart_[row + 1] - linkStart_[row]));
}

}  // namespace finder
