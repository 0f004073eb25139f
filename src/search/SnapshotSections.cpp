#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "search/ReadingScan.h"
#include "search/ScanRows.h"
#include "search/SearchSnapshot.h"
#include "search/TwoThreads.h"

// The copy as a set of sections (Sections.h): its typed views of them, the checks of sections
// read from a file, and the sections written out in key order.
namespace search {

namespace {

// Whether every section is the size the table gives it for `rows` rows (held by key or not),
// each aligned for what it holds.
bool sizesFit(const CatalogueSnapshot::SectionView (&sections)[kSectionCount], std::size_t rows,
              bool byKey) {
    for (uint32_t k = 0; k < kSectionCount; ++k) {
        const SectionInfo& info = kSections[k];
        const CatalogueSnapshot::SectionView& s = sections[k];
        const bool aligned = reinterpret_cast<uintptr_t>(s.data) % info.align == 0;
        if (info.count == Count::Any) {
            if (s.bytes % info.width != 0 || !aligned) return false;
            continue;
        }
        const std::size_t values = valuesFor(static_cast<Section>(k), rows, byKey);
        if (s.bytes != values * info.width || (values != 0 && !aligned)) return false;
    }
    return true;
}

}  // namespace

void CatalogueSnapshot::point() {
    ids_ = valuesOf<kIds, qint64>();
    keyStart_ = valuesOf<kKeyStarts, std::size_t>();
    nameStart_ = valuesOf<kNameStarts, std::size_t>();
    linkStart_ = valuesOf<kLinkStarts, std::size_t>();
    place_ = valuesOf<kPlaces, uint32_t>();
    nameOrder_ = valuesOf<kNameOrder, uint32_t>();
    rank_ = valuesOf<kRanks, uint32_t>();
    byId_ = valuesOf<kById, uint32_t>();
    readingStart_ = valuesOf<kReadingStarts, uint32_t>();
    keyLetters_ = valuesOf<kKeyLetters, uint64_t>();
    nameLetters_ = valuesOf<kNameLetters, uint64_t>();
    classes_ = valuesOf<kClasses, uint8_t>();
    whole_ = valuesOf<kWholeIndex, WholeEntry>();
    wholeCount_ = sections_[kWholeIndex].bytes / sizeof(WholeEntry);
    keyText_ = valuesOf<kKeyText, unsigned char>();
    nameText_ = valuesOf<kNameText, unsigned char>();
    links_ = valuesOf<kLinks, unsigned char>();
    wholeBytes_ = valuesOf<kWholeBytes, unsigned char>();
    readingCodes_ = valuesOf<kReadingCodes, uint16_t>();
    const auto* stems = valuesOf<kLinkStems, unsigned char>();
    const std::size_t stemBytes = sections_[kLinkStems].bytes;
    stemCount_ = 0;
    std::size_t at = 0;
    while (at < stemBytes && stemCount_ < kMaxLinkStems) {
        const std::size_t length = stems[at];
        if (length > stemBytes - at - 1) break;
        stems_[stemCount_++] = {reinterpret_cast<const char*>(stems + at + 1), length};
        at += 1 + length;
    }
    stemsHold_ = at == stemBytes;
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::fromSections(
    uint32_t rows, const SectionView (&sections)[kSectionCount], std::shared_ptr<void> owner,
    Check check) {
    if (rows >= UINT32_MAX >> 1) return nullptr;
    // Held by ID, with the rank of each place and the place of each rank; or held by key, with
    // the rank of each ID.
    const bool byKey = sections[kById].bytes != 0;
    if (!sizesFit(sections, rows, byKey)) return nullptr;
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
    if (!s.stemsHold_ || !s.endsHold()) return nullptr;
    // What holds for each row holds wherever the row is: the rows are checked in two halves, on
    // two threads for a large copy. A half's offsets rise up to the one at its end, which
    // endsHold() has bounded.
    const std::size_t n = rows;
    const std::size_t mid = n / 2;
    const std::size_t codes = sections[kReadingCodes].bytes / sizeof(uint16_t);
    bool lowerHolds = false;
    bool upperHolds = false;
    bothAtOnce(
        n >= kRowsForThreads, [&] { lowerHolds = s.rowsHold(0, mid, 0, codes / 2); },
        [&] { upperHolds = s.rowsHold(mid, n, codes / 2, codes); });
    if (!lowerHolds || !upperHolds) return nullptr;
    for (std::size_t i = 0; i < s.wholeCount_; ++i)
        if (s.whole_[i].slot >= 2 * n || s.whole_[i].offset > sections[kWholeBytes].bytes ||
            s.whole_[i].length > sections[kWholeBytes].bytes - s.whole_[i].offset ||
            (i && s.whole_[i].slot <= s.whole_[i - 1].slot))
            return nullptr;
    return snapshot;
}

bool CatalogueSnapshot::endsHold() const {
    const std::size_t n = rows_;
    const std::size_t mid = n / 2;
    const auto& S = sections_;
    const std::size_t codes = S[kReadingCodes].bytes / sizeof(uint16_t);
    if (S[kKeyText].bytes < kPadding || S[kNameText].bytes < kPadding || codes < kPadding)
        return false;
    const auto bounded = [n, mid](const auto* starts, std::size_t limit) {
        return starts[0] == 0 && starts[mid] <= starts[n] && starts[n] <= limit;
    };
    const auto padded = [n](const auto* starts, const auto* text, std::size_t size, auto mark) {
        return std::all_of(text + starts[n], text + size, [mark](auto c) { return c == mark; });
    };
    return bounded(keyStart_, S[kKeyText].bytes - kPadding) &&
           bounded(nameStart_, S[kNameText].bytes - kPadding) &&
           bounded(linkStart_, S[kLinks].bytes) && bounded(readingStart_, codes - kPadding) &&
           padded(keyStart_, keyText_, S[kKeyText].bytes, kSeparator) &&
           padded(nameStart_, nameText_, S[kNameText].bytes, kSeparator) &&
           padded(readingStart_, readingCodes_, codes, kRowEndCode);
}

bool CatalogueSnapshot::rowsHold(std::size_t from, std::size_t to, std::size_t codesFrom,
                                 std::size_t codesTo) const {
    const std::size_t n = rows_;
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
    // Bits 0-1 and 2-3 the two classes (Null, Text or Blob), 4 and 5 the whole-value flags, 6-7
    // the link's stem.
    const auto validClass = [stems = stemCount_](uint8_t c) {
        return (c >> kStemShift) <= stems && (c & 3) != 3 && (c & 12) != 12;
    };
    if (!rising(keyStart_) || !rising(nameStart_) || !rising(linkStart_) ||
        !rising(readingStart_) || !marked(keyStart_, keyText_, kSeparator) ||
        !marked(nameStart_, nameText_, kSeparator) ||
        !marked(readingStart_, readingCodes_, kRowEndCode) ||
        !std::all_of(classes_ + from, classes_ + to, validClass))
        return false;
    // One pass for the largest code, which the compiler turns into vector code.
    uint16_t largest = 0;
    for (std::size_t i = codesFrom; i < codesTo; ++i) largest = std::max(largest, readingCodes_[i]);
    if (largest >= readingCodeCount()) return false;
    // Held by key, the IDs are read in the order of their ranks, from all over the copy: asked
    // for that many rows ahead, they come in while the rows before are checked, instead of each
    // row waiting for its own.
    constexpr std::size_t kIdsAhead = 32;
    for (std::size_t i = from; i < to; ++i) {
        if (nameOrder_[i] >= n) return false;
        if (byKey_ && i + kIdsAhead < to)
            prefetch(ids_ + std::min<std::size_t>(byId_[i + kIdsAhead], n - 1));
        // The row before may be the other half's, not looked at yet.
        if (byKey_ ? byId_[i] >= n ||
                         (i && (byId_[i - 1] >= n || ids_[byId_[i]] <= ids_[byId_[i - 1]]))
                   : place_[i] >= n || rank_[i] >= n || (i && ids_[i] <= ids_[i - 1]))
            return false;
    }
    return true;
}

std::size_t CatalogueSnapshot::sectionBytesByKey(Section k) const {
    if (sectionInfo(k).count == Count::Any) return sections_[k].bytes;
    return valuesFor(k, rows_, true) * sectionInfo(k).width;
}

// The sections of a copy in key order, a piece of kPieceByKey bytes at a time.
class KeyOrderWriter {
public:
    using Sink = bool (*)(const void*, CatalogueSnapshot::Section, const unsigned char*,
                          std::size_t);
    KeyOrderWriter(const CatalogueSnapshot& copy, Sink sink, const void* context)
        : s_(copy), n_(copy.size()), sink_(sink), context_(context), buffer_(kPiece) {}

    bool write(Section k) {
        current_ = k;
        const SectionInfo& info = sectionInfo(k);
        const unsigned char* data = s_.sections_[k].data;
        bool ok = true;
        switch (info.keyOrder) {
            case KeyOrder::ByPlace:
                ok = byPlace(data, info.width);
                break;
            case KeyOrder::Offsets:
                ok = withOffsets(k, [&](const auto* starts) { return offsets(starts); });
                break;
            case KeyOrder::Text:
                ok = withOffsets(info.offsets,
                                 [&](const auto* starts) { return text(k, starts, info.width); });
                break;
            case KeyOrder::Dropped:
                break;
            case KeyOrder::RanksById:
                for (std::size_t i = 0; i < n_ && ok; ++i) {
                    // Held by ID, the i-th smallest ID is at place i.
                    const uint32_t rank = s_.byKey_ ? s_.byId_[i] : s_.rank_[i];
                    ok = put(&rank, sizeof rank);
                }
                break;
            case KeyOrder::WholeIndex:
                ok = wholeIndex();
                break;
            case KeyOrder::AsIs:
                ok = !s_.sections_[k].bytes || put(data, s_.sections_[k].bytes);
                break;
        }
        return ok && flush();
    }

private:
    static constexpr std::size_t kPiece = CatalogueSnapshot::kPieceByKey;
    // The rows are read in key order, all over the sections: what rows a little ahead need is
    // asked for early.
    static constexpr std::size_t kAhead = 16;

    bool flush() {
        const bool ok = held_ == 0 || sink_(context_, current_, buffer_.data(), held_);
        held_ = 0;
        return ok;
    }
    bool put(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (bytes) {
            const std::size_t taken = std::min(bytes, kPiece - held_);
            std::memcpy(buffer_.data() + held_, p, taken);
            held_ += taken;
            p += taken;
            bytes -= taken;
            if (held_ == kPiece && !flush()) return false;
        }
        return true;
    }
    uint32_t placeOf(std::size_t rank) const { return s_.placeOf(static_cast<uint32_t>(rank)); }
    void prefetchRow(std::size_t r, const void* base, std::size_t width) const {
        if (r < n_) prefetch(static_cast<const unsigned char*>(base) + placeOf(r) * width);
    }
    // `f` over the offsets of section `k`, typed by their width.
    template <typename F>
    bool withOffsets(Section k, const F& f) const {
        const unsigned char* data = s_.sections_[k].data;
        if (sectionInfo(k).width == sizeof(std::size_t))
            return f(reinterpret_cast<const std::size_t*>(data));
        return f(reinterpret_cast<const uint32_t*>(data));
    }
    // Values of one width, one a row.
    bool byPlace(const unsigned char* data, std::size_t width) {
        for (std::size_t r = 0; r < n_; ++r) {
            prefetchRow(r + kAhead, data, width);
            if (!put(data + std::size_t{placeOf(r)} * width, width)) return false;
        }
        return true;
    }
    // Offsets of the values of a text laid out in key order.
    template <typename Offset>
    bool offsets(const Offset* starts) {
        Offset at = 0;
        for (std::size_t r = 0; r < n_; ++r) {
            prefetchRow(r + kAhead, starts, sizeof(Offset));
            const uint32_t p = placeOf(r);
            if (!put(&at, sizeof at)) return false;
            at += starts[p + 1] - starts[p];
        }
        return put(&at, sizeof at);
    }
    // The text itself in key order, with what follows its last value (the end marks).
    template <typename Offset>
    bool text(Section k, const Offset* starts, std::size_t unit) {
        const unsigned char* data = s_.sections_[k].data;
        for (std::size_t r = 0; r < n_; ++r) {
            prefetchRow(r + 2 * kAhead, starts, sizeof(*starts));
            if (r + kAhead < n_) prefetch(data + starts[placeOf(r + kAhead)] * unit);
            const uint32_t p = placeOf(r);
            if (!put(data + starts[p] * unit, (starts[p + 1] - starts[p]) * unit)) return false;
        }
        const std::size_t end = starts[n_] * unit;
        return put(data + end, s_.sections_[k].bytes - end);
    }
    bool wholeIndex() {
        // Filled entry by entry: a range copy changed in place made MinGW's GCC 12 at -O3 warn
        // of a delete at an offset (-Wfree-nonheap-object), wrongly.
        std::vector<WholeEntry> index(s_.wholeCount_);
        for (std::size_t i = 0; i < s_.wholeCount_; ++i) {
            const WholeEntry& e = s_.whole_[i];
            index[i] = {uint64_t{s_.rankOf(static_cast<uint32_t>(e.slot / 2))} * 2 + e.slot % 2,
                        e.offset, e.length};
        }
        std::sort(index.begin(), index.end(),
                  [](const WholeEntry& a, const WholeEntry& b) { return a.slot < b.slot; });
        return index.empty() || put(index.data(), index.size() * sizeof(WholeEntry));
    }

    const CatalogueSnapshot& s_;
    const std::size_t n_;
    const Sink sink_;
    const void* const context_;
    std::vector<unsigned char> buffer_;
    std::size_t held_ = 0;
    Section current_ = kIds;
};

bool CatalogueSnapshot::walkSectionsByKey(bool (*sink)(const void*, Section, const unsigned char*,
                                                       std::size_t),
                                          const void* context) const {
    KeyOrderWriter writer(*this, sink, context);
    for (uint32_t k = 0; k < kSectionCount; ++k)
        if (!writer.write(static_cast<Section>(k))) return false;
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

}  // namespace search
