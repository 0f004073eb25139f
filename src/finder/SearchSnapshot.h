#pragma once

#include <sqlite3.h>

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace finder {

// An immutable copy of 找链接 in the order of the finder's query (拼音 ascending, NULL first,
// ties by ID), laid out for scanning: the keys one after the other in one buffer, each followed by
// a separator, and the names likewise in another. The separator byte never occurs in UTF-8, so a
// match of a UTF-8 query can never run from one value into the next. Keys and names apart let a
// search read only the keys where the rows' letters (below) rule the names out.
class CatalogueSnapshot {
public:
    static constexpr unsigned char kSeparator = 0xFF;
    // Bytes after the last row, so that vector loads near the end stay inside the buffer.
    static constexpr std::size_t kPadding = 64;

    // Reads the whole table through `handle` (one read transaction) and sorts it in memory.
    // Returns null when the read fails or `cancel` turns true.
    static std::shared_ptr<const CatalogueSnapshot> load(sqlite3* handle,
                                                         const std::atomic<bool>& cancel);

    uint32_t size() const { return static_cast<uint32_t>(ids_.size()); }
    qint64 id(uint32_t row) const { return ids_[row]; }
    QString name(uint32_t row) const;
    QString key(uint32_t row) const;
    QString link(uint32_t row) const;

    // Every row (as above, in key order) in the order of 商品名称 ascending (BINARY collation,
    // NULL first), ties by ID: what "order by 商品名称, ID" gives.
    const std::vector<uint32_t>& nameOrder() const { return nameOrder_; }

    // The scanning views: row r's key occupies [keyStarts()[r], keyStarts()[r + 1]) of
    // keyText(), its last byte the separator; its name likewise in nameText().
    const unsigned char* keyText() const { return keyText_.data(); }
    const std::size_t* keyStarts() const { return keyStart_.data(); }
    const unsigned char* nameText() const { return nameText_.data(); }
    const std::size_t* nameStarts() const { return nameStart_.data(); }
    // Bytes of keys and names before row r, and in all.
    std::size_t textBefore(uint32_t row) const { return keyStart_[row] + nameStart_[row]; }
    std::size_t textSize() const { return textBefore(size()); }

    // The reading view: row r's name as reading codes (ReadingScan.h) at
    // [readingStarts()[r], readingStarts()[r + 1]), its last one kRowEndCode.
    const uint16_t* readingCodes() const { return readingCodes_.data(); }
    const uint32_t* readingStarts() const { return readingStart_.data(); }

    // Per row, what rules rows out without reading them: which ASCII letters (bit
    // kLikeLetterBit + 0 for 'a', either case) and digits (kLikeDigitBit + 0 for '0') its key
    // contains, and its name, as LIKE sees them; and, with the name's, which letters a reading of
    // the name can begin with (kReadingLetterBit + 0 for 'a').
    static constexpr int kLikeLetterBit = 0;
    static constexpr int kLikeDigitBit = 26;
    static constexpr int kReadingLetterBit = 36;
    const uint64_t* keyLetters() const { return keyLetters_.data(); }
    const uint64_t* nameLetters() const { return nameLetters_.data(); }

    // What the copy holds in memory, in bytes.
    std::size_t memoryBytes() const;
    // The part of it that the reading view and the rows' letters take.
    std::size_t readingMemoryBytes() const;

private:
    enum Field : uint8_t { kKey = 0, kName = 1 };
    CatalogueSnapshot() = default;

    std::vector<unsigned char> keyText_;
    std::vector<std::size_t> keyStart_;  // size() + 1 entries
    std::vector<unsigned char> nameText_;
    std::vector<std::size_t> nameStart_;  // size() + 1 entries
    // Links stay in reading (ID) order; linkRow_ maps a sorted row to its place there.
    std::vector<unsigned char> links_;
    std::vector<std::size_t> linkStart_;
    std::vector<uint32_t> linkRow_;
    std::vector<qint64> ids_;
    std::vector<uint32_t> nameOrder_;
    std::vector<uint16_t> readingCodes_;
    std::vector<uint32_t> readingStart_;  // size() + 1 entries
    std::vector<uint64_t> keyLetters_;
    std::vector<uint64_t> nameLetters_;
    // The few values whose shown text is not their searchable bytes: SQLite's LIKE stops at an
    // embedded NUL and never matches a BLOB, so only the searchable part goes into the text and the
    // whole value is kept here for display. Indexed by row * 2 + Field.
    std::unordered_map<uint64_t, QString> shownText_;
};

}  // namespace finder
