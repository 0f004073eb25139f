#include "search/ReadingScan.h"

#include <algorithm>
#include <bit>

#include "search/ScanRows.h"
#include "search/SearchSnapshot.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define LANZHOU_X86_READING_SCAN 1
#include <immintrin.h>
#else
#define LANZHOU_X86_READING_SCAN 0
#endif

// The reading rule's scans over a copy's reading codes (ReadingScan.h): portable, SSE2 and AVX2
// kernels that test 16 characters at a time against the needle's ranges of codes.
namespace search {

namespace {

// Above one row in this many to pass over, a scan goes through them rather than around them.
constexpr std::size_t kManySkipped = 64;

// Rows of [base, base + n) as bits, for passing over rows inside a stretch that is scanned whole.
class RowSet {
public:
    RowSet(uint32_t base, uint32_t n, const uint32_t* rows, const uint32_t* rowsEnd)
        : base_(base), bits_((std::size_t{n} + 63) / 64, 0) {
        for (; rows != rowsEnd; ++rows)
            bits_[(*rows - base) / 64] |= uint64_t{1} << ((*rows - base) % 64);
    }
    bool count(uint32_t row) const {
        return (bits_[(row - base_) / 64] >> ((row - base_) % 64)) & 1;
    }

private:
    uint32_t base_;
    std::vector<uint64_t> bits_;
};

// What one candidate position comes to: a tier for its row, nothing here, or nothing in the row.
enum class Verdict { Natural, Other, NotHere, NotInRow };

// The candidates of one gap between the rows the first rule found, taken in order.
struct ReadingBlockScan {
    const CatalogueSnapshot& snapshot;
    const ReadingNeedle& needle;
    const ReadingCode* codes;
    const uint32_t* starts;
    ReadRows out;
    uint32_t row = 0;
    uint32_t endRow = 0;
    std::size_t rowEnd = 0;
    std::size_t end = 0;              // code positions of the gap end here
    const RowSet* skipped = nullptr;  // rows to pass over inside the stretches scanned
    // A row's characters, for a query's own hanzi (see NameScratch for why not thread_local).
    mutable std::vector<char32_t> chars{};

    static constexpr std::size_t kDone = SIZE_MAX;

    void beginGap(uint32_t fromRow, uint32_t toRow) {
        row = fromRow;
        endRow = toRow;
        rowEnd = starts[fromRow + 1];
        end = starts[toRow];
    }

    static Verdict verdictOf(text::ReadingTier tier) {
        switch (tier) {
            case text::ReadingTier::Natural:
                return Verdict::Natural;
            case text::ReadingTier::OtherReadings:
                return Verdict::Other;
            default:
                return Verdict::NotInRow;
        }
    }

    // The row's verdict from its first candidate at `at` on: the best tier of the row.
    Verdict verify(std::size_t at) const {
        if (skipped && skipped->count(row)) return Verdict::NotInRow;
        // A query too long for the code matcher, or one whose characters share codes, is
        // settled on the row's name: the answer then holds for the whole row.
        if (!needle.byCodes()) return verdictOf(needle.tierOfName(snapshot.nameAt(row)));
        if (needle.needsName()) {
            // The row's characters from its first code on, for the query's own characters.
            const std::size_t first = starts[row];
            if (!needle.charactersOf(snapshot.nameAt(row), chars)) return Verdict::NotInRow;
            if (chars.size() + 1 != starts[row + 1] - first)  // never: the codes are of the name
                return verdictOf(needle.tierOfName(snapshot.nameAt(row)));
            return verdictOf(needle.tierInRow(codes, at, chars.data() + (at - first)));
        }
        text::ReadingTier tier = needle.tierFrom(codes, at);
        if (tier == text::ReadingTier::None) return Verdict::NotHere;
        // Read only through other readings here: a later place may read naturally (rare).
        if (tier == text::ReadingTier::OtherReadings &&
            needle.tierInRow(codes, at + 1) == text::ReadingTier::Natural)
            tier = text::ReadingTier::Natural;
        return verdictOf(tier);
    }

    void found(Verdict v) {
        if (v == Verdict::Natural) out.natural.push_back(row);
        if (v == Verdict::Other) out.other.push_back(row);
    }

