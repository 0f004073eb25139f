#include "finder/SearchSnapshot.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>

#include "db/Sqlite.h"
#include "finder/ReadingScan.h"

namespace finder {

namespace {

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

// The sort key of one value of a row, kept by value so that sorting walks one array: the value's
// next 8 * Words bytes big-endian (zero-padded) settle most comparisons without touching the
// value itself.
template <int Words>
struct SortEntry {
    uint64_t chunk[Words];
    uint32_t row;  // index in reading order, which is ID order
    uint32_t length;
    ValueClass cls;

    static constexpr uint32_t kChunkBytes = 8 * Words;
};
// Keys are short initials: 16 bytes settle nearly all. Titles often begin alike for 20 or 30
// bytes ("2024新款夏季韩版…"): with 48 bytes at hand, few of them need their bytes read again.
using KeySortEntry = SortEntry<2>;
using NameSortEntry = SortEntry<6>;

uint64_t bigEndianAt(const unsigned char* bytes, std::size_t length, std::size_t from) {
    uint64_t value = 0;
    if (from + 8 <= length) {  // the common case, without a bound test per byte
        for (std::size_t i = from; i < from + 8; ++i) value = (value << 8) | bytes[i];
        return value;
    }
    for (std::size_t i = from; i < from + 8; ++i)
        value = (value << 8) | (i < length ? bytes[i] : 0u);
    return value;
}

template <int Words>
void loadChunk(SortEntry<Words>& e, const unsigned char* bytes, std::size_t from) {
    for (int w = 0; w < Words; ++w) e.chunk[w] = bigEndianAt(bytes, e.length, from + 8 * w);
}

template <int Words>
SortEntry<Words> sortEntry(const unsigned char* bytes, std::size_t length, uint32_t row,
                           ValueClass cls) {
    SortEntry<Words> e{{}, row, static_cast<uint32_t>(length), cls};
    loadChunk(e, bytes, 0);
    return e;
}

template <int Words>
int compareChunks(const SortEntry<Words>& x, const SortEntry<Words>& y) {
    if (x.cls != y.cls) return x.cls < y.cls ? -1 : 1;
    for (int w = 0; w < Words; ++w)
        if (x.chunk[w] != y.chunk[w]) return x.chunk[w] < y.chunk[w] ? -1 : 1;
    return 0;
}

// SQLite's order for a column compared by BINARY collation, ties by ID: NULL first and BLOB
// last, text by its bytes (a prefix before the longer value). `bytesOf(row)` gives the whole
// value of a row. Sorted a chunk at a time: a pass orders a range by the chunk its entries
// hold, and only a run that agrees on all of it and goes on is loaded with the next chunk and
// sorted again. Titles that begin alike ("2024新款夏季…") are common, and this way a comparison
// never leaves the array to read them.
template <int Words, typename BytesOf>
void sortLikeSqlite(std::vector<SortEntry<Words>>& entries, const BytesOf& bytesOf) {
    using Entry = SortEntry<Words>;
    struct Range {
        std::size_t begin, end;
        uint32_t depth;  // bytes all values of the range agree on
    };
    std::vector<Range> todo;
    // First a counting pass by class and first two bytes, so that the sorts below work on
    // small ranges that stay in the cache instead of walking the whole array at every level.
    constexpr uint32_t kBuckets = 1 + 2 * 65536;  // NULL; texts, BLOBs by their first two bytes
    const auto bucketOf = [](const Entry& e) -> uint32_t {
        const auto firstTwo = static_cast<uint32_t>(e.chunk[0] >> 48);
        if (e.cls == ValueClass::Null) return 0;
        return (e.cls == ValueClass::Text ? 1 : 1 + 65536) + firstTwo;
    };
    if (entries.size() < 1024) {
        todo.push_back({0, entries.size(), 0});
    } else {
        std::vector<uint32_t> start(kBuckets + 1, 0);
        for (const Entry& e : entries) ++start[bucketOf(e) + 1];
        for (uint32_t b = 0; b < kBuckets; ++b) {
            if (start[b + 1] > 1) todo.push_back({start[b], start[b] + start[b + 1], 0});
            start[b + 1] += start[b];
        }
        std::vector<Entry> bucketed(entries.size());
        for (const Entry& e : entries) bucketed[start[bucketOf(e)]++] = e;
        entries.swap(bucketed);
    }
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        const uint32_t chunkEnd = r.depth + Entry::kChunkBytes;
        const auto goesOn = [chunkEnd](const Entry& e) { return e.length > chunkEnd; };
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(r.begin);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(r.end);
        std::sort(first, last, [&](const Entry& x, const Entry& y) {
            if (const int c = compareChunks(x, y); c != 0) return c < 0;
            // Alike so far: a value that ends in this chunk is a prefix of one that goes on, and
            // values that go on are left for the next pass.
            const bool xOn = goesOn(x);
            const bool yOn = goesOn(y);
            if (xOn || yOn) return !xOn && yOn;
            if (x.length != y.length) return x.length < y.length;
            return x.row < y.row;
        });
        for (std::size_t i = r.begin; i < r.end;) {
            std::size_t j = i + 1;
            if (goesOn(entries[i])) {
                while (j < r.end && goesOn(entries[j]) &&
                       compareChunks(entries[i], entries[j]) == 0)
                    ++j;
                if (j - i > 1) {
                    for (std::size_t k = i; k < j; ++k)
                        loadChunk(entries[k], bytesOf(entries[k].row), chunkEnd);
                    todo.push_back({i, j, chunkEnd});
                }
            }
            i = j;
        }
    }
}

// The part of a value that LIKE looks at: text up to an embedded NUL; nothing of a BLOB where
// SQLite was built not to match BLOBs.
std::size_t searchableLength(const unsigned char* bytes, std::size_t length, ValueClass cls) {
    static const bool blobsMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0;
    if (cls == ValueClass::Null || (cls == ValueClass::Blob && !blobsMatch)) return 0;
    const void* nul = length ? std::memchr(bytes, 0, length) : nullptr;
    return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : length;
}

// The ASCII letters and digits of a value, as CatalogueSnapshot::keyLetters() holds them.
uint64_t likeLettersOf(const unsigned char* bytes, std::size_t length) {
    static const auto table = [] {
        std::array<uint64_t, 256> t{};
        for (int c = 0; c < 26; ++c) {
            t['a' + c] = t['A' + c] = uint64_t{1} << (CatalogueSnapshot::kLikeLetterBit + c);
        }
        for (int d = 0; d < 10; ++d)
            t['0' + d] = uint64_t{1} << (CatalogueSnapshot::kLikeDigitBit + d);
        return t;
    }();
    uint64_t mask = 0;
    for (std::size_t i = 0; i < length; ++i) mask |= table[bytes[i]];
    return mask;
}

// The reading codes of a run of rows, each row's ending with kRowEndCode.
struct ReadingPart {
    std::vector<uint16_t> codes;  // sized beforehand for the valid UTF-8 of the rows
    std::size_t used = 0;
    std::vector<uint32_t> starts;   // where each row's codes begin
    std::vector<uint32_t> letters;  // readingLettersOf each row

