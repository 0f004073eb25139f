/*
 * Finds the rows whose key or name contains a needle, by scanning the joined text of many rows at
 * once instead of row by row. makeNeedle folds the text and picks two filter bytes; scanField and
 * scanFieldList then run one of three interchangeable scanners, which append matching rows in
 * ascending order, each once per scan. The vector scanners produce masks of candidate positions
 * and leave checking them to BlockScan::take. One-letter needles can skip the text altogether, as
 * scanLetterRows answers them from per-row letter masks.
 */
#include "search/SearchScan.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "search/ScanRows.h"
#include "search/SearchSnapshot.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
// Asks for GCC or Clang as well as the processor, because the vector code relies on their target
// attributes and CPU-detection builtins.
#define LANZHOU_X86_SCAN 1
#include <immintrin.h>
#else
#define LANZHOU_X86_SCAN 0
#endif

namespace search {

namespace {

constexpr std::size_t kNotFound = SIZE_MAX;

// 'A' (0x41) becomes 'a' (0x61). Bytes from 0x80 up pass unchanged, so the parts of a multi-byte
// UTF-8 character are compared exactly.
inline unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c | 0x20 : c; }
inline bool isLowerLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Folds the text only, since makeNeedle has already folded the needle. The caller makes sure that
// the needle's full length can be read from `at`.
inline bool matchesAt(const unsigned char* at, const Needle& needle) {
    const auto* p = reinterpret_cast<const unsigned char*>(needle.folded.data());
    const std::size_t m = needle.folded.size();
    for (std::size_t j = 0; j < m; ++j)
        if (fold(at[j]) != p[j]) return false;
    return true;
}

// ---- Portable: byte by byte ----

// The first position in [pos, end - m] where the needle starts, or kNotFound.
std::size_t findPortable(const unsigned char* s, std::size_t pos, std::size_t end,
                         const Needle& needle) {
    const std::size_t m = needle.folded.size();
    // Compared by addition because end - m would wrap around to a huge value when the text is
    // shorter than the needle.
    if (end < pos + m) return kNotFound;
    const std::size_t last = end - m;
    const auto c1 = static_cast<unsigned char>(needle.folded[needle.first]);
    const auto c2 = static_cast<unsigned char>(needle.folded[needle.second]);
    if (!isLowerLetter(c1)) {
        // A byte without a case: memchr jumps from candidate to candidate.
        for (std::size_t i = pos; i <= last;) {
            // The length covers the filter byte of exactly the starts i to last: with i = 10, last
            // = 14 and first = 1 it searches the five bytes 11 to 15.
            const void* hit = std::memchr(s + i + needle.first, c1, last - i + 1);
            if (!hit) return kNotFound;
            const auto c =
                static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s) - needle.first;
            if (fold(s[c + needle.second]) == c2 && matchesAt(s + c, needle)) return c;
            // Goes on one byte later, not a needle's length later, because a real match may
            // overlap the failed candidate.
            i = c + 1;
        }
        return kNotFound;
    }
    // A letter may stand in the text in either case, which a single memchr cannot look for, so
    // every position is tested.
    for (std::size_t i = pos; i <= last; ++i)
        if (fold(s[i + needle.first]) == c1 && fold(s[i + needle.second]) == c2 &&
            matchesAt(s + i, needle))
            return i;
    return kNotFound;
}

// Searches the whole range as one text and works out the row only on a hit. With starts {0, 5, 9,
// 20} and a hit at 10 while row is 0, rowOf moves to row 2. A match is credited to the row it
// starts in.
void scanPortable(const unsigned char* s, const std::size_t* starts, uint32_t beginRow,
                  uint32_t endRow, const Needle& needle, std::vector<uint32_t>& out) {
    const std::size_t end = starts[endRow];
    uint32_t row = beginRow;
    std::size_t pos = starts[row];
    for (;;) {
        const std::size_t at = findPortable(s, pos, end, needle);
        if (at == kNotFound) return;
        // rowOf may only be called for a position past the end of `row`; a hit inside the current
        // row must skip it.
        if (starts[row + 1] <= at) row = rowOf(starts, row, endRow, at);
        out.push_back(row);
        // Resuming at the next row's start is what keeps a row with several matches from being
        // listed twice.
        if (++row == endRow) return;
        pos = starts[row];
    }
}

