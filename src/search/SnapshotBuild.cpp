#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/Sqlite.h"
#include "search/ReadingScan.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotSort.h"
#include "search/TwoThreads.h"

// A copy built from the rows SQLite reads: the rows as they come, in ID order, their keys sorted
// as SQLite would, the rows' letters and the reading view worked out from them.
namespace search {

namespace {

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
    NameScratch work;

    NameCodes add(const unsigned char* name, std::size_t length, std::vector<uint16_t>& scratch) {
        // Valid UTF-8 has one character for each byte that does not continue one; a name QString
        // repairs may have more (never more than its bytes), and makes room for itself.
        const std::size_t room = codes.size() - used;
        NameCodes info;
        if (length < room) {
            info = writeNameCodes(name, length, codes.data() + used, work);
        } else {
            scratch.resize(length);
            info = writeNameCodes(name, length, scratch.data(), work);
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

std::size_t aligned(std::size_t n) {
    return (n + kSectionAlign - 1) / kSectionAlign * kSectionAlign;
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

}  // namespace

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
    Pool links;  // each without its stem, where it has the part's
    // The stem of the part's links (CatalogueSnapshot::kMaxLinkStems), taken from its first link
    // that has one, and the number bits 6-7 of the class byte give it.
    std::string stem;
    uint8_t stemNumber = 1;
    std::vector<std::string> stems;  // once the parts are joined: every part's, by number
    BlockArray<KeySortEntry> entries;
    BlockArray<qint64> ids;
    BlockArray<uint8_t> classes;
    // The rare values whose searchable part is not all of them, by row.
    std::unordered_map<uint32_t, QByteArray> wholeKeys;
    std::unordered_map<uint32_t, QByteArray> wholeNames;
    bool ok = false;
};

namespace {

// The part of a link that others are likely to share: all of it up to its last '/' or '=' (the
// item's number follows), when that is long enough to be worth the leaving out and short enough
// for the length byte.
std::string_view stemOf(std::string_view link) {
    const std::size_t end = link.find_last_of("/=");
    if (end == std::string_view::npos || end + 1 < 12 || end + 1 > 255) return {};
    return link.substr(0, end + 1);
}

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
        std::string_view link(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                              static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
        if (p.stem.empty()) p.stem = stemOf(link);
        const bool stemmed =
            !p.stem.empty() && link.size() > p.stem.size() && link.starts_with(p.stem);
        if (stemmed) link.remove_prefix(p.stem.size());
        p.links.add(link.data(), link.size());
        ok = ok && p.classes.push_back(static_cast<uint8_t>(
                       static_cast<uint8_t>(keyClass) | static_cast<uint8_t>(nameClass) << 2 |
                       (keyLength != keyBytes ? 0x10 : 0) | (nameLength != nameBytes ? 0x20 : 0) |
                       (stemmed ? p.stemNumber << CatalogueSnapshot::kStemShift : 0)));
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

}  // namespace

// Makes section `k` the values of `values`, whose block the copy keeps.
template <CatalogueSnapshot::Section k, typename T>
void CatalogueSnapshot::keep(BlockArray<T>& values) {
    static_assert(sizeof(T) == sectionInfo(k).width && alignof(T) <= sectionInfo(k).align);
    sections_[k] = {reinterpret_cast<const unsigned char*>(values.data()),
                    values.size() * sizeof(T)};
    blocks_.push_back(values.take());
}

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

namespace {

// Every statement's rows, each read on a thread of its own (they run on connections of their
// own), then joined into one part in ID order with the end marks after its texts; null when a
// read failed or `cancel` turned true.
std::unique_ptr<ReadPart> readAll(std::span<sqlite3_stmt* const> statements,
                                  const std::atomic<bool>& cancel, std::size_t expected) {
    // Reserved generously (only what is written is taken), so that nothing is copied to grow.
    std::vector<std::unique_ptr<ReadPart>> parts;
    for (std::size_t k = 0; k < statements.size(); ++k) {
        parts.push_back(std::make_unique<ReadPart>(expected));
        parts.back()->stemNumber = static_cast<uint8_t>(k + 1);
    }
    if (statements.size() > CatalogueSnapshot::kMaxLinkStems) return nullptr;
    {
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
    for (const auto& part : parts) parts[0]->stems.push_back(part->stem);
    if (parts.size() > 1 && !joinParts(*parts[0], *parts[1])) return nullptr;
    if (!parts[0]->keys.pad() || !parts[0]->names.pad()) return nullptr;
    return std::move(parts[0]);
}

// The part's keys in SQLite's order. The sort compares whole values, so it reads the exceptions
// from wholeKeys.
bool sortKeys(ReadPart& all, bool two, const std::atomic<bool>& cancel) {
    return sortLikeSqlite(
        all.entries, two,
        [&all](uint32_t place) {
            if (!all.wholeKeys.empty()) {
                const auto it = all.wholeKeys.find(place);
                if (it != all.wholeKeys.end())
                    return reinterpret_cast<const unsigned char*>(it->second.constData());
            }
            return all.keys.at(place);
        },
        cancel);
}

}  // namespace

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::build(
    std::span<sqlite3_stmt* const> statements, const std::atomic<bool>& cancel,
    std::size_t expected, NameOrder names) {
    const std::unique_ptr<ReadPart> all = readAll(statements, cancel, expected);
    if (!all) return nullptr;
    const bool two = all->size() >= kRowsForThreads;
    if (!sortKeys(*all, two, cancel)) return nullptr;
    std::shared_ptr<CatalogueSnapshot> snapshot(new CatalogueSnapshot);
    if (!snapshot->layOut(*all, two) || !snapshot->encodeNames(two)) return nullptr;
    if (names == NameOrder::Now && !snapshot->sortByName(cancel)) return nullptr;
    return snapshot;
}

unsigned char* CatalogueSnapshot::ownSection(Section k) {
    return const_cast<unsigned char*>(sections_[k].data);
}

bool CatalogueSnapshot::layOut(ReadPart& all, bool two) {
    const std::size_t count = all.size();
    rows_ = static_cast<uint32_t>(count);
    // What was read stays where it was read, each in a block of its own; what is worked out from
    // it goes in one more block, whose size is known now; the reading codes, whose number is known
    // only once they are written, in a last one (encodeNames).
    keep<kIds>(all.ids);
    keep<kClasses>(all.classes);
    keep<kKeyText>(all.keys.bytes);
    keep<kKeyStarts>(all.keys.starts);
    keep<kNameText>(all.names.bytes);
    keep<kNameStarts>(all.names.starts);
    keep<kLinks>(all.links.bytes);
    keep<kLinkStarts>(all.links.starts);
    std::size_t wholeBytes = 0;
    for (const auto* map : {&all.wholeKeys, &all.wholeNames})
        for (const auto& [row, bytes] : *map) wholeBytes += static_cast<std::size_t>(bytes.size());
    const Section worked[] = {kPlaces,      kNameOrder,  kRanks,      kReadingStarts, kKeyLetters,
                              kNameLetters, kWholeIndex, kWholeBytes, kLinkStems};
    std::size_t bytes[kSectionCount] = {};
    for (const Section k : worked) bytes[k] = valuesFor(k, count, false) * sectionInfo(k).width;
    bytes[kWholeIndex] = (all.wholeKeys.size() + all.wholeNames.size()) * sizeof(WholeEntry);
    bytes[kWholeBytes] = wholeBytes;
    for (const std::string& stem : all.stems) bytes[kLinkStems] += 1 + stem.size();
    std::size_t total = 0;
    std::size_t offset[kSectionCount] = {};
    for (const Section k : worked) {
        offset[k] = total;
        total += aligned(bytes[k]);
    }
    MemoryBlock main(total);
    if (!main.ok()) return false;
    for (const Section k : worked) sections_[k] = {main.data() + offset[k], bytes[k]};
    auto* place = reinterpret_cast<uint32_t*>(ownSection(kPlaces));
    auto* rank = reinterpret_cast<uint32_t*>(ownSection(kRanks));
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
    auto* index = reinterpret_cast<WholeEntry*>(ownSection(kWholeIndex));
    std::size_t n = 0;
    std::size_t at = 0;
    for (int field = 0; field < 2; ++field)
        for (const auto& [row, value] : field == 0 ? all.wholeKeys : all.wholeNames) {
            const auto length = static_cast<std::size_t>(value.size());
            index[n++] = {uint64_t{row} * 2 + static_cast<uint64_t>(field), at, length};
            if (length) std::memcpy(ownSection(kWholeBytes) + at, value.constData(), length);
            at += length;
        }
    std::sort(index, index + n,
              [](const WholeEntry& a, const WholeEntry& b) { return a.slot < b.slot; });
    unsigned char* stems = ownSection(kLinkStems);
    for (const std::string& stem : all.stems) {
        *stems++ = static_cast<unsigned char>(stem.size());
        if (!stem.empty()) std::memcpy(stems, stem.data(), stem.size());
        stems += stem.size();
    }
    blocks_.push_back(std::move(main));
    point();
    return true;
}

bool CatalogueSnapshot::encodeNames(bool two) {
    // The rows' letters and the reading view, from each whole name (what the list shows), by
    // place. One half of the rows on a second thread.
    const std::size_t count = rows_;
    const unsigned char* keyText = keyText_;
    const std::size_t* keyStart = keyStart_;
    const unsigned char* nameText = nameText_;
    const std::size_t* nameStart = nameStart_;
    auto* keyLetters = reinterpret_cast<uint64_t*>(ownSection(kKeyLetters));
    auto* nameLetters = reinterpret_cast<uint64_t*>(ownSection(kNameLetters));
    auto* readingStart = reinterpret_cast<uint32_t*>(ownSection(kReadingStarts));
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
            const SortValue shown = valueAt(static_cast<uint32_t>(i), 1);
            const std::size_t length = nameStart[i + 1] - nameStart[i] - 1;
            readingStart[i] = static_cast<uint32_t>(part.used);  // checked below
            const NameCodes info = part.add(shown.bytes, shown.length, scratch);
            keyLetters[i] = likeLettersOf(keyText + keyStart[i], keyStart[i + 1] - keyStart[i]) |
                            uint64_t{info.naturalLetters} << kReadingLetterBit;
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
    if (!lower.ok || !upper.ok) return false;
    const std::size_t used = lower.used + upper.used;
    if (used > UINT32_MAX - kPadding) return false;  // past 32-bit positions
    // The upper half's codes after the lower's, its pages moved rather than copied, with end marks
    // after them for vector loads that reach on.
    uint16_t* padding = upper.codes.append(kPadding);
    if (!padding) return false;
    std::fill(padding, padding + kPadding, kRowEndCode);
    if (!lower.codes.appendMoving(upper.codes)) return false;
    for (std::size_t i = half; i < count; ++i) readingStart[i] += static_cast<uint32_t>(lower.used);
    readingStart[count] = static_cast<uint32_t>(used);
    MemoryBlock codes = lower.codes.take();
    sections_[kReadingCodes] = {codes.data(), (used + kPadding) * sizeof(uint16_t)};
    blocks_.push_back(std::move(codes));
    point();
    return true;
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

}  // namespace search