    void add(const unsigned char* name, std::size_t length, std::vector<uint16_t>& scratch) {
        starts.push_back(static_cast<uint32_t>(used));
        // Valid UTF-8 has one character for each byte that does not continue one; a name QString
        // repairs may have more (never more than its bytes), and makes room for itself.
        const std::size_t room = codes.size() - used;
        std::size_t written;
        if (length < room) {
            written = writeReadingCodes(name, length, codes.data() + used);
        } else {
            scratch.resize(length);
            written = writeReadingCodes(name, length, scratch.data());
            if (written + 1 > room) codes.resize(used + written + 1);
            std::copy_n(scratch.begin(), written,
                        codes.begin() + static_cast<std::ptrdiff_t>(used));
        }
        letters.push_back(readingLettersOf(codes.data() + used, written));
        used += written;
        codes[used++] = kRowEndCode;
    }
};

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
    // Rows come in rowid order for free; sorting them here is much faster than ORDER BY 拼音.
    db::Statement stmt =
        db::prepare(handle, "select ID, 商品名称, 拼音, 商品网址 from 找链接 order by ID");
    if (!stmt) return nullptr;

    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    CatalogueSnapshot& s = *snapshot;
    Pool keys;   // searchable part of each key
    Pool names;  // searchable part of each name
    Pool links;
    std::vector<KeySortEntry> entries;
    std::vector<NameSortEntry> nameEntries;
    std::vector<qint64> ids;
    // The rare values whose searchable part is not all of them, by reading order.
    std::unordered_map<uint32_t, QByteArray> wholeKeys;
    std::unordered_map<uint32_t, QByteArray> wholeNames;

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
            wholeNames.emplace(row, QByteArray(reinterpret_cast<const char*>(name),
                                               static_cast<qsizetype>(nameBytes)));
        nameEntries.push_back(sortEntry<6>(name, nameBytes, row, nameClass));