// ---- Vector: 64 candidate positions per step ----
//
// The bytes at the needle's two filter positions are compared for 64 start positions at once
// (letters ORed with 0x20, which folds exactly A-Z onto a-z), and only the survivors are compared
// in full. Once a row matches, its remaining candidates are dropped and the scan goes on at the
// next row, so a query that hits most rows costs little more than one that hits none. Loads
// reach up to 63 + needle.second bytes past a start position; the snapshot's padding covers
// that at its end.

struct BlockScan {
    const unsigned char* s;
    const std::size_t* starts;
    uint32_t endRow;
    std::size_t last;  // the last position a match can start at
    const Needle& needle;
    std::vector<uint32_t>& out;
    // The row the scan has reached: it is not yet listed, and the rows before it are settled.
    uint32_t row;
    // Kept equal to starts[row + 1], so both have to change together.
    std::size_t rowEnd;

    // Takes the candidates of the block at `i`; returns where the next block starts, or
    // kNotFound when the scan is over.
    std::size_t take(std::size_t i, uint64_t mask) {
        // Bit k of the mask stands for a match starting at i + k. Taking the lowest bit first
        // keeps the rows ascending.
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            // The bits ascend, so the candidates after this one lie beyond `last` too.
            if (at > last) return kNotFound;
            if (at >= rowEnd) {
                row = rowOf(starts, row, endRow, at);
                rowEnd = starts[row + 1];
            }
            if (!matchesAt(s + at, needle)) {
                // Clears the lowest set bit, the candidate just refused.
                mask &= mask - 1;
                continue;
            }
            out.push_back(row);
            if (++row == endRow) return kNotFound;
            const std::size_t next = rowEnd;
            rowEnd = starts[row + 1];
            // Jumps straight to the next row, however far off, so the rest of a long matched row
            // is never loaded. It also keeps the shift below under 64, as shifting a 64-bit value
            // by 64 is undefined.
            if (next - i >= 64) return next;
            // Drops the candidates left in the listed row: if the next row starts 10 bytes into
            // the block, bits 0 to 9 are cleared.
            mask &= ~uint64_t{0} << (next - i);
        }
        return i + 64;
    }
};

#if LANZHOU_X86_SCAN
// Unaligned, because a scan starts wherever a row does. The target attribute allows AVX2 in this
// function alone, so it may run only once the processor is known to have it.
__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// kOneFilter is for needles whose two filter positions coincide, where the second comparison would
// only repeat the first.
template <bool kOneFilter>
__attribute__((target("avx2"))) void scanAvx2(const unsigned char* s, const std::size_t* starts,
                                              uint32_t beginRow, uint32_t endRow,
                                              const Needle& needle, std::vector<uint32_t>& out) {
    const std::size_t m = needle.folded.size();
    std::size_t i = starts[beginRow];
    // Also keeps the subtraction that gives BlockScan its `last` from wrapping.
    if (starts[endRow] < i + m) return;
    BlockScan scan{s,      starts, endRow,   starts[endRow] - m,
                   needle, out,    beginRow, starts[beginRow + 1]};
    const auto c1 = static_cast<unsigned char>(needle.folded[needle.first]);
    const auto c2 = static_cast<unsigned char>(needle.folded[needle.second]);
    const __m256i want1 = _mm256_set1_epi8(static_cast<char>(c1));
    const __m256i want2 = _mm256_set1_epi8(static_cast<char>(c2));
    // Only a letter gets the 0x20. For other bytes it would let wrong ones through: 0x10 | 0x20 is
    // 0x30, the digit '0'.
    const __m256i fold1 = _mm256_set1_epi8(isLowerLetter(c1) ? 0x20 : 0);
    const __m256i fold2 = _mm256_set1_epi8(isLowerLetter(c2) ? 0x20 : 0);
    const unsigned char* p1 = s + needle.first;
    const unsigned char* p2 = s + needle.second;
    while (i <= scan.last) {
        __m256i lo = _mm256_cmpeq_epi8(_mm256_or_si256(load32(p1 + i), fold1), want1);
        __m256i hi = _mm256_cmpeq_epi8(_mm256_or_si256(load32(p1 + i + 32), fold1), want1);
        if constexpr (!kOneFilter) {
            lo = _mm256_and_si256(lo,
                                  _mm256_cmpeq_epi8(_mm256_or_si256(load32(p2 + i), fold2), want2));
            hi = _mm256_and_si256(
                hi, _mm256_cmpeq_epi8(_mm256_or_si256(load32(p2 + i + 32), fold2), want2));
        }
        // The cast to uint32_t matters: movemask returns an int, and widening a negative one would
        // set all of the upper 32 bits.
        const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
                              (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32);
        i = mask ? scan.take(i, mask) : i + 64;
    }
}

