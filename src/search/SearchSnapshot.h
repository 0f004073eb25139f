#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "search/Sections.h"
#include "search/SnapshotMemory.h"

namespace search {

struct ReadPart;  // the rows a build read (SnapshotBuild.cpp)

// An immutable copy of 找链接, laid out for scanning. Its rows go by two numbers. A row's rank
// is its place in the order of the finder's query (拼音 ascending, NULL first, ties by ID): what
// a result lists, and what id(), name(), key(), link() and nameOrder() speak of. A row's place
// is where the scanning views hold it; a scan finds places, which toRanks() turns into ranks. A
// build holds the rows in ID order, the order they are read in, so that it never lays the
// catalogue out again after sorting it, and hands the copy to the finder at once; the cache file
// holds them in key order (place and rank the same), where rows alike in their keys lie together
// and a scan of the few rows their letters leave reads neighbours instead of rows all over.
//
// The scanning views: the keys one after the other in one buffer, each followed by a separator,
// and the names likewise in another. The separator byte never occurs in UTF-8, so a match of a
// UTF-8 query can never run from one value into the next. Keys and names apart let a search read
// only the keys where the rows' letters (below) rule the names out.
//
// Everything lives in a few large blocks of its own (SnapshotMemory.h), as a set of sections, so
// that it goes back to the system whole when the copy goes, and so that the same sections can be
// written to a file and read back from it (SnapshotCache.h) without being rebuilt.
class CatalogueSnapshot {
public:
    static constexpr unsigned char kSeparator = 0xFF;
    // Bytes after the last row, so that vector loads near the end stay inside the buffer.
    static constexpr std::size_t kPadding = 64;
    // A link that begins as others do (a shop's https://item.taobao.com/item.htm?id=) is held
    // without that beginning, its stem, which kLinkStems holds once: bits 6-7 of the row's class
    // byte name it (0: none, else the n-th stem). Each part of a build brings the stem of its
    // first link that has one.
    static constexpr uint32_t kMaxLinkStems = 3;
    static constexpr uint8_t kStemShift = 6;

    // How SQLite orders the values of a TEXT-affinity column: NULL, then text, then BLOB.
    enum class ValueClass : uint8_t { Null = 0, Text = 1, Blob = 2 };

    // Reads the whole table through `handle` (one statement) and sorts it in memory.
    // Returns null when the read fails or `cancel` turns true.
    static std::shared_ptr<const CatalogueSnapshot> load(sqlite3* handle,
                                                         const std::atomic<bool>& cancel);
    // The same from the rows of `rows`, whose columns are ID, 商品名称, 拼音, 商品网址, in ID
    // order; `expected` rows, when the caller knows about how many.
    static std::shared_ptr<const CatalogueSnapshot> loadRows(sqlite3_stmt* rows,
                                                             const std::atomic<bool>& cancel,
                                                             std::size_t expected = 0);
    // Whether a build sorts the rows by name before it returns, or leaves that to sortByName.
    enum class NameOrder { Now, Later };
    // The same from two statements on connections of their own (one read each, of the same
    // state of the file), the first's IDs all below the second's: read on two threads at once.
    static std::shared_ptr<const CatalogueSnapshot> loadRowRanges(sqlite3_stmt* first,
                                                                  sqlite3_stmt* second,
                                                                  const std::atomic<bool>& cancel,
                                                                  NameOrder names = NameOrder::Now);

    uint32_t size() const { return rows_; }
    // The row of rank `row`.
    qint64 id(uint32_t row) const { return ids_[placeOf(row)]; }
    QString name(uint32_t row) const;
    QString key(uint32_t row) const;
    QString link(uint32_t row) const;
    // The rank of the row holding `id`, or -1.
    int64_t rowOfId(qint64 id) const;

    uint32_t placeOf(uint32_t rank) const { return byKey_ ? rank : place_[rank]; }
    uint32_t rankOf(uint32_t place) const { return byKey_ ? place : rank_[place]; }
    // Whether the rows are held in key order.
    bool heldByKey() const { return byKey_; }
    // The name of the row at `place`.
    QString nameAt(uint32_t place) const;
    // Turns places, ascending, into the ranks of their rows, ascending.
    void toRanks(std::vector<uint32_t>& places) const;