    // Takes the candidates of the block of `lanes` codes at `i`, two mask bits per code; returns
    // where the next block starts, or kDone.
    std::size_t take(std::size_t i, uint32_t mask, std::size_t lanes) {
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
            if (at >= end) return kDone;
            if (at >= rowEnd) {
                row = rowOf(starts, row, endRow, at);
                rowEnd = starts[row + 1];
            }
            const Verdict v = verify(at);
            if (v == Verdict::NotHere) {
                mask &= mask - 1;
                mask &= mask - 1;
                continue;
            }
            found(v);
            if (++row == endRow) return kDone;
            const std::size_t next = rowEnd;
            rowEnd = starts[row + 1];
            if (next - i >= lanes) return next;
            mask &= ~uint32_t{0} << (2 * (next - i));
        }
        return i + lanes;
    }
};

// The stretches of rows to scan: those between the rows the first rule found, or the runs of
// consecutive rows of a list.
class RowRuns {
public:
    static RowRuns between(uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                           const uint32_t* skipEnd) {
        return RowRuns(false, beginRow, endRow, skip, skipEnd);
    }
    // The runs of a list, far apart in `codes` (whose row r begins at starts[r]).
    static RowRuns of(const uint32_t* rows, const uint32_t* rowsEnd, const uint32_t* starts,
                      const ReadingCode* codes) {
        RowRuns runs(true, 0, 0, rows, rowsEnd);
        runs.starts_ = starts;
        runs.codes_ = codes;
        return runs;
    }

    bool next(uint32_t& from, uint32_t& to) {
        if (listed_) {
            if (list_ == listEnd_) return false;
            prefetchListed(list_, listEnd_, starts_, codes_);
            from = *list_++;
            to = from + 1;
            while (list_ != listEnd_ && *list_ == to) ++to, ++list_;
            return true;
        }
        while (row_ < endRow_) {
            while (list_ != listEnd_ && *list_ < row_) ++list_;
            const uint32_t gapEnd = list_ != listEnd_ ? std::min(*list_, endRow_) : endRow_;
            from = row_;
            to = gapEnd;
            row_ = gapEnd + 1;  // past the row found, or past the end
            if (to > from) return true;
        }
        return false;
    }

private:
    RowRuns(bool listed, uint32_t row, uint32_t endRow, const uint32_t* list,
            const uint32_t* listEnd)
        : listed_(listed), row_(row), endRow_(endRow), list_(list), listEnd_(listEnd) {}

    bool listed_;
    uint32_t row_;
    uint32_t endRow_;
    const uint32_t* list_;  // the rows to leave out, or the rows to scan
    const uint32_t* listEnd_;
    const uint32_t* starts_ = nullptr;
    const ReadingCode* codes_ = nullptr;
};

void scanPortable(ReadingBlockScan& scan, RowRuns gaps) {
    const ReadingNeedle& needle = scan.needle;
    const ReadingCode* codes = scan.codes;
    const bool one = needle.oneCharacter();
    for (uint32_t from, to; gaps.next(from, to);) {
        scan.beginGap(from, to);
        for (std::size_t t = scan.starts[from]; t < scan.end;) {
            const uint8_t f = needle.flags(codes[t]);
            if (!(f & 1) || !(one || (f & 4) || (needle.flags(codes[t + 1]) & 2))) {
                ++t;
                continue;
            }
            while (t >= scan.rowEnd) scan.rowEnd = scan.starts[++scan.row + 1];
            const Verdict v = scan.verify(t);
            if (v == Verdict::NotHere) {
                ++t;
                continue;
            }
            scan.found(v);
            t = scan.rowEnd;
        }
    }
}

#if LANZHOU_X86_READING_SCAN
// The vector scans test each set of codes as a fixed number of ranges (a range of length 0 never
// matches), so that every test is a few compares on registers: codes biased by 0x8000 order as
// unsigned under a signed compare, and code - begin < length is one subtraction and one compare.
template <int N>
struct RangeSet {
    int16_t begin[N] = {};
    int16_t length[N];  // biased

