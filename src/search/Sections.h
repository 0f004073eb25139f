#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// The sections a copy of the catalogue (CatalogueSnapshot) is made of, listed once: in memory
// each is one run of values of one width, and the cache file holds the same runs in the same
// order. Everything that depends on what the sections are (their sizes for a number of rows, the
// checks of a copy read from a file, how each is written out in key order, the cache file's
// format stamp) is worked out from kSections below; adding a section is one name in `Section` and
// one row in the table.
namespace search {

// The sections' names, in the table's order (checked below).
enum Section : uint32_t {
    kIds,
    kKeyStarts,
    kNameStarts,
    kLinkStarts,
    kPlaces,
    kNameOrder,
    kRanks,
    kById,
    kReadingStarts,
    kKeyLetters,
    kNameLetters,
    kClasses,
    kWholeIndex,
    kKeyText,
    kNameText,
    kLinks,
    kWholeBytes,
    kReadingCodes,
    kLinkStems,
};

// How many values a section holds for a copy of n rows. A copy holds its rows in ID order (a
// build's) or in key order (the cache file's, where place and rank are the same).
enum class Count : uint8_t {
    Rows,        // one a row
    RowsAndEnd,  // one a row and one after the last: offsets of a text, where each row's begins
    RowsById,    // one a row when the rows are held in ID order, none when they are in key order
    RowsByKey,   // one a row when the rows are held in key order, none when they are in ID order
    Any,         // as many as the values take: texts, reading codes, the rare whole values
};

// How a section is written out, in key order, from a copy that may hold its rows in ID order.
enum class KeyOrder : uint8_t {
    ByPlace,     // one value a row, each row's taken in key order
    Offsets,     // offsets into a text, made anew for that text in key order
    Text,        // the values its offsets section (`offsets`) points to, in key order, then the
                 // end marks after the last
    Dropped,     // held only in ID order
    RanksById,   // the rank of each row in the order of their IDs
    WholeIndex,  // the index of the whole values, its slots numbered by rank
    AsIs,        // in rank order already, or of no row
};

// An entry of kWholeIndex: the rare value whose searchable bytes are not all of it (SQLite's LIKE
// stops at an embedded NUL and never matches a BLOB), kept whole in kWholeBytes. `slot` is
// place * 2 + field (0 the key, 1 the name); the entries are sorted by it.
struct WholeEntry {
    uint64_t slot;
    uint64_t offset;
    uint64_t length;
};

struct SectionInfo {
    Section id;
    std::string_view name;
    std::size_t width;  // bytes of one value
    std::size_t align;  // where its first value must lie
    Count count;
    KeyOrder keyOrder;
    Section offsets;  // for KeyOrder::Text: the section of its offsets
};

template <typename T>
constexpr SectionInfo sectionOf(Section id, std::string_view name, Count count, KeyOrder keyOrder,
                                Section offsets = kIds) {
    return {id, name, sizeof(T), alignof(T), count, keyOrder, offsets};
}

// Offsets are std::size_t for the texts of keys, names and links, 32 bits for the reading codes.
inline constexpr SectionInfo kSections[] = {
    sectionOf<qint64>(kIds, "ids", Count::Rows, KeyOrder::ByPlace),
    sectionOf<std::size_t>(kKeyStarts, "key starts", Count::RowsAndEnd, KeyOrder::Offsets),
    sectionOf<std::size_t>(kNameStarts, "name starts", Count::RowsAndEnd, KeyOrder::Offsets),
    sectionOf<std::size_t>(kLinkStarts, "link starts", Count::RowsAndEnd, KeyOrder::Offsets),
    // The place of each rank.
    sectionOf<uint32_t>(kPlaces, "places", Count::RowsById, KeyOrder::Dropped),
    // Every rank in the order of 商品名称 (BINARY, NULL first), ties by ID.
    sectionOf<uint32_t>(kNameOrder, "name order", Count::Rows, KeyOrder::AsIs),
    // The rank of each place.
    sectionOf<uint32_t>(kRanks, "ranks", Count::RowsById, KeyOrder::Dropped),
    // Held by key: the rank of the i-th smallest ID.
    sectionOf<uint32_t>(kById, "by id", Count::RowsByKey, KeyOrder::RanksById),
    sectionOf<uint32_t>(kReadingStarts, "reading starts", Count::RowsAndEnd, KeyOrder::Offsets),
    sectionOf<uint64_t>(kKeyLetters, "key letters", Count::Rows, KeyOrder::ByPlace),
    sectionOf<uint64_t>(kNameLetters, "name letters", Count::Rows, KeyOrder::ByPlace),
    // The key's ValueClass in bits 0-1, the name's in bits 2-3; bit 4 (key) and bit 5 (name) say
    // the whole value is in kWholeBytes.
    sectionOf<uint8_t>(kClasses, "classes", Count::Rows, KeyOrder::ByPlace),
    sectionOf<WholeEntry>(kWholeIndex, "whole index", Count::Any, KeyOrder::WholeIndex),
    sectionOf<unsigned char>(kKeyText, "key text", Count::Any, KeyOrder::Text, kKeyStarts),
    sectionOf<unsigned char>(kNameText, "name text", Count::Any, KeyOrder::Text, kNameStarts),
    sectionOf<unsigned char>(kLinks, "links", Count::Any, KeyOrder::Text, kLinkStarts),
    sectionOf<unsigned char>(kWholeBytes, "whole bytes", Count::Any, KeyOrder::AsIs),
    sectionOf<uint16_t>(kReadingCodes, "reading codes", Count::Any, KeyOrder::Text, kReadingStarts),
    // The beginnings links share, left out of kLinks (CatalogueSnapshot::link).
    sectionOf<unsigned char>(kLinkStems, "link stems", Count::Any, KeyOrder::AsIs),
};
inline constexpr uint32_t kSectionCount = static_cast<uint32_t>(std::size(kSections));

constexpr const SectionInfo& sectionInfo(Section k) { return kSections[k]; }

// How many values section `k` holds for `rows` rows, held by key or not; 0 for Count::Any.
constexpr std::size_t valuesFor(Section k, std::size_t rows, bool byKey) {
    switch (kSections[k].count) {
        case Count::Rows:
            return rows;
        case Count::RowsAndEnd:
            return rows + 1;
        case Count::RowsById:
            return byKey ? 0 : rows;
        case Count::RowsByKey:
            return byKey ? rows : 0;
        case Count::Any:
            break;
    }
    return 0;
}

// A number that changes with any change of the table: a section added, moved, renamed or of
// another width, count or layout. `meaning` stands for what the table cannot show (what a value
// means, the file's header and hash), bumped by hand when that changes.
constexpr uint32_t sectionsStamp(uint32_t meaning) {
    uint32_t h = 2166136261u ^ meaning;  // FNV-1a
    const auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h = (h ^ static_cast<uint8_t>(v >> (8 * i))) * 16777619u;
        }
    };
    for (const SectionInfo& s : kSections) {
        for (const char c : s.name) mix(static_cast<unsigned char>(c));
        mix(s.id);
        mix(s.width);
        mix(s.align);
        mix(static_cast<uint64_t>(s.count));
        mix(static_cast<uint64_t>(s.keyOrder));
        mix(s.offsets);
    }
    return h;
}

// The table as the code relies on it: in the order of `Section`, every text's offsets an offsets
// section of a width the walk in key order knows.
constexpr bool sectionsHoldTogether() {
    for (uint32_t k = 0; k < kSectionCount; ++k) {
        const SectionInfo& s = kSections[k];
        if (s.id != k || s.align == 0 || s.width % s.align != 0) return false;
        if (s.keyOrder == KeyOrder::Offsets &&
            (s.count != Count::RowsAndEnd ||
             (s.width != sizeof(std::size_t) && s.width != sizeof(uint32_t))))
            return false;
        if (s.keyOrder == KeyOrder::Text &&
            (s.count != Count::Any || kSections[s.offsets].keyOrder != KeyOrder::Offsets))
            return false;
    }
    return true;
}
static_assert(sectionsHoldTogether());

}  // namespace search