// Every x86-64 processor has SSE2: the same scan, 16 bytes per load.
inline uint64_t sse2Mask(const unsigned char* p, __m128i fold, __m128i want) {
    auto eq = [&](int offset) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
        return uint64_t{
            static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, fold), want)))};
    };
    // Each load yields 16 bits, shifted by its byte offset so that bit k again belongs to start
    // position k.
    return eq(0) | (eq(16) << 16) | (eq(32) << 32) | (eq(48) << 48);
}

// Follows the same steps as scanAvx2 and shares its BlockScan, so both must list the same rows; a
// change to the filtering in one belongs in the other.
template <bool kOneFilter>
void scanSse2(const unsigned char* s, const std::size_t* starts, uint32_t beginRow, uint32_t endRow,
              const Needle& needle, std::vector<uint32_t>& out) {
    const std::size_t m = needle.folded.size();
    std::size_t i = starts[beginRow];
    if (starts[endRow] < i + m) return;
    BlockScan scan{s,      starts, endRow,   starts[endRow] - m,
                   needle, out,    beginRow, starts[beginRow + 1]};
    const auto c1 = static_cast<unsigned char>(needle.folded[needle.first]);
    const auto c2 = static_cast<unsigned char>(needle.folded[needle.second]);
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(c1));
    const __m128i want2 = _mm_set1_epi8(static_cast<char>(c2));
    const __m128i fold1 = _mm_set1_epi8(isLowerLetter(c1) ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi8(isLowerLetter(c2) ? 0x20 : 0);
    while (i <= scan.last) {
        uint64_t mask = sse2Mask(s + needle.first + i, fold1, want1);
        // The second filter costs four more loads, so it is only computed for blocks where the
        // first left a candidate.
        if constexpr (!kOneFilter)
            if (mask) mask &= sse2Mask(s + needle.second + i, fold2, want2);
        i = mask ? scan.take(i, mask) : i + 64;
    }
}

// The init call matters when this runs during static initialisation, before the runtime has filled
// in its processor data; later it does no harm.
bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

ScanPath detectBestPath() {
#if LANZHOU_X86_SCAN
    return cpuHasAvx2() ? ScanPath::Avx2 : ScanPath::Sse2;
#else
    return ScanPath::Portable;
#endif
}

using Scanner = void (*)(const unsigned char*, const std::size_t*, uint32_t, uint32_t,
                         const Needle&, std::vector<uint32_t>&);

// std::min lowers a request to what the processor can run, which relies on ScanPath listing its
// values from the slowest to the fastest. The positions in `one` are equal only for a needle of a
// single byte, since makeNeedle otherwise keeps first below second.
Scanner chooseScanner(const Needle& needle, ScanPath path) {
    const bool one = needle.first == needle.second;
    switch (std::min(path, bestScanPath())) {
#if LANZHOU_X86_SCAN
        case ScanPath::Avx2:
            return one ? &scanAvx2<true> : &scanAvx2<false>;
        case ScanPath::Sse2:
            return one ? &scanSse2<true> : &scanSse2<false>;
#endif
        default:
            return &scanPortable;
    }
}

}  // namespace

Needle makeNeedle(const QByteArray& utf8) {
    Needle needle;
    needle.folded.resize(static_cast<std::size_t>(utf8.size()));
    for (qsizetype i = 0; i < utf8.size(); ++i)
        needle.folded[static_cast<std::size_t>(i)] =
            static_cast<char>(fold(static_cast<unsigned char>(utf8[i])));
    const std::size_t m = needle.folded.size();
    // The last byte, as far from `first` as possible. "milk" filters on bytes 0 and 3; a single
    // three-byte character such as E5 A5 B6 on bytes 1 and 2. For a needle that is not empty,
    // first <= second < m holds, and the scanners index by both without checking.
    needle.second = m ? m - 1 : 0;
    // A UTF-8 lead byte is common (most hanzi start with one of a few); the continuation byte
    // after it tells far more rows apart.
    needle.first = (m > 2 && static_cast<unsigned char>(needle.folded[0]) >= 0xC0) ? 1 : 0;
    return needle;
}