    explicit RangeSet(const ReadingNeedle::Ranges& r) {
        for (int i = 0; i < N; ++i) {
            const bool used = i < r.count;
            begin[i] = static_cast<int16_t>(used ? r.range[i].begin : 0);
            length[i] = static_cast<int16_t>((used ? r.range[i].length : 0) ^ 0x8000);
        }
    }
};

template <int N>
struct Ranges256 {
    __m256i begin[N];
    __m256i length[N];

    __attribute__((target("avx2"))) explicit Ranges256(const RangeSet<N>& r) {
        for (int i = 0; i < N; ++i) {
            begin[i] = _mm256_set1_epi16(r.begin[i]);
            length[i] = _mm256_set1_epi16(r.length[i]);
        }
    }
};

template <int N>
__attribute__((target("avx2"))) inline __m256i inAny(__m256i biased, const Ranges256<N>& r) {
    __m256i in = _mm256_cmpgt_epi16(r.length[0], _mm256_sub_epi16(biased, r.begin[0]));
    if constexpr (N > 1)
        in = _mm256_or_si256(in,
                             _mm256_cmpgt_epi16(r.length[1], _mm256_sub_epi16(biased, r.begin[1])));
    if constexpr (N > 2)
        in = _mm256_or_si256(in,
                             _mm256_cmpgt_epi16(r.length[2], _mm256_sub_epi16(biased, r.begin[2])));
    if constexpr (N > 3)
        in = _mm256_or_si256(in,
                             _mm256_cmpgt_epi16(r.length[3], _mm256_sub_epi16(biased, r.begin[3])));
    return in;
}

// NextRanges == 0: a one-character query, tested on its start alone.
template <int NextRanges, int WholeRanges>
__attribute__((target("avx2"))) void scanAvx2(ReadingBlockScan& scan, RowRuns gaps) {
    const ReadingNeedle& needle = scan.needle;
    const Ranges256<ReadingNeedle::kStartRanges> start(
        RangeSet<ReadingNeedle::kStartRanges>(needle.startRanges()));
    const Ranges256<NextRanges ? NextRanges : 1> next(
        RangeSet < NextRanges ? NextRanges : 1 > (needle.nextRanges()));
    const Ranges256<WholeRanges ? WholeRanges : 1> whole(
        RangeSet < WholeRanges ? WholeRanges : 1 > (needle.wholeRanges()));
    const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const ReadingCode* codes = scan.codes;
    for (uint32_t from, to; gaps.next(from, to);) {
        scan.beginGap(from, to);
        std::size_t i = scan.starts[from];
        while (i < scan.end) {
            const __m256i here = _mm256_xor_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i)), bias);
            __m256i hit = inAny(here, start);
            if constexpr (NextRanges > 0) {
                const __m256i after = _mm256_xor_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i + 1)), bias);
                __m256i then = inAny(after, next);
                if constexpr (WholeRanges > 0) then = _mm256_or_si256(then, inAny(here, whole));
                hit = _mm256_and_si256(hit, then);
            }
            const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
            i = mask ? scan.take(i, mask, 16) : i + 16;
        }
    }
}

template <int N>
struct Ranges128 {
    __m128i begin[N];
    __m128i length[N];

    explicit Ranges128(const RangeSet<N>& r) {
        for (int i = 0; i < N; ++i) {
            begin[i] = _mm_set1_epi16(r.begin[i]);
            length[i] = _mm_set1_epi16(r.length[i]);
        }
    }
};

template <int N>
inline __m128i inAny(__m128i biased, const Ranges128<N>& r) {
    __m128i in = _mm_cmpgt_epi16(r.length[0], _mm_sub_epi16(biased, r.begin[0]));
    for (int k = 1; k < N; ++k)
        in = _mm_or_si128(in, _mm_cmpgt_epi16(r.length[k], _mm_sub_epi16(biased, r.begin[k])));
    return in;
}

