#include "finder/SearchSnapshot.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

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

// The sort key of one row, kept by value so that sorting walks one array: the first 16 key
// bytes big-endian (zero-padded) settle most comparisons without touching the key itself.
struct SortEntry {
    uint64_t head;
    uint64_t tail;
    uint32_t row;  // index in reading order, which is ID order
    uint32_t keyLength;
    ValueClass keyClass;
};

uint64_t bigEndianAt(const unsigned char* bytes, std::size_t length, std::size_t from) {
    uint64_t value = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        value = (value << 8) | (i < length ? bytes[i] : 0u);
    return value;
}

// The part of a value that LIKE looks at: text up to an embedded NUL; nothing of a BLOB where
// SQLite was built not to match BLOBs.
std::size_t searchableLength(const unsigned char* bytes, std::size_t length, ValueClass cls) {
    static const bool blobsMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0;
    if (cls == ValueClass::Null || (cls == ValueClass::Blob && !blobsMatch)) return 0;
    const void* nul = length ? std::memchr(bytes, 0, length) : nullptr;
    return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : length;
}

// Bytes appended one value after another; the offsets say where each value begins.
struct Pool {
    std::vector<unsigned char> bytes;
    std::vector<std::size_t> starts{0};

    void add(const void* data, std::size_t length) {
        if (length) {
            const auto* p = static_cast<const unsigned char*>(data);
            bytes.insert(bytes.end(), p, p + length);
        }
        starts.push_back(bytes.size());
    }
    const unsigned char* at(uint32_t i) const { return bytes.data() + starts[i]; }
    std::size_t length(uint32_t i) const { return starts[i + 1] - starts[i]; }
};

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

    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    CatalogueSnapshot& s = *snapshot;
    Pool keys;   // searchable part of each key
    Pool names;  // searchable part of each name
    Pool links;
    std::vector<SortEntry> entries;
    std::vector<qint64> ids;
    // The rare values whose searchable part is not all of them, by reading order.
    std::unordered_map<uint32_t, QByteArray> wholeKeys;
    std::vector<std::pair<uint32_t, QString>> shownNames;

    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto row = static_cast<uint32_t>(ids.size());
        if ((row & 4095) == 0 && cancel.load(std::memory_order_relaxed)) return nullptr;
        sqlite3_stmt* st = stmt.get();
        ids.push_back(sqlite3_column_int64(st, 0));

        const ValueClass nameClass = classOf(st, 1);
        const auto* name = static_cast<const unsigned char*>(sqlite3_column_text(st, 1));
        const auto nameBytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
        const std::size_t nameLength = searchableLength(name, nameBytes, nameClass);
        names.add(name, nameLength);
        if (nameLength != nameBytes)
            shownNames.emplace_back(row, QString::fromUtf8(reinterpret_cast<const char*>(name),
                                                           static_cast<qsizetype>(nameBytes)));

        const ValueClass keyClass = classOf(st, 2);
        const auto* key = static_cast<const unsigned char*>(sqlite3_column_text(st, 2));
        const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
        const std::size_t keyLength = searchableLength(key, keyBytes, keyClass);
        keys.add(key, keyLength);
        if (keyLength != keyBytes)
            wholeKeys.emplace(row, QByteArray(reinterpret_cast<const char*>(key),
                                              static_cast<qsizetype>(keyBytes)));
        entries.push_back({bigEndianAt(key, keyBytes, 0), bigEndianAt(key, keyBytes, 8), row,
                           static_cast<uint32_t>(keyBytes), keyClass});

        links.add(sqlite3_column_text(st, 3),
                  static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
    }
    if (rc != SQLITE_DONE) return nullptr;
    stmt.reset();
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    // The sort compares whole keys, so it reads those from wholeKeys.
    auto keyBytesOf = [&](uint32_t row) {
        if (!wholeKeys.empty()) {
            const auto it = wholeKeys.find(row);
            if (it != wholeKeys.end())
                return reinterpret_cast<const unsigned char*>(it->second.constData());
        }
        return keys.at(row);
    };

    // The query's order: 拼音 by BINARY collation (bytes, shorter first) with NULL first and
    // BLOB last, then ID.
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& x, const SortEntry& y) {
        if (x.keyClass != y.keyClass) return x.keyClass < y.keyClass;
        if (x.head != y.head) return x.head < y.head;
        if (x.tail != y.tail) return x.tail < y.tail;
        const uint32_t common = std::min(x.keyLength, y.keyLength);
        if (common > 16) {
            const int c = std::memcmp(keyBytesOf(x.row) + 16, keyBytesOf(y.row) + 16, common - 16);
            if (c != 0) return c < 0;
        }
        if (x.keyLength != y.keyLength) return x.keyLength < y.keyLength;
        return x.row < y.row;
    });
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    const std::size_t count = entries.size();
    s.text_.resize(keys.bytes.size() + names.bytes.size() + 2 * count + kPadding, kSeparator);
    s.rowStart_.resize(count + 1);
    s.keyLength_.resize(count);
    s.ids_.resize(count);
    s.linkRow_.resize(count);
    std::vector<uint32_t> sortedIndexOf(wholeKeys.empty() && shownNames.empty() ? 0 : count);
    unsigned char* out = s.text_.data();
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t row = entries[i].row;
        s.rowStart_[i] = at;
        s.ids_[i] = ids[row];
        s.linkRow_[i] = row;
        if (!sortedIndexOf.empty()) sortedIndexOf[row] = static_cast<uint32_t>(i);
        const std::size_t keyLength = keys.length(row);
        std::memcpy(out + at, keys.at(row), keyLength);
        at += keyLength + 1;  // the separator is already there
        s.keyLength_[i] = static_cast<uint32_t>(keyLength);
        const std::size_t nameLength = names.length(row);
        std::memcpy(out + at, names.at(row), nameLength);
        at += nameLength + 1;
    }
    s.rowStart_[count] = at;
    s.links_ = std::move(links.bytes);
    s.linkStart_ = std::move(links.starts);
    for (const auto& [row, bytes] : wholeKeys)
        s.shownText_.emplace(uint64_t{sortedIndexOf[row]} * 2 + kKey, QString::fromUtf8(bytes));
    for (auto& [row, text] : shownNames)
        s.shownText_.emplace(uint64_t{sortedIndexOf[row]} * 2 + kName, std::move(text));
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
    const uint32_t i = linkRow_[row];
    return QString::fromUtf8(reinterpret_cast<const char*>(links_.data() + linkStart_[i]),
                             static_cast<qsizetype>(linkStart_[i + 1] - linkStart_[i]));
}

}  // namespace finder