namespace {

const unsigned char* textOf(const CatalogueSnapshot& snapshot, Field field) {
    return field == Field::Key ? snapshot.keyText() : snapshot.nameText();
}

const std::size_t* startsOf(const CatalogueSnapshot& snapshot, Field field) {
    return field == Field::Key ? snapshot.keyStarts() : snapshot.nameStarts();
}

}  // namespace

void scanField(const CatalogueSnapshot& snapshot, Field field, const Needle& needle,
               uint32_t beginRow, uint32_t endRow, std::vector<uint32_t>& out, ScanPath path) {
    // An empty needle leaves `out` as it was; it does not match every row.
    if (beginRow >= endRow || needle.folded.empty()) return;
    // The rows gather in a vector of this thread's own: two scanning threads appending to
    // vectors whose ends share a cache line run slower together than one alone.
    std::vector<uint32_t> rows;
    // Swapping brings along the rows already in `out`, so the scan appends after them without a
    // copy. Until the swap back `out` is empty, and it stays so if an allocation throws in
    // between.
    rows.swap(out);
    chooseScanner(needle, path)(textOf(snapshot, field), startsOf(snapshot, field), beginRow,
                                endRow, needle, rows);
    rows.swap(out);
}

void scanFieldList(const CatalogueSnapshot& snapshot, Field field, const Needle& needle,
                   const uint32_t* rows, const uint32_t* rowsEnd, std::vector<uint32_t>& out,
                   ScanPath path) {
    if (rows == rowsEnd || needle.folded.empty()) return;
    std::vector<uint32_t> found;  // this thread's own, as in scanField
    found.swap(out);
    // Chosen once for the whole list, as the needle and path do not change between its runs.
    const Scanner scan = chooseScanner(needle, path);
    const unsigned char* text = textOf(snapshot, field);
    const std::size_t* starts = startsOf(snapshot, field);
    // Joins neighbouring rows into one scan: the list 3, 4, 5, 9 becomes the ranges [3, 6) and [9,
    // 10). The list must be strictly ascending, since a repeated row would start a new range and
    // could be listed twice.
    while (rows != rowsEnd) {
        prefetchListed(rows, rowsEnd, starts, text);
        const uint32_t from = *rows++;
        uint32_t to = from + 1;
        while (rows != rowsEnd && *rows == to) ++to, ++rows;
        scan(text, starts, from, to, needle, found);
    }
    found.swap(out);
}

// Both inputs must be sorted, and `out` must be neither of them, as it is resized and written
// while they are read. What `out` already held stays in front and is not merged.
void appendUnion(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                 std::vector<uint32_t>& out) {
    if (b.empty()) {
        out.insert(out.end(), a.begin(), a.end());
        return;
    }
    const std::size_t kept = out.size();
    // Makes room for the case of no shared rows, then trims: {1, 3} and {3, 4} reserve four
    // places, fill three with 1, 3, 4 and erase one.
    out.resize(kept + a.size() + b.size());
    const auto end = std::set_union(a.begin(), a.end(), b.begin(), b.end(),
                                    out.begin() + static_cast<std::ptrdiff_t>(kept));
    out.erase(end, out.end());
}

// Key and name are scanned apart, so a row matching in both turns up twice until appendUnion makes
// it one.
void scanRows(const CatalogueSnapshot& snapshot, const Needle& needle, uint32_t beginRow,
              uint32_t endRow, std::vector<uint32_t>& out, ScanPath path) {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> names;
    scanField(snapshot, Field::Key, needle, beginRow, endRow, keys, path);
    scanField(snapshot, Field::Name, needle, beginRow, endRow, names, path);
    appendUnion(keys, names, out);
}

// A necessary test, not a sufficient one: "ba" has both letters of "ab" without containing it.
// Bytes that are neither letters nor digits add no bit, so a needle made only of them gives 0,
// which rules out no row.
uint64_t likeLetters(const Needle& needle) {
    uint64_t mask = 0;
    for (const char ch : needle.folded) {
        const auto c = static_cast<unsigned char>(ch);
        if (isLowerLetter(c))
            mask |= uint64_t{1} << (CatalogueSnapshot::kLikeLetterBit + (c - 'a'));
        if (c >= '0' && c <= '9')
            mask |= uint64_t{1} << (CatalogueSnapshot::kLikeDigitBit + (c - '0'));
    }
    return mask;
}