template <int NextRanges, int WholeRanges>
void scanSse2(ReadingBlockScan& scan, RowRuns gaps) {
    const ReadingNeedle& needle = scan.needle;
    const Ranges128<ReadingNeedle::kStartRanges> start(
        RangeSet<ReadingNeedle::kStartRanges>(needle.startRanges()));
    const Ranges128<NextRanges ? NextRanges : 1> next(
        RangeSet < NextRanges ? NextRanges : 1 > (needle.nextRanges()));
    const Ranges128<WholeRanges ? WholeRanges : 1> whole(
        RangeSet < WholeRanges ? WholeRanges : 1 > (needle.wholeRanges()));
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const ReadingCode* codes = scan.codes;
    const auto hits = [&](std::size_t i) {
        const __m128i here =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)), bias);
        __m128i hit = inAny(here, start);
        if constexpr (NextRanges > 0) {
            const __m128i after = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i + 1)), bias);
            __m128i then = inAny(after, next);
            if constexpr (WholeRanges > 0) then = _mm_or_si128(then, inAny(here, whole));
            hit = _mm_and_si128(hit, then);
        }
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    };
    for (uint32_t from, to; gaps.next(from, to);) {
        scan.beginGap(from, to);
        std::size_t i = scan.starts[from];
        while (i < scan.end) {
            const uint32_t mask = hits(i) | hits(i + 8) << 16;
            i = mask ? scan.take(i, mask, 16) : i + 16;
        }
    }
}

// The kernel for the needle's shape: as few ranges as it needs, rounded up.
using Scanner = void (*)(ReadingBlockScan&, RowRuns);

template <typename Pick>
Scanner pickShape(const ReadingNeedle& needle, Pick pick) {
    if (needle.oneCharacter()) return pick.template get<0, 0>();
    const bool manyNext = needle.nextRanges().count > 2;
    const bool whole = needle.wholeRanges().count > 0;
    if (!manyNext)
        return whole ? pick.template get<2, ReadingNeedle::kWholeRanges>()
                     : pick.template get<2, 0>();
    return whole ? pick.template get<ReadingNeedle::kNextRanges, ReadingNeedle::kWholeRanges>()
                 : pick.template get<ReadingNeedle::kNextRanges, 0>();
}

struct PickAvx2 {
    template <int N, int W>
    Scanner get() const {
        return &scanAvx2<N, W>;
    }
};
struct PickSse2 {
    template <int N, int W>
    Scanner get() const {
        return &scanSse2<N, W>;
    }
};
#endif

}  // namespace

namespace {

void scanRuns(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle, RowRuns runs,
              const RowSet* skipped, ReadRows out, ScanPath path) {
    if (!needle.canMatch()) return;
    std::vector<uint32_t> rows;  // this thread's own, as in scanRows
    std::vector<uint32_t> others;
    rows.swap(out.natural);
    others.swap(out.other);
    ReadingBlockScan scan{snapshot, needle, snapshot.readingCodes(), snapshot.readingStarts(),
                          ReadRows{rows, others}};
    scan.skipped = skipped;
    switch (std::min(path, bestScanPath())) {
#if LANZHOU_X86_READING_SCAN
        case ScanPath::Avx2:
            pickShape(needle, PickAvx2{})(scan, runs);
            break;
        case ScanPath::Sse2:
            pickShape(needle, PickSse2{})(scan, runs);
            break;
#endif
        default:
            scanPortable(scan, runs);
            break;
    }
    rows.swap(out.natural);
    others.swap(out.other);
}

}  // namespace

void scanReadingRows(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                     uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                     const uint32_t* skipEnd, ReadRows out, ScanPath path) {
    if (beginRow >= endRow) return;
    // Many rows to pass over make many short stretches, each with its own start: then the whole
    // range is scanned and a candidate in such a row is dropped.
    const auto n = static_cast<std::size_t>(skipEnd - skip);
    if (n > (endRow - beginRow) / kManySkipped) {
        const RowSet skipped(beginRow, endRow - beginRow, skip, skipEnd);
        scanRuns(snapshot, needle, RowRuns::between(beginRow, endRow, nullptr, nullptr), &skipped,
                 out, path);
    } else {
        scanRuns(snapshot, needle, RowRuns::between(beginRow, endRow, skip, skipEnd), nullptr, out,
                 path);
    }
}

void scanReadingRowList(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                        const uint32_t* rows, const uint32_t* rowsEnd, ReadRows out,
                        ScanPath path) {
    scanRuns(snapshot, needle,
             RowRuns::of(rows, rowsEnd, snapshot.readingStarts(), snapshot.readingCodes()), nullptr,
             out, path);
}

}  // namespace search