    // Every rank in the order of 商品名称 ascending (BINARY collation, NULL first), ties by ID:
    // what "order by 商品名称, ID" gives. Only once waitForNameOrder().
    const uint32_t* nameOrder() const { return nameOrder_; }
    // Only the batch-edit grid asks for the order by name, so a copy can be handed to the
    // finder's search before it is sorted that way (NameOrder::Later); whoever built it must then
    // call sortByName(), on any thread, at once. waitForNameOrder() waits for that (a fraction
    // of the build) and says whether the order is there; sortByName() says so too, false when
    // `cancel` or a lack of memory stopped it.
    bool waitForNameOrder() const;
    bool sortByName(const std::atomic<bool>& cancel) const;
    std::vector<uint32_t> nameOrderList() const {
        return std::vector<uint32_t>(nameOrder_, nameOrder_ + rows_);
    }

    // A value as SQLite orders it: its class, then its bytes (all of them, past a NUL too); of
    // the row of rank `row`.
    struct SortValue {
        ValueClass cls;
        const unsigned char* bytes;
        std::size_t length;
    };
    SortValue sortKey(uint32_t row) const;
    SortValue sortName(uint32_t row) const;

    // The scanning views, by place: place p's key occupies [keyStarts()[p], keyStarts()[p + 1])
    // of keyText(), its last byte the separator; its name likewise in nameText().
    const unsigned char* keyText() const { return keyText_; }
    const std::size_t* keyStarts() const { return keyStart_; }
    const unsigned char* nameText() const { return nameText_; }
    const std::size_t* nameStarts() const { return nameStart_; }
    // Bytes of keys and names before place p, and in all.
    std::size_t textBefore(uint32_t place) const { return keyStart_[place] + nameStart_[place]; }
    std::size_t textSize() const { return textBefore(size()); }

    // The reading view: place p's name as reading codes (ReadingScan.h) at
    // [readingStarts()[p], readingStarts()[p + 1]), its last one kRowEndCode.
    const uint16_t* readingCodes() const { return readingCodes_; }
    const uint32_t* readingStarts() const { return readingStart_; }

    // Per place, what rules rows out without reading them: which ASCII letters (bit
    // kLikeLetterBit + 0 for 'a', either case) and digits (kLikeDigitBit + 0 for '0') its key
    // contains, and its name, as LIKE sees them; and which letters a reading of the name can
    // begin with (kReadingLetterBit + 0 for 'a'): with the name's, by any of its readings, with
    // the key's, by its natural ones (ReadingScan.h: naturalLettersOf).
    static constexpr int kLikeLetterBit = 0;
    static constexpr int kLikeDigitBit = 26;
    static constexpr int kReadingLetterBit = 36;
    const uint64_t* keyLetters() const { return keyLetters_; }
    const uint64_t* nameLetters() const { return nameLetters_; }

    // What the copy holds in memory, in bytes.
    std::size_t memoryBytes() const;
    // The part of it that the reading view and the rows' letters take.
    std::size_t readingMemoryBytes() const;

