#include "finder/SearchSnapshot.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "db/Sqlite.h"
#include "finder/ReadingScan.h"
#include "finder/TwoThreads.h"

namespace finder {

namespace {

using ValueClass = CatalogueSnapshot::ValueClass;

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

// A range of sort entries whose values all agree on their first `depth` bytes.
struct SortRange {
    std::size_t begin, end;
    uint32_t depth;
};

// SQLite's order for a column compared by BINARY collation, ties by ID: NULL first and BLOB
// last, text by its bytes (a prefix before the longer value). Sorted in two steps: a counting
// pass by class and first two bytes (bucketForSort) puts every entry in its bucket, so that the
// sorts after it work on small ranges that stay in the cache instead of walking the whole array
// at every level; then each bucket is sorted on its own (sortBucket), so that two threads can
// share a column's buckets.
// Moves each entry of [begin, end) into its bucket, in place (each entry swapped straight into
// its bucket, so that a build never holds the array twice), and appends the buckets of more than
// one entry to `out`. `bucketOf` gives a number below `count`. With a few hundred buckets the
// place each entry goes to stays in the cache: two such passes cost far less than one pass over
// all 65536 pairs of first bytes, where every swap waits for memory.
template <typename Entry, typename BucketOf>
void permuteIntoBuckets(Entry* entries, std::size_t begin, std::size_t end, uint32_t count,
                        const BucketOf& bucketOf, std::vector<SortRange>& out,
                        std::vector<uint32_t>& starts, std::vector<uint32_t>& next) {
    starts.assign(count + 1, 0);
    for (std::size_t i = begin; i < end; ++i) ++starts[bucketOf(entries[i]) + 1];
    starts[0] = static_cast<uint32_t>(begin);
    for (uint32_t b = 0; b < count; ++b) starts[b + 1] += starts[b];
    next.assign(starts.begin(), starts.end() - 1);
    for (uint32_t b = 0; b < count; ++b) {
        while (next[b] < starts[b + 1]) {
            Entry e = entries[next[b]];
            uint32_t t = bucketOf(e);
            while (t != b) {
                std::swap(e, entries[next[t]++]);
                t = bucketOf(e);
            }
            entries[next[b]++] = e;
        }
    }
    for (uint32_t b = 0; b < count; ++b)
        if (starts[b + 1] - starts[b] > 1) out.push_back({starts[b], starts[b + 1], 0});
}

// Puts every entry in its bucket by class and first two bytes: NULL first, then texts, then
// BLOBs, each by their first byte and within that by their second (with `two`, the second
// pass on two threads). The buckets come back in order, to be sorted each on its own.
template <int Words>
std::vector<SortRange> bucketForSort(BlockArray<SortEntry<Words>>& entries, bool two) {
    using Entry = SortEntry<Words>;
    const std::size_t count = entries.size();
    std::vector<SortRange> buckets;
    if (count < 1024) {
        if (count > 1) buckets.push_back({0, count, 0});
        return buckets;
    }
    const auto byteAt = [](const Entry& e, int shift) {
        return static_cast<uint32_t>(e.chunk[0] >> shift) & 0xFFu;
    };
    const auto firstOf = [&byteAt](const Entry& e) -> uint32_t {
        if (e.cls == ValueClass::Null) return 0;
        return (e.cls == ValueClass::Text ? 1 : 1 + 256) + byteAt(e, 56);
    };
    std::vector<SortRange> firsts;
    {
        std::vector<uint32_t> starts;
        std::vector<uint32_t> next;
        permuteIntoBuckets(entries.data(), 0, count, 1 + 2 * 256, firstOf, firsts, starts, next);
    }
    const auto secondOf = [&byteAt](const Entry& e) { return byteAt(e, 48); };
    // The second pass on two threads, each taking the next bucket of the first in turn.
    std::atomic<std::size_t> taken{0};
    std::atomic<int> seat{0};
    std::vector<SortRange> found[2];
    onTwoThreads(two, [&] {
        std::vector<SortRange>& out = found[seat.fetch_add(1)];
        std::vector<uint32_t> starts;
        std::vector<uint32_t> next;
        for (std::size_t k; (k = taken.fetch_add(1, std::memory_order_relaxed)) < firsts.size();) {
            const SortRange& r = firsts[k];
            // NULLs all agree; a small bucket is sorted as it is.
            if (entries[r.begin].cls == ValueClass::Null || r.end - r.begin < 64)
                out.push_back(r);
            else
                permuteIntoBuckets(entries.data(), r.begin, r.end, 256, secondOf, out, starts,
                                   next);
        }
    });
    buckets = std::move(found[0]);
    buckets.insert(buckets.end(), found[1].begin(), found[1].end());
    std::sort(buckets.begin(), buckets.end(),
              [](const SortRange& a, const SortRange& b) { return a.begin < b.begin; });
    return buckets;
}

// Sorts one range a chunk at a time: a pass orders it by the chunk its entries hold, and only a
// run that agrees on all of it and goes on is loaded with the next chunk and sorted again.
// Titles that begin alike ("2024新款夏季…") are common, and this way a comparison never leaves
// the array to read them. `bytesOf(row)` gives the whole value of a row.
template <int Words, typename BytesOf>
void sortBucket(BlockArray<SortEntry<Words>>& entries, SortRange bucket, const BytesOf& bytesOf) {
    using Entry = SortEntry<Words>;
    std::vector<SortRange> todo{bucket};
    while (!todo.empty()) {
        const SortRange r = todo.back();
        todo.pop_back();
        const uint32_t chunkEnd = r.depth + Entry::kChunkBytes;
        const auto goesOn = [chunkEnd](const Entry& e) { return e.length > chunkEnd; };
        Entry* const first = entries.data() + r.begin;
        Entry* const last = entries.data() + r.end;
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

// SQLite's order (above) for every entry: bucketed, then two threads (with `two`) take the
// buckets one at a time. False when `cancel` turned true meanwhile.
template <int Words, typename BytesOf>
bool sortLikeSqlite(BlockArray<SortEntry<Words>>& entries, bool two, const BytesOf& bytesOf,
                    const std::atomic<bool>& cancel) {
    const std::vector<SortRange> buckets = bucketForSort(entries, two);
    std::atomic<std::size_t> next{0};
    onTwoThreads(two, [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < buckets.size();) {
            if (cancel.load(std::memory_order_relaxed)) return;
            sortBucket(entries, buckets[k], bytesOf);
        }
    });
    return !cancel.load(std::memory_order_relaxed);
}

// The part of a value that LIKE looks at: text up to an embedded NUL; nothing of a BLOB where
// SQLite was built not to match BLOBs.
std::size_t searchableLength(const unsigned char* bytes, std::size_t length, ValueClass cls) {
    static const bool blobsMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") == 0;
    if (cls == ValueClass::Null || (cls == ValueClass::Blob && !blobsMatch)) return 0;
    const void* nul = length ? std::memchr(bytes, 0, length) : nullptr;
    return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : length;
}

// likeLettersOf for a value holding the ASCII bytes `ascii` (byte b as bit b % 64 of
// ascii[b / 64]): 'A'-'Z' and 'a'-'z' are bits 1-26 and 33-58 of the upper word, '0'-'9' bits
// 48-57 of the lower.
uint64_t likeLettersOfAscii(const std::array<uint64_t, 2>& ascii) {
    constexpr uint64_t kLetters = (uint64_t{1} << 26) - 1;
    constexpr uint64_t kDigits = (uint64_t{1} << 10) - 1;
    const uint64_t letters = ((ascii[1] >> 1) | (ascii[1] >> 33)) & kLetters;
    const uint64_t digits = (ascii[0] >> 48) & kDigits;
    return letters << CatalogueSnapshot::kLikeLetterBit | digits
                                                              << CatalogueSnapshot::kLikeDigitBit;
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
    BlockArray<uint16_t> codes{0};  // sized beforehand for the valid UTF-8 of the rows
    std::size_t used = 0;
    bool ok = true;

    NameCodes add(const unsigned char* name, std::size_t length, std::vector<uint16_t>& scratch) {
        // Valid UTF-8 has one character for each byte that does not continue one; a name QString
        // repairs may have more (never more than its bytes), and makes room for itself.
        const std::size_t room = codes.size() - used;
        NameCodes info;
        if (length < room) {
            info = writeNameCodes(name, length, codes.data() + used);
        } else {
            scratch.resize(length);
            info = writeNameCodes(name, length, scratch.data());
            if (info.written + 1 > room && !codes.append(info.written + 1 - room)) {
                ok = false;
                info.written = 0;
            }
            std::copy_n(scratch.begin(), info.written, codes.data() + used);
        }
        used += info.written;
        codes[used++] = kRowEndCode;
        return info;
    }
};

// Values appended one after another, each followed by the separator when `marked` (the scanning
// text as it stays in the copy); the offsets say where each value begins.
struct Pool {
    BlockArray<unsigned char> bytes;
    BlockArray<std::size_t> starts;
    bool marked;
    bool ok = true;

    Pool(std::size_t rows, std::size_t bytesPerRow, bool endMarks)
        : bytes(rows * bytesPerRow), starts(rows + 1), marked(endMarks) {
        ok = starts.push_back(0);
    }
    void add(const void* data, std::size_t length) {
        const std::size_t size = length + (marked ? 1 : 0);
        if (size) {
            unsigned char* to = bytes.append(size);
            if (!to) {
                ok = false;
                return;
            }
            // A catalogue added by hand has no keys at all: memcpy must not see a null pointer,
            // even for no bytes.
            if (length) std::memcpy(to, data, length);
            if (marked) to[length] = CatalogueSnapshot::kSeparator;
        }
        ok = starts.push_back(bytes.size()) && ok;
    }
    std::size_t count() const { return starts.size() - 1; }
    const unsigned char* at(uint32_t i) const { return bytes.data() + starts[i]; }
    std::size_t length(uint32_t i) const { return starts[i + 1] - starts[i] - (marked ? 1 : 0); }
    // `more`'s values after these; `more` is emptied.
    bool append(Pool& more) {
        const std::size_t before = bytes.size();
        const std::size_t kept = starts.size();
        const std::size_t values = more.count();
        if (!bytes.appendMoving(more.bytes) || !starts.appendMoving(more.starts)) return false;
        // `more`'s offsets came with its leading 0: each moves down over the one before it.
        std::size_t* at = starts.data() + kept;
        for (std::size_t i = 0; i < values; ++i) at[i] = at[i + 1] + before;
        starts.truncate(kept + values);
        more.release();
        return true;
    }
    // End marks after the last value, past the offsets, so that vector loads near the end stay
    // inside the text and a scan stops there.
    bool pad() {
        unsigned char* to = bytes.append(CatalogueSnapshot::kPadding);
        if (!to) return false;
        std::memset(to, CatalogueSnapshot::kSeparator, CatalogueSnapshot::kPadding);
        return true;
    }
    void release() {
        bytes.release();
        starts.release();
    }
};

constexpr std::size_t kSectionAlign = 64;
// Below this many rows (the changed rows a search reads again) a second thread costs more than
// it saves.
constexpr std::size_t kRowsForThreads = 8192;

std::size_t aligned(std::size_t n) {
    return (n + kSectionAlign - 1) / kSectionAlign * kSectionAlign;
}

template <typename T>
bool fits(const CatalogueSnapshot::SectionView& s, std::size_t count) {
    return s.bytes == count * sizeof(T) &&
           (count == 0 || reinterpret_cast<uintptr_t>(s.data) % alignof(T) == 0);
}

// A row count for the first reservations: the highest ID handed out, read from SQLite's sequence
// table, which costs nothing; untouched reserved pages cost nothing either.
std::size_t expectedRows(sqlite3_stmt* rows, std::size_t hint) {
    if (hint) return hint + 16;
    sqlite3* handle = sqlite3_db_handle(rows);
    db::Statement seq = db::prepare(handle, "select seq from sqlite_sequence where name='找链接'");
    if (!seq || sqlite3_step(seq.get()) != SQLITE_ROW) return 1024;
    const sqlite3_int64 n = sqlite3_column_int64(seq.get(), 0);
    return static_cast<std::size_t>(std::clamp<sqlite3_int64>(n + n / 8 + 1024, 1024, 1 << 28));
}

// The rows one statement reads, numbered from 0 in the order they come (ID order).
struct ReadPart {
    explicit ReadPart(std::size_t expected)
        : keys(expected, 48, true),
          names(expected, 128, true),
          links(expected, 96, false),
          entries(expected),
          ids(expected),
          classes(expected) {}
    std::size_t size() const { return ids.size(); }

    Pool keys;   // searchable part of each key
    Pool names;  // searchable part of each name
    Pool links;
    BlockArray<KeySortEntry> entries;
    BlockArray<qint64> ids;
    BlockArray<uint8_t> classes;
    // The rare values whose searchable part is not all of them, by row.
    std::unordered_map<uint32_t, QByteArray> wholeKeys;
    std::unordered_map<uint32_t, QByteArray> wholeNames;
    bool ok = false;
};

void readPart(sqlite3_stmt* st, const std::atomic<bool>& cancel, ReadPart& p) {
    int rc = SQLITE_ERROR;
    bool ok = p.keys.ok && p.names.ok && p.links.ok;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto row = static_cast<uint32_t>(p.ids.size());
        if ((row & 4095) == 0 && cancel.load(std::memory_order_relaxed)) return;
        if (row == UINT32_MAX >> 2) return;  // row numbers keep their top bits free
        ok = p.ids.push_back(sqlite3_column_int64(st, 0));

        const ValueClass nameClass = classOf(st, 1);
        const auto* name = static_cast<const unsigned char*>(sqlite3_column_text(st, 1));
        const auto nameBytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
        const std::size_t nameLength = searchableLength(name, nameBytes, nameClass);
        p.names.add(name, nameLength);
        if (nameLength != nameBytes)
            p.wholeNames.emplace(row, QByteArray(reinterpret_cast<const char*>(name),
                                                 static_cast<qsizetype>(nameBytes)));

        const ValueClass keyClass = classOf(st, 2);
        const auto* key = static_cast<const unsigned char*>(sqlite3_column_text(st, 2));
        const auto keyBytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
        const std::size_t keyLength = searchableLength(key, keyBytes, keyClass);
        p.keys.add(key, keyLength);
        if (keyLength != keyBytes)
            p.wholeKeys.emplace(row, QByteArray(reinterpret_cast<const char*>(key),
                                                static_cast<qsizetype>(keyBytes)));
        ok = ok && p.entries.push_back(sortEntry<2>(key, keyBytes, row, keyClass));
        ok = ok && p.classes.push_back(static_cast<uint8_t>(
                       static_cast<uint8_t>(keyClass) | static_cast<uint8_t>(nameClass) << 2 |
                       (keyLength != keyBytes ? 0x10 : 0) | (nameLength != nameBytes ? 0x20 : 0)));

        p.links.add(sqlite3_column_text(st, 3),
                    static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
        ok = ok && p.keys.ok && p.names.ok && p.links.ok;
    }
    p.ok = ok && rc == SQLITE_DONE && !cancel.load(std::memory_order_relaxed);
}

// Appends `more` to `to`, each value's row moved on by `base`.
template <typename Entry>
bool appendEntries(BlockArray<Entry>& to, BlockArray<Entry>& more, uint32_t base) {
    const std::size_t from = to.size();
    if (!to.appendMoving(more)) return false;
    for (std::size_t i = from; i < to.size(); ++i) to[i].row += base;
    return true;
}

// The second part's rows after the first's, in the first: the rows then stand where the copy
// keeps them, in ID order.
bool joinParts(ReadPart& first, ReadPart& second) {
    const auto base = static_cast<uint32_t>(first.size());
    bool oneJoined = false;
    bool otherJoined = false;
    // The sort entries and the names (the most bytes) on this thread, everything else on
    // another.
    bothAtOnce(
        first.size() + second.size() >= kRowsForThreads,
        [&] {
            oneJoined = appendEntries(first.entries, second.entries, base) &&
                        first.names.append(second.names);
        },
        [&] {
            if (!first.ids.appendMoving(second.ids) ||
                !first.classes.appendMoving(second.classes) || !first.keys.append(second.keys) ||
                !first.links.append(second.links))
                return;
            for (auto& [row, bytes] : second.wholeKeys) first.wholeKeys.emplace(row + base, bytes);
            for (auto& [row, bytes] : second.wholeNames)
                first.wholeNames.emplace(row + base, bytes);
            otherJoined = true;
        });
    return oneJoined && otherJoined;
}

// Makes `section` the values of `values`, whose block the copy keeps.
template <typename T>
void keepSection(std::vector<MemoryBlock>& blocks, CatalogueSnapshot::SectionView& section,
                 BlockArray<T>& values) {
    section = {reinterpret_cast<const unsigned char*>(values.data()), values.size() * sizeof(T)};
    blocks.push_back(values.take());
}

}  // namespace

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::load(sqlite3* handle,
                                                                 const std::atomic<bool>& cancel) {
    // Rows come in rowid order for free; sorting them here is much faster than ORDER BY 拼音.
    db::Statement stmt =
        db::prepare(handle, "select ID, 商品名称, 拼音, 商品网址 from 找链接 order by ID");
    if (!stmt) return nullptr;
    return loadRows(stmt.get(), cancel);
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::loadRows(
    sqlite3_stmt* st, const std::atomic<bool>& cancel, std::size_t expectedCount) {
    sqlite3_stmt* parts[] = {st};
    return build(parts, cancel, expectedRows(st, expectedCount), NameOrder::Now);
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::loadRowRanges(
    sqlite3_stmt* first, sqlite3_stmt* second, const std::atomic<bool>& cancel, NameOrder names) {
    sqlite3_stmt* parts[] = {first, second};
    return build(parts, cancel, expectedRows(first, 0), names);
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::build(
    std::span<sqlite3_stmt* const> statements, const std::atomic<bool>& cancel,
    std::size_t expected, NameOrder names) {
    // Reserved generously (only what is written is taken), so that nothing is copied to grow.
    std::vector<std::unique_ptr<ReadPart>> parts;
    for (std::size_t k = 0; k < statements.size(); ++k)
        parts.push_back(std::make_unique<ReadPart>(expected));
    {
        // Each statement on a thread of its own (they run on connections of their own).
        std::vector<std::thread> readers;
        for (std::size_t k = 1; k < statements.size(); ++k) {
            try {
                readers.emplace_back(readPart, statements[k], std::cref(cancel),
                                     std::ref(*parts[k]));
            } catch (const std::system_error&) {
                readPart(statements[k], cancel, *parts[k]);
            }
        }
        readPart(statements[0], cancel, *parts[0]);
        for (std::thread& t : readers) t.join();
    }
    for (const auto& part : parts)
        if (!part->ok) return nullptr;
    ReadPart& all = *parts[0];
    if (parts.size() > 1 && !joinParts(all, *parts[1])) return nullptr;
    parts.resize(1);
    if (!all.keys.pad() || !all.names.pad()) return nullptr;
    const std::size_t count = all.size();
    const bool two = count >= kRowsForThreads;

    // The sort compares whole values, so it reads the exceptions from wholeKeys.
    if (!sortLikeSqlite(
            all.entries, two,
            [&all](uint32_t place) {
                if (!all.wholeKeys.empty()) {
                    const auto it = all.wholeKeys.find(place);
                    if (it != all.wholeKeys.end())
                        return reinterpret_cast<const unsigned char*>(it->second.constData());
                }
                return all.keys.at(place);
            },
            cancel))
        return nullptr;

    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    CatalogueSnapshot& s = *snapshot;
    s.rows_ = static_cast<uint32_t>(count);
    // What was read stays where it was read, each in a block of its own; what is worked out from
    // it goes in one more block, whose size is known now; the reading codes, whose number is known
    // only once they are written, in a last one.
    keepSection(s.blocks_, s.sections_[kIds], all.ids);
    keepSection(s.blocks_, s.sections_[kClasses], all.classes);
    keepSection(s.blocks_, s.sections_[kKeyText], all.keys.bytes);
    keepSection(s.blocks_, s.sections_[kKeyStarts], all.keys.starts);
    keepSection(s.blocks_, s.sections_[kNameText], all.names.bytes);
    keepSection(s.blocks_, s.sections_[kNameStarts], all.names.starts);
    keepSection(s.blocks_, s.sections_[kLinks], all.links.bytes);
    keepSection(s.blocks_, s.sections_[kLinkStarts], all.links.starts);
    std::size_t wholeBytes = 0;
    for (const auto* map : {&all.wholeKeys, &all.wholeNames})
        for (const auto& [row, bytes] : *map) wholeBytes += static_cast<std::size_t>(bytes.size());
    const Section worked[] = {kPlaces,     kNameOrder,   kRanks,      kReadingStarts,
                              kKeyLetters, kNameLetters, kWholeIndex, kWholeBytes};
    std::size_t bytes[kSectionCount] = {};
    bytes[kPlaces] = bytes[kNameOrder] = bytes[kRanks] = count * sizeof(uint32_t);
    bytes[kReadingStarts] = (count + 1) * sizeof(uint32_t);
    bytes[kKeyLetters] = bytes[kNameLetters] = count * sizeof(uint64_t);
    bytes[kWholeIndex] = (all.wholeKeys.size() + all.wholeNames.size()) * sizeof(WholeEntry);
    bytes[kWholeBytes] = wholeBytes;
    std::size_t total = 0;
    std::size_t offset[kSectionCount] = {};
    for (const Section k : worked) {
        offset[k] = total;
        total += aligned(bytes[k]);
    }
    MemoryBlock main(total);
    if (!main.ok()) return nullptr;
    for (const Section k : worked) s.sections_[k] = {main.data() + offset[k], bytes[k]};
    const auto out = [&s](Section k) { return const_cast<unsigned char*>(s.sections_[k].data); };
    auto* place = reinterpret_cast<uint32_t*>(out(kPlaces));
    auto* rank = reinterpret_cast<uint32_t*>(out(kRanks));
    bothAtOnce(
        two,
        [&] {
            for (std::size_t i = 0; i < count; ++i) place[i] = all.entries[i].row;
        },
        [&] {
            for (std::size_t i = 0; i < count; ++i)
                rank[all.entries[i].row] = static_cast<uint32_t>(i);
        });
    // The scratch goes back before the next part takes its memory.
    all.entries.release();
    {
        auto* index = reinterpret_cast<WholeEntry*>(out(kWholeIndex));
        std::size_t n = 0;
        std::size_t at = 0;
        for (int field = 0; field < 2; ++field)
            for (const auto& [row, value] : field == 0 ? all.wholeKeys : all.wholeNames) {
                const auto length = static_cast<std::size_t>(value.size());
                index[n++] = {uint64_t{row} * 2 + static_cast<uint64_t>(field), at, length};
                if (length) std::memcpy(out(kWholeBytes) + at, value.constData(), length);
                at += length;
            }
        std::sort(index, index + n,
                  [](const WholeEntry& a, const WholeEntry& b) { return a.slot < b.slot; });
    }
    s.blocks_.push_back(std::move(main));
    s.point();

    // The rows' letters and the reading view, from each whole name (what the list shows), by
    // place. One half of the rows on a second thread.
    const unsigned char* keyText = s.keyText_;
    const std::size_t* keyStart = s.keyStart_;
    const unsigned char* nameText = s.nameText_;
    const std::size_t* nameStart = s.nameStart_;
    auto* keyLetters = reinterpret_cast<uint64_t*>(out(kKeyLetters));
    auto* nameLetters = reinterpret_cast<uint64_t*>(out(kNameLetters));
    auto* readingStart = reinterpret_cast<uint32_t*>(out(kReadingStarts));
    // Each row's codes from where its half's begin; `codesAfter` more at the end for the padding.
    const auto encodeRows = [&](std::size_t first, std::size_t last, std::size_t codesAfter) {
        ReadingPart part;
        std::size_t characters = 0;  // a bound on the codes; see ReadingPart::add
        for (const unsigned char* b = nameText + nameStart[first]; b < nameText + nameStart[last];
             ++b)
            characters += (*b & 0xC0) != 0x80;
        part.codes = BlockArray<uint16_t>(characters + 1 + codesAfter);
        part.ok = part.codes.append(characters) != nullptr || characters == 0;
        std::vector<uint16_t> scratch;
        for (std::size_t i = first; i < last && part.ok; ++i) {
            const SortValue shown = s.valueAt(static_cast<uint32_t>(i), 1);
            const std::size_t length = nameStart[i + 1] - nameStart[i] - 1;
            keyLetters[i] = likeLettersOf(keyText + keyStart[i], keyStart[i + 1] - keyStart[i]);
            readingStart[i] = static_cast<uint32_t>(part.used);  // checked below
            const NameCodes info = part.add(shown.bytes, shown.length, scratch);
            // The letters of what LIKE reads: the shown name itself but for the rare name cut
            // at a NUL (or a BLOB).
            const uint64_t like = shown.bytes == nameText + nameStart[i] && shown.length == length
                                      ? likeLettersOfAscii({info.ascii[0], info.ascii[1]})
                                      : likeLettersOf(nameText + nameStart[i], length);
            nameLetters[i] = like | uint64_t{info.letters} << kReadingLetterBit;
        }
        part.codes.truncate(part.used);
        return part;
    };
    const std::size_t half = count / 2;
    ReadingPart upper;
    ReadingPart lower;
    bothAtOnce(
        two, [&] { lower = encodeRows(0, half, 0); },
        [&] { upper = encodeRows(half, count, kPadding); });
    if (!lower.ok || !upper.ok) return nullptr;
    const std::size_t used = lower.used + upper.used;
    if (used > UINT32_MAX - kPadding) return nullptr;  // past 32-bit positions
    // The upper half's codes after the lower's, its pages moved rather than copied, with end marks
    // after them for vector loads that reach on.
    uint16_t* padding = upper.codes.append(kPadding);
    if (!padding) return nullptr;
    std::fill(padding, padding + kPadding, kRowEndCode);
    if (!lower.codes.appendMoving(upper.codes)) return nullptr;
    for (std::size_t i = half; i < count; ++i) readingStart[i] += static_cast<uint32_t>(lower.used);
    readingStart[count] = static_cast<uint32_t>(used);
    MemoryBlock codes = lower.codes.take();
    s.sections_[kReadingCodes] = {codes.data(), (used + kPadding) * sizeof(uint16_t)};
    s.blocks_.push_back(std::move(codes));
    s.point();
    if (names == NameOrder::Now && !snapshot->sortByName(cancel)) return nullptr;
    return snapshot;
}

bool CatalogueSnapshot::waitForNameOrder() const {
    uint8_t state;
    while ((state = names_.load(std::memory_order_acquire)) == kNamesPending)
        names_.wait(kNamesPending, std::memory_order_acquire);
    return state == kNamesReady;
}

bool CatalogueSnapshot::sortByName(const std::atomic<bool>& cancel) const {
    if (const uint8_t state = names_.load(std::memory_order_acquire); state != kNamesPending)
        return state == kNamesReady;
    const auto settle = [this](NameState state) {
        names_.store(state, std::memory_order_release);
        names_.notify_all();
        return state == kNamesReady;
    };
    // Each row's whole name as a sort entry, by place, which settles ties (ID order).
    const std::size_t count = rows_;
    BlockArray<NameSortEntry> entries(count);
    NameSortEntry* e = entries.append(count);
    if (!e && count) return settle(kNamesFailed);
    for (std::size_t p = 0; p < count; ++p) {
        const SortValue v = valueAt(static_cast<uint32_t>(p), 1);
        e[p] = sortEntry<6>(v.bytes, v.length, static_cast<uint32_t>(p), v.cls);
    }
    const auto bytesOf = [this](uint32_t place) { return valueAt(place, 1).bytes; };
    if (!sortLikeSqlite(entries, count >= kRowsForThreads, bytesOf, cancel))
        return settle(kNamesFailed);
    // The section is this copy's own until the order is announced below.
    auto* order =
        reinterpret_cast<uint32_t*>(const_cast<unsigned char*>(sections_[kNameOrder].data));
    for (std::size_t j = 0; j < count; ++j) order[j] = rankOf(entries[j].row);
    return settle(kNamesReady);
}

void CatalogueSnapshot::point() {
    const auto at = [this](Section k) { return sections_[k].data; };
    ids_ = reinterpret_cast<const qint64*>(at(kIds));
    keyStart_ = reinterpret_cast<const std::size_t*>(at(kKeyStarts));
    nameStart_ = reinterpret_cast<const std::size_t*>(at(kNameStarts));
    linkStart_ = reinterpret_cast<const std::size_t*>(at(kLinkStarts));
    place_ = reinterpret_cast<const uint32_t*>(at(kPlaces));
    nameOrder_ = reinterpret_cast<const uint32_t*>(at(kNameOrder));
    rank_ = reinterpret_cast<const uint32_t*>(at(kRanks));
    byId_ = reinterpret_cast<const uint32_t*>(at(kById));
    readingStart_ = reinterpret_cast<const uint32_t*>(at(kReadingStarts));
    keyLetters_ = reinterpret_cast<const uint64_t*>(at(kKeyLetters));
    nameLetters_ = reinterpret_cast<const uint64_t*>(at(kNameLetters));
    classes_ = at(kClasses);
    whole_ = reinterpret_cast<const WholeEntry*>(at(kWholeIndex));
    wholeCount_ = sections_[kWholeIndex].bytes / sizeof(WholeEntry);
    keyText_ = at(kKeyText);
    nameText_ = at(kNameText);
    links_ = at(kLinks);
    wholeBytes_ = at(kWholeBytes);
    readingCodes_ = reinterpret_cast<const uint16_t*>(at(kReadingCodes));
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::fromSections(
    uint32_t rows, const SectionView (&sections)[kSectionCount], std::shared_ptr<void> owner,
    Check check) {
    if (rows >= UINT32_MAX >> 1) return nullptr;
    const std::size_t n = rows;
    const auto& S = sections;
    // Every section the size its rows give it, each aligned for what it holds.
    // Held by ID, with the rank of each place and the place of each rank; or held by key, with
    // the rank of each ID.
    const bool byKey = S[kById].bytes != 0;
    const std::size_t byIdOrder = byKey ? n : 0;
    const std::size_t byPlace = byKey ? 0 : n;
    if (!fits<qint64>(S[kIds], n) || !fits<std::size_t>(S[kKeyStarts], n + 1) ||
        !fits<std::size_t>(S[kNameStarts], n + 1) || !fits<std::size_t>(S[kLinkStarts], n + 1) ||
        !fits<uint32_t>(S[kPlaces], byPlace) || !fits<uint32_t>(S[kNameOrder], n) ||
        !fits<uint32_t>(S[kRanks], byPlace) || !fits<uint32_t>(S[kById], byIdOrder) ||
        !fits<uint32_t>(S[kReadingStarts], n + 1) || !fits<uint64_t>(S[kKeyLetters], n) ||
        !fits<uint64_t>(S[kNameLetters], n) || !fits<uint8_t>(S[kClasses], n) ||
        S[kWholeIndex].bytes % sizeof(WholeEntry) != 0 ||
        reinterpret_cast<uintptr_t>(S[kWholeIndex].data) % alignof(WholeEntry) != 0 ||
        S[kReadingCodes].bytes % sizeof(uint16_t) != 0 ||
        reinterpret_cast<uintptr_t>(S[kReadingCodes].data) % alignof(uint16_t) != 0)
        return nullptr;
    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    CatalogueSnapshot& s = *snapshot;
    s.rows_ = rows;
    s.byKey_ = byKey;
    std::copy(std::begin(sections), std::end(sections), s.sections_);
    s.owner_ = std::move(owner);
    s.point();
    s.names_.store(kNamesReady, std::memory_order_release);
    if (check == Check::SizesOnly) return snapshot;
    // Nothing a scanner or an accessor follows may point outside its section: offsets rise and
    // end inside their text (with the padding after it), row numbers name rows, IDs rise from
    // place to place, reading codes are codes of the table (a scan looks each up in tables of
    // that size), value classes are classes. Every key, name and reading ends in its end mark (so
    // it is never empty: its length is its bytes less one), and the padding is end marks too, so
    // that a scan stops inside the section. The file's hash cannot stand for any of this: it
    // is public, and tells damage from a whole file, not a crafted file from one of ours.
    const std::size_t codes = S[kReadingCodes].bytes / sizeof(uint16_t);
    if (S[kKeyText].bytes < kPadding || S[kNameText].bytes < kPadding || codes < kPadding)
        return nullptr;
    // What holds for each row holds wherever the row is: the rows are checked in two halves, on
    // two threads for a large copy. A half's offsets rise up to the one at its end, so that one is
    // bounded first.
    const std::size_t mid = n / 2;
    const auto bounded = [n, mid](const auto* starts, std::size_t limit) {
        return starts[0] == 0 && starts[mid] <= starts[n] && starts[n] <= limit;
    };
    const auto padded = [n](const auto* starts, const auto* text, std::size_t size, auto mark) {
        return std::all_of(text + starts[n], text + size, [mark](auto c) { return c == mark; });
    };
    if (!bounded(s.keyStart_, S[kKeyText].bytes - kPadding) ||
        !bounded(s.nameStart_, S[kNameText].bytes - kPadding) ||
        !bounded(s.linkStart_, S[kLinks].bytes) || !bounded(s.readingStart_, codes - kPadding) ||
        !padded(s.keyStart_, s.keyText_, S[kKeyText].bytes, kSeparator) ||
        !padded(s.nameStart_, s.nameText_, S[kNameText].bytes, kSeparator) ||
        !padded(s.readingStart_, s.readingCodes_, codes, kRowEndCode))
        return nullptr;
    const std::size_t codeCount = readingCodeCount();
    // Bits 0-1 and 2-3 the two classes (Null, Text or Blob), 4 and 5 the whole-value flags.
    const auto validClass = [](uint8_t c) {
        return (c & 0xC0) == 0 && (c & 3) != 3 && (c & 12) != 12;
    };
    const auto rowsHold = [&](std::size_t from, std::size_t to, std::size_t codesFrom,
                              std::size_t codesTo) {
        const auto rising = [from, to](const auto* starts) {
            for (std::size_t i = from; i < to; ++i)
                if (starts[i + 1] < starts[i]) return false;
            return true;
        };
        const auto marked = [from, to](const auto* starts, const auto* text, auto mark) {
            for (std::size_t i = from; i < to; ++i)
                if (starts[i + 1] == starts[i] || text[starts[i + 1] - 1] != mark) return false;
            return true;
        };
        if (!rising(s.keyStart_) || !rising(s.nameStart_) || !rising(s.linkStart_) ||
            !rising(s.readingStart_) || !marked(s.keyStart_, s.keyText_, kSeparator) ||
            !marked(s.nameStart_, s.nameText_, kSeparator) ||
            !marked(s.readingStart_, s.readingCodes_, kRowEndCode) ||
            !std::all_of(s.classes_ + from, s.classes_ + to, validClass))
            return false;
        // One pass for the largest code, which the compiler turns into vector code.
        uint16_t largest = 0;
        for (std::size_t i = codesFrom; i < codesTo; ++i)
            largest = std::max(largest, s.readingCodes_[i]);
        if (largest >= codeCount) return false;
        for (std::size_t i = from; i < to; ++i) {
            if (s.nameOrder_[i] >= n) return false;
            // The row before may be the other half's, not looked at yet.
            if (byKey ? s.byId_[i] >= n || (i && (s.byId_[i - 1] >= n ||
                                                  s.ids_[s.byId_[i]] <= s.ids_[s.byId_[i - 1]]))
                      : s.place_[i] >= n || s.rank_[i] >= n || (i && s.ids_[i] <= s.ids_[i - 1]))
                return false;
        }
        return true;
    };
    bool lowerHolds = false;
    bool upperHolds = false;
    bothAtOnce(
        n >= kRowsForThreads, [&] { lowerHolds = rowsHold(0, mid, 0, codes / 2); },
        [&] { upperHolds = rowsHold(mid, n, codes / 2, codes); });
    if (!lowerHolds || !upperHolds) return nullptr;
    for (std::size_t i = 0; i < s.wholeCount_; ++i)
        if (s.whole_[i].slot >= 2 * n || s.whole_[i].offset > S[kWholeBytes].bytes ||
            s.whole_[i].length > S[kWholeBytes].bytes - s.whole_[i].offset ||
            (i && s.whole_[i].slot <= s.whole_[i - 1].slot))
            return nullptr;
    return snapshot;
}

std::size_t CatalogueSnapshot::sectionBytesByKey(Section k) const {
    if (k == kPlaces || k == kRanks) return 0;
    if (k == kById) return std::size_t{rows_} * sizeof(uint32_t);
    return sections_[k].bytes;
}

bool CatalogueSnapshot::walkSectionsByKey(bool (*sink)(const void*, Section, const unsigned char*,
                                                       std::size_t),
                                          const void* context) const {
    const std::size_t n = rows_;
    constexpr std::size_t kPiece = kPieceByKey;
    std::vector<unsigned char> buffer(kPiece);
    std::size_t held = 0;
    Section current = kIds;
    const auto flush = [&] {
        const bool ok = held == 0 || sink(context, current, buffer.data(), held);
        held = 0;
        return ok;
    };
    const auto put = [&](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (bytes) {
            const std::size_t taken = std::min(bytes, kPiece - held);
            std::memcpy(buffer.data() + held, p, taken);
            held += taken;
            p += taken;
            bytes -= taken;
            if (held == kPiece && !flush()) return false;
        }
        return true;
    };
    // The rows are read in key order, all over the sections: what rows a little ahead need is
    // asked for early.
    const auto prefetch = [&](std::size_t r, const void* base, std::size_t width) {
#if defined(__GNUC__) || defined(__clang__)
        if (r < n)
            __builtin_prefetch(static_cast<const unsigned char*>(base) +
                               std::size_t{placeOf(static_cast<uint32_t>(r))} * width);
#else
        (void)r;
        (void)base;
        (void)width;
#endif
    };
    constexpr std::size_t kAhead = 16;
    // Values of one width, one a row.
    const auto fixed = [&](Section k, std::size_t width) {
        for (std::size_t r = 0; r < n; ++r) {
            prefetch(r + kAhead, sections_[k].data, width);
            if (!put(sections_[k].data + std::size_t{placeOf(static_cast<uint32_t>(r))} * width,
                     width))
                return false;
        }
        return true;
    };
    // Offsets of the values of a text laid out in key order, and the text itself with what
    // follows its last value (the end marks).
    const auto offsets = [&](const auto* starts) {
        using Offset = std::remove_cv_t<std::remove_pointer_t<decltype(starts)>>;
        Offset at = 0;
        for (std::size_t r = 0; r < n; ++r) {
            prefetch(r + kAhead, starts, sizeof(Offset));
            const uint32_t p = placeOf(static_cast<uint32_t>(r));
            if (!put(&at, sizeof at)) return false;
            at += starts[p + 1] - starts[p];
        }
        return put(&at, sizeof at);
    };
    const auto text = [&](Section k, const auto* starts, std::size_t unit) {
        for (std::size_t r = 0; r < n; ++r) {
            prefetch(r + 2 * kAhead, starts, sizeof(*starts));
#if defined(__GNUC__) || defined(__clang__)
            if (r + kAhead < n)
                __builtin_prefetch(sections_[k].data +
                                   starts[placeOf(static_cast<uint32_t>(r + kAhead))] * unit);
#endif
            const uint32_t p = placeOf(static_cast<uint32_t>(r));
            if (!put(sections_[k].data + starts[p] * unit, (starts[p + 1] - starts[p]) * unit))
                return false;
        }
        const std::size_t end = starts[n] * unit;
        return put(sections_[k].data + end, sections_[k].bytes - end);
    };
    for (uint32_t k = 0; k < kSectionCount; ++k) {
        current = static_cast<Section>(k);
        bool ok = true;
        switch (current) {
            case kIds:
                ok = fixed(current, sizeof(qint64));
                break;
            case kKeyStarts:
                ok = offsets(keyStart_);
                break;
            case kNameStarts:
                ok = offsets(nameStart_);
                break;
            case kLinkStarts:
                ok = offsets(linkStart_);
                break;
            case kPlaces:
            case kRanks:
                break;
            case kById:
                for (std::size_t i = 0; i < n && ok; ++i) {
                    // Held by ID, the i-th smallest ID is at place i.
                    const uint32_t rank = byKey_ ? byId_[i] : rank_[i];
                    ok = put(&rank, sizeof rank);
                }
                break;
            case kReadingStarts:
                ok = offsets(readingStart_);
                break;
            case kKeyLetters:
            case kNameLetters:
                ok = fixed(current, sizeof(uint64_t));
                break;
            case kClasses:
                ok = fixed(current, 1);
                break;
            case kWholeIndex: {
                // Filled entry by entry: a range copy changed in place made MinGW's GCC 12 at
                // -O3 warn of a delete at an offset (-Wfree-nonheap-object), wrongly.
                std::vector<WholeEntry> index(wholeCount_);
                for (std::size_t i = 0; i < wholeCount_; ++i) {
                    const WholeEntry& e = whole_[i];
                    index[i] = {
                        uint64_t{rankOf(static_cast<uint32_t>(e.slot / 2))} * 2 + e.slot % 2,
                        e.offset, e.length};
                }
                std::sort(index.begin(), index.end(),
                          [](const WholeEntry& a, const WholeEntry& b) { return a.slot < b.slot; });
                ok = index.empty() || put(index.data(), index.size() * sizeof(WholeEntry));
                break;
            }
            case kKeyText:
                ok = text(current, keyStart_, 1);
                break;
            case kNameText:
                ok = text(current, nameStart_, 1);
                break;
            case kLinks:
                ok = text(current, linkStart_, 1);
                break;
            case kReadingCodes:
                ok = text(current, readingStart_, sizeof(uint16_t));
                break;
            default:  // in rank order already, or of no row
                ok = !sections_[k].bytes || put(sections_[k].data, sections_[k].bytes);
                break;
        }
        if (!ok || !flush()) return false;
    }
    return true;
}

std::size_t CatalogueSnapshot::readingMemoryBytes() const {
    return sections_[kReadingCodes].bytes + sections_[kReadingStarts].bytes +
           sections_[kKeyLetters].bytes + sections_[kNameLetters].bytes;
}

std::size_t CatalogueSnapshot::memoryBytes() const {
    std::size_t all = 0;
    for (const SectionView& s : sections_) all += s.bytes;
    return all;
}

CatalogueSnapshot::SortValue CatalogueSnapshot::valueAt(uint32_t place, int field) const {
    const uint8_t c = classes_[place];
    const auto cls = static_cast<ValueClass>((c >> (2 * field)) & 3);
    if (c & (0x10 << field)) {
        const uint64_t slot = uint64_t{place} * 2 + static_cast<uint64_t>(field);
        const WholeEntry* e =
            std::lower_bound(whole_, whole_ + wholeCount_, slot,
                             [](const WholeEntry& w, uint64_t wanted) { return w.slot < wanted; });
        if (e != whole_ + wholeCount_ && e->slot == slot)
            return {cls, wholeBytes_ + e->offset, static_cast<std::size_t>(e->length)};
    }
    const std::size_t* starts = field == 0 ? keyStart_ : nameStart_;
    const unsigned char* text = field == 0 ? keyText_ : nameText_;
    return {cls, text + starts[place], starts[place + 1] - starts[place] - 1};
}

CatalogueSnapshot::SortValue CatalogueSnapshot::sortKey(uint32_t row) const {
    return valueAt(placeOf(row), 0);
}

CatalogueSnapshot::SortValue CatalogueSnapshot::sortName(uint32_t row) const {
    return valueAt(placeOf(row), 1);
}

int64_t CatalogueSnapshot::rowOfId(qint64 id) const {
    if (byKey_) {
        const uint32_t* at =
            std::lower_bound(byId_, byId_ + rows_, id,
                             [this](uint32_t row, qint64 wanted) { return ids_[row] < wanted; });
        return at != byId_ + rows_ && ids_[*at] == id ? int64_t{*at} : -1;
    }
    const qint64* at = std::lower_bound(ids_, ids_ + rows_, id);
    return at != ids_ + rows_ && *at == id ? int64_t{rank_[at - ids_]} : -1;
}

void CatalogueSnapshot::toRanks(std::vector<uint32_t>& places) const {
    if (byKey_) return;
    const std::size_t n = places.size();
    for (uint32_t& p : places) p = rank_[p];
    // Very few are sorted; more are marked in a bit per row (a few hundred KiB at most) and read
    // off it in order.
    if (n * 512 < rows_) {
        std::sort(places.begin(), places.end());
        return;
    }
    std::vector<uint64_t> bits((std::size_t{rows_} + 63) / 64, 0);
    for (const uint32_t r : places) bits[r >> 6] |= uint64_t{1} << (r & 63);
    std::size_t j = 0;
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b; b &= b - 1)
            places[j++] =
                static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(b)));
}

namespace {

QString utf8Text(const CatalogueSnapshot::SortValue& v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(v.bytes),
                             static_cast<qsizetype>(v.length));
}

}  // namespace

QString CatalogueSnapshot::name(uint32_t row) const { return utf8Text(sortName(row)); }

QString CatalogueSnapshot::key(uint32_t row) const { return utf8Text(sortKey(row)); }

QString CatalogueSnapshot::nameAt(uint32_t place) const { return utf8Text(valueAt(place, 1)); }

QString CatalogueSnapshot::link(uint32_t row) const {
    const uint32_t i = placeOf(row);
    return QString::fromUtf8(reinterpret_cast<const char*>(links_ + linkStart_[i]),
                             static_cast<qsizetype>(linkStart_[i + 1] - linkStart_[i]));
}

}  // namespace finder