bool fewRowsWithLetters(const uint64_t* letters, uint32_t beginRow, uint32_t endRow, uint64_t need,
                        std::size_t few, std::vector<uint32_t>& out) {
    out.clear();
    for (uint32_t row = beginRow; row < endRow; ++row) {
        if ((letters[row] & need) != need) continue;
        // Gives up before adding the row that would make the count reach `few`: with few = 3 two
        // rows are kept and a third returns false. `out` then holds only part of the rows and must
        // not be used.
        if (out.size() + 1 >= few) return false;
        out.push_back(row);
    }
    return true;
}

// Expects a folded needle, so 'A' arrives as 'a'. For "7" the result is kLikeDigitBit + 7, the one
// bit likeLetters would set.
int likeLetterBit(const Needle& needle) {
    if (needle.folded.size() != 1) return -1;
    const auto c = static_cast<unsigned char>(needle.folded[0]);
    if (isLowerLetter(c)) return CatalogueSnapshot::kLikeLetterBit + (c - 'a');
    if (c >= '0' && c <= '9') return CatalogueSnapshot::kLikeDigitBit + (c - '0');
    return -1;
}

void scanLetterRows(const CatalogueSnapshot& snapshot, int likeBit, int readingBit,
                    uint32_t beginRow, uint32_t endRow, std::vector<uint32_t>& contained,
                    std::vector<uint32_t>& read, std::vector<uint32_t>& readOther) {
    if (beginRow >= endRow) return;
    const uint64_t* keyLetters = snapshot.keyLetters();
    const uint64_t* nameLetters = snapshot.nameLetters();
    // Written unconditionally and kept by moving the end: most rows of a one-letter search
    // match, and a branch per row would be mispredicted a third of the time.
    const std::size_t n = endRow - beginRow;
    const std::size_t keptContained = contained.size();
    const std::size_t keptRead = read.size();
    const std::size_t keptOther = readOther.size();
    // Sized for every row matching. The pointers are taken after the resize, which may move the
    // storage, and move at most one place per row, so each write stays inside.
    contained.resize(keptContained + n);
    uint32_t* c = contained.data() + keptContained;
    if (readingBit < 0) {
        for (uint32_t row = beginRow; row < endRow; ++row) {
            *c = row;
            // Adds 1 for a match and 0 otherwise, so the next row overwrites one that failed: of
            // rows 4, 5, 6 with only 5 lacking the letter, 4 and 6 remain.
            c += ((keyLetters[row] | nameLetters[row]) >> likeBit) & 1;
        }
    } else {
        read.resize(keptRead + n);
        readOther.resize(keptOther + n);
        uint32_t* r = read.data() + keptRead;
        uint32_t* o = readOther.data() + keptOther;
        for (uint32_t row = beginRow; row < endRow; ++row) {
            const uint64_t key = keyLetters[row];
            const uint64_t name = nameLetters[row];
            const uint64_t like = ((key | name) >> likeBit) & 1;
            // The key's reading bits are the name's natural letters.
            const uint64_t natural = (key >> readingBit) & 1;
            *c = row;
            c += like;
            *r = row;
            // ~like has every bit set except perhaps the lowest, so the result is still 0 or 1. A
            // row that contains the letter itself is left to `contained`.
            r += natural & ~like;
            *o = row;
            // Takes the row only if neither earlier group did, so the three lists never share one.
            o += ((name >> readingBit) & 1) & ~natural & ~like;
        }
        // The length is measured from the start of the vector, so it includes the rows held before
        // the call. Shrinking does not move the storage.
        read.resize(static_cast<std::size_t>(r - read.data()));
        readOther.resize(static_cast<std::size_t>(o - readOther.data()));
    }
    contained.resize(static_cast<std::size_t>(c - contained.data()));
}

// Detection runs once, on the first call. The language makes initialising a local static
// thread-safe, so two scanning threads may both arrive here first.
ScanPath bestScanPath() {
    static const ScanPath best = detectBestPath();
    return best;
}

}  // namespace search