        const ValueClass keyClass = classOf(st, 2);
        const auto* key = static_cast<const unsigned char*>(sqlite3_column_text(st, 2));
        const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
        const std::size_t keyLength = searchableLength(key, keyBytes, keyClass);
        keys.add(key, keyLength);
        if (keyLength != keyBytes)
            wholeKeys.emplace(row, QByteArray(reinterpret_cast<const char*>(key),
                                              static_cast<qsizetype>(keyBytes)));
        entries.push_back(sortEntry<2>(key, keyBytes, row, keyClass));

        links.add(sqlite3_column_text(st, 3),
                  static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
    }
    if (rc != SQLITE_DONE) return nullptr;
    stmt.reset();
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    // The sorts compare whole values, so they read the exceptions from wholeKeys / wholeNames.
    auto bytesOf = [](const Pool& pool, const std::unordered_map<uint32_t, QByteArray>& whole) {
        return [&pool, &whole](uint32_t row) {
            if (!whole.empty()) {
                const auto it = whole.find(row);
                if (it != whole.end())
                    return reinterpret_cast<const unsigned char*>(it->second.constData());
            }
            return pool.at(row);
        };
    };

    {
        // The batch-edit grid's order (商品名称, then ID) is sorted on a second thread alongside
        // the finder's own (拼音, then ID): while a rebuild runs the finder answers through
        // SQLite, so the rebuild should take no longer than the longer of the two sorts.
        std::thread byName;
        const auto sortNames = [&] { sortLikeSqlite(nameEntries, bytesOf(names, wholeNames)); };
        try {
            byName = std::thread(sortNames);
        } catch (const std::system_error&) {
            sortNames();  // no thread to be had: one after the other
        }
        sortLikeSqlite(entries, bytesOf(keys, wholeKeys));
        if (byName.joinable()) byName.join();
    }
    if (cancel.load(std::memory_order_relaxed)) return nullptr;

    const std::size_t count = entries.size();
    s.keyText_.resize(keys.bytes.size() + count + kPadding, kSeparator);
    s.nameText_.resize(names.bytes.size() + count + kPadding, kSeparator);
    s.keyStart_.resize(count + 1);
    s.nameStart_.resize(count + 1);
    s.keyLetters_.resize(count);
    s.nameLetters_.resize(count);
    s.ids_.resize(count);
    s.linkRow_.resize(count);
    std::vector<uint32_t> sortedIndexOf(count);
    unsigned char* keyOut = s.keyText_.data();
    unsigned char* nameOut = s.nameText_.data();
    std::size_t keyAt = 0;
    std::size_t nameAt = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t row = entries[i].row;
        s.ids_[i] = ids[row];
        s.linkRow_[i] = row;
        sortedIndexOf[row] = static_cast<uint32_t>(i);
        s.keyStart_[i] = keyAt;
        const std::size_t keyLength = keys.length(row);
        // A catalogue added by hand has no keys at all, and an empty pool has no buffer: memcpy
        // must not see its null pointer, even for no bytes.
        if (keyLength) std::memcpy(keyOut + keyAt, keys.at(row), keyLength);
        keyAt += keyLength + 1;  // the separator is already there
        s.nameStart_[i] = nameAt;
        const std::size_t nameLength = names.length(row);
        if (nameLength) std::memcpy(nameOut + nameAt, names.at(row), nameLength);
        nameAt += nameLength + 1;
    }
    s.keyStart_[count] = keyAt;
    s.nameStart_[count] = nameAt;

    // The rows' letters and the reading view, from each whole name (what the list shows), in the
    // same order: read from the text (in that order already) rather than from the pools a row at
    // a time, and here rather than in the copy above, which waits on memory all over the pools
    // and would have fewer of its reads in flight with any work added. One half of the rows on a
    // second thread.
    const auto encodeRows = [&](std::size_t first, std::size_t last) {
        ReadingPart part;
        std::size_t characters = 0;  // a bound on the codes; see ReadingPart::add
        for (const unsigned char* b = nameOut + s.nameStart_[first];
             b < nameOut + s.nameStart_[last]; ++b)
            characters += (*b & 0xC0) != 0x80;
        part.codes.resize(characters);
        part.starts.reserve(last - first);
        part.letters.reserve(last - first);
        std::vector<uint16_t> scratch;
        for (std::size_t i = first; i < last; ++i) {
            const unsigned char* name = nameOut + s.nameStart_[i];
            std::size_t length = s.nameStart_[i + 1] - s.nameStart_[i] - 1;
            s.keyLetters_[i] =
                likeLettersOf(keyOut + s.keyStart_[i], s.keyStart_[i + 1] - s.keyStart_[i]);
            s.nameLetters_[i] = likeLettersOf(name, length);
            const auto whole =
                wholeNames.empty() ? wholeNames.end() : wholeNames.find(entries[i].row);
            if (whole != wholeNames.end()) {
                name = reinterpret_cast<const unsigned char*>(whole->second.constData());
                length = static_cast<std::size_t>(whole->second.size());
            }
            part.add(name, length, scratch);
        }
        part.codes.resize(part.used);
        return part;
    };
    const std::size_t half = count / 2;
    ReadingPart upper;
    ReadingPart lower;
    {
        std::thread second;
        const auto encodeUpper = [&] { upper = encodeRows(half, count); };
        try {
            second = std::thread(encodeUpper);
        } catch (const std::system_error&) {
            encodeUpper();
        }
        lower = encodeRows(0, half);
        if (second.joinable()) second.join();
    }
    const std::size_t used = lower.used + upper.used;
    if (used > UINT32_MAX - kPadding) return nullptr;      // past 32-bit positions
    s.readingCodes_.resize(used + kPadding, kRowEndCode);  // vector loads reach past the end
    std::copy(lower.codes.begin(), lower.codes.end(), s.readingCodes_.begin());
    std::copy(upper.codes.begin(), upper.codes.end(),
              s.readingCodes_.begin() + static_cast<std::ptrdiff_t>(lower.used));
    s.readingStart_.resize(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const bool low = i < half;
        const ReadingPart& part = low ? lower : upper;
        const std::size_t j = low ? i : i - half;
        s.readingStart_[i] = static_cast<uint32_t>(part.starts[j] + (low ? 0 : lower.used));
        s.nameLetters_[i] |= uint64_t{part.letters[j]} << kReadingLetterBit;
    }
    s.readingStart_[count] = static_cast<uint32_t>(used);
    s.links_ = std::move(links.bytes);
    s.linkStart_ = std::move(links.starts);
    for (const auto& [row, bytes] : wholeKeys)
        s.shownText_.emplace(uint64_t{sortedIndexOf[row]} * 2 + kKey, QString::fromUtf8(bytes));
    for (const auto& [row, bytes] : wholeNames)
        s.shownText_.emplace(uint64_t{sortedIndexOf[row]} * 2 + kName, QString::fromUtf8(bytes));
    s.nameOrder_.resize(count);
    for (std::size_t j = 0; j < count; ++j) s.nameOrder_[j] = sortedIndexOf[nameEntries[j].row];
    return snapshot;
}