    // The sections, for the cache file: each one a run of bytes, in the order of kSections
    // (Sections.h).
    using Section = search::Section;
    using enum search::Section;
    static constexpr uint32_t kSectionCount = search::kSectionCount;
    struct SectionView {
        const unsigned char* data;
        std::size_t bytes;
    };
    SectionView section(Section s) const { return {sections_[s].data, sections_[s].bytes}; }
    // The sections of this copy held in key order: the bytes of each, and all of them, in order,
    // handed to `sink(section, data, bytes)` a piece at a time (false from it stops the walk, and
    // is returned). Every piece of a section but its last holds exactly kPieceByKey bytes, so
    // that whoever hashes the pieces as they come hashes the same pieces as one who cuts the
    // finished section up so.
    static constexpr std::size_t kPieceByKey = std::size_t{1} << 20;
    std::size_t sectionBytesByKey(Section s) const;
    template <typename Sink>
    bool sectionsByKey(const Sink& sink) const {
        return walkSectionsByKey(
            [](const void* context, Section k, const unsigned char* data, std::size_t bytes) {
                return (*static_cast<const Sink*>(context))(k, data, bytes);
            },
            &sink);
    }
    // A copy over sections that live elsewhere (a cache file read into memory, the bytes a write
    // of one hands back; kept alive by `owner`), after checking that they fit together; null
    // when they do not. With `Check::SizesOnly` only their sizes are looked at, and none of their
    // bytes: for sections known to hold together (what this program wrote from a copy of its own
    // a moment ago, where no other program reaches).
    enum class Check { Whole, SizesOnly };
    static std::shared_ptr<const CatalogueSnapshot> fromSections(
        uint32_t rows, const SectionView (&sections)[kSectionCount], std::shared_ptr<void> owner,
        Check check = Check::Whole);

private:
    CatalogueSnapshot() = default;
    static std::shared_ptr<const CatalogueSnapshot> build(std::span<sqlite3_stmt* const> statements,
                                                          const std::atomic<bool>& cancel,
                                                          std::size_t expected, NameOrder names);
    // The steps of build() after the rows are read and their keys sorted: the sections laid out
    // (read ones kept, worked-out ones made), then the rows' letters and reading codes.
    bool layOut(ReadPart& all, bool two);
    bool encodeNames(bool two);
    template <Section k, typename T>
    void keep(BlockArray<T>& values);      // section `k` is `values`, whose block this copy keeps
    unsigned char* ownSection(Section k);  // a section this copy made, while it makes it
    void point();  // sets the typed pointers from sections_
    // For fromSections: whether the texts' ends and padding hold, and the rows [from, to) with
    // the reading codes [codesFrom, codesTo).
    bool endsHold() const;
    bool rowsHold(std::size_t from, std::size_t to, std::size_t codesFrom,
                  std::size_t codesTo) const;
    friend class KeyOrderWriter;
    // Section `k`'s values as T, which must be of the width the table gives it.
    template <Section k, typename T>
    const T* valuesOf() const {
        static_assert(sizeof(T) == sectionInfo(k).width && alignof(T) <= sectionInfo(k).align);
        return reinterpret_cast<const T*>(sections_[k].data);
    }
    bool walkSectionsByKey(bool (*sink)(const void*, Section, const unsigned char*, std::size_t),
                           const void* context) const;
    SortValue valueAt(uint32_t place, int field) const;

    uint32_t rows_ = 0;
    bool byKey_ = false;  // place_ and rank_ then empty, byId_ set
    enum NameState : uint8_t { kNamesPending, kNamesReady, kNamesFailed };
    mutable std::atomic<uint8_t> names_{kNamesPending};
    SectionView sections_[kSectionCount] = {};
    std::vector<MemoryBlock> blocks_;  // the sections built here
    std::shared_ptr<void> owner_;      // or the bytes they live in

    // By place but for place_ and nameOrder_, which are by rank.
    const qint64* ids_ = nullptr;
    const std::size_t* keyStart_ = nullptr;  // size() + 1 entries
    const std::size_t* nameStart_ = nullptr;
    const std::size_t* linkStart_ = nullptr;
    const uint32_t* place_ = nullptr;  // the place of each rank
    const uint32_t* nameOrder_ = nullptr;
    const uint32_t* rank_ = nullptr;          // the rank of each place
    const uint32_t* byId_ = nullptr;          // held by key: the rank of the i-th smallest ID
    const uint32_t* readingStart_ = nullptr;  // size() + 1 entries
    const uint64_t* keyLetters_ = nullptr;
    const uint64_t* nameLetters_ = nullptr;
    const uint8_t* classes_ = nullptr;  // per place, as kClasses says
    const WholeEntry* whole_ = nullptr;
    std::size_t wholeCount_ = 0;
    const unsigned char* keyText_ = nullptr;
    const unsigned char* nameText_ = nullptr;
    const unsigned char* links_ = nullptr;
    const unsigned char* wholeBytes_ = nullptr;
    const uint16_t* readingCodes_ = nullptr;
    // kLinkStems read: each stem as a length byte and its bytes; stemsHold_ when the section is
    // exactly that, with at most kMaxLinkStems of them.
    std::string_view stems_[kMaxLinkStems];
    uint32_t stemCount_ = 0;
    bool stemsHold_ = false;
};

}  // namespace search