namespace {

template <typename T>
std::size_t bytesOfVector(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

}  // namespace

std::size_t CatalogueSnapshot::readingMemoryBytes() const {
    return bytesOfVector(readingCodes_) + bytesOfVector(readingStart_) +
           bytesOfVector(keyLetters_) + bytesOfVector(nameLetters_);
}

std::size_t CatalogueSnapshot::memoryBytes() const {
    std::size_t shown = 0;
    for (const auto& [index, text] : shownText_)
        shown += sizeof(index) + sizeof(text) + static_cast<std::size_t>(text.size()) * 2;
    return bytesOfVector(keyText_) + bytesOfVector(keyStart_) + bytesOfVector(nameText_) +
           bytesOfVector(nameStart_) + bytesOfVector(links_) + bytesOfVector(linkStart_) +
           bytesOfVector(linkRow_) + bytesOfVector(ids_) + bytesOfVector(nameOrder_) + shown +
           readingMemoryBytes();
}

QString CatalogueSnapshot::name(uint32_t row) const {
    if (!shownText_.empty()) {
        const auto it = shownText_.find(uint64_t{row} * 2 + kName);
        if (it != shownText_.end()) return it->second;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(nameText_.data() + nameStart_[row]),
                             static_cast<qsizetype>(nameStart_[row + 1] - nameStart_[row] - 1));
}

QString CatalogueSnapshot::key(uint32_t row) const {
    if (!shownText_.empty()) {
        const auto it = shownText_.find(uint64_t{row} * 2 + kKey);
        if (it != shownText_.end()) return it->second;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(keyText_.data() + keyStart_[row]),
                             static_cast<qsizetype>(keyStart_[row + 1] - keyStart_[row] - 1));
}

QString CatalogueSnapshot::link(uint32_t row) const {
    const uint32_t i = linkRow_[row];
    return QString::fromUtf8(reinterpret_cast<const char*>(links_.data() + linkStart_[i]),
                             static_cast<qsizetype>(linkStart_[i + 1] - linkStart_[i]));
}

}  // namespace finder
