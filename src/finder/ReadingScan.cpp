#include "finder/ReadingScan.h"

#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "finder/SearchScan.h"
#include "finder/SearchSnapshot.h"
#include "text/PinyinReadings.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define LANZHOU_X86_READING_SCAN 1
#include <immintrin.h>
#else
#define LANZHOU_X86_READING_SCAN 0
#endif

namespace finder {

namespace {

constexpr char32_t kHanziFirst = 0x4E00;
constexpr char32_t kHanziLast = 0x9FFF;
constexpr int kLetters = 26;
constexpr int kOtherCodes = 256;
// The code-level matcher keeps the reachable query positions in one 64-bit word.
constexpr std::size_t kMaxCodeQuery = 63;

// The reading codes, laid out once from the readings table.
struct CodeBook {
    ReadingCode letterBegin[kLetters];  // the letter itself; its one-reading hanzi follow
    ReadingCode letterEnd[kLetters];
    ReadingCode ascii[128] = {};  // 0 for the blank, which is left out
    ReadingCode otherBegin = 0;
    std::size_t count = 0;
    std::vector<ReadingCode> hanzi;  // per code point from kHanziFirst
    // The syllables of each code: syllables[syllableStart[c] .. syllableStart[c + 1]).
    std::vector<uint32_t> syllableStart;
    std::vector<uint16_t> syllables;

    ReadingCode otherCode(char32_t ch) const {
        return static_cast<ReadingCode>(otherBegin + ((ch * 2654435761u) >> 24) % kOtherCodes);
    }

    ReadingCode codeOf(char32_t ch) const {
        if (ch < 128) {
            return ch >= 'A' && ch <= 'Z'   ? letterBegin[ch - 'A']
                   : ch >= 'a' && ch <= 'z' ? letterBegin[ch - 'a']
                                            : ascii[ch];
        }
        if (ch >= kHanziFirst && ch <= kHanziLast) {
            const ReadingCode code = hanzi[ch - kHanziFirst];
            if (code != kRowEndCode) return code;
        }
        return otherCode(ch);
    }
};

CodeBook buildCodeBook() {
    CodeBook book;
    const std::span<const std::string_view> syllables = texts::PinyinSyllables();
    const auto letterOf = [](std::string_view s) { return s[0] - 'a'; };

    // Each distinct set of readings gets one code; one reading sets are indexed by syllable.
    std::map<std::vector<uint16_t>, ReadingCode> setCode;
    std::vector<std::vector<uint16_t>> sameLetter[kLetters];
    std::vector<std::vector<uint16_t>> mixed;
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        std::span<const uint16_t> r = texts::PinyinReadingsOf(ch);
        if (r.size() < 2) continue;
        std::vector<uint16_t> set(r.begin(), r.end());
        std::sort(set.begin(), set.end());
        if (!setCode.emplace(set, 0).second) continue;
        const int letter = letterOf(syllables[set.front()]);
        const bool oneLetter = std::all_of(
            set.begin(), set.end(), [&](uint16_t s) { return letterOf(syllables[s]) == letter; });
        (oneLetter ? sameLetter[letter] : mixed).push_back(std::move(set));
    }

    std::vector<std::vector<uint16_t>> codeSyllables(1);  // code 0 ends a row
    auto add = [&](std::vector<uint16_t> set) {
        codeSyllables.push_back(std::move(set));
        return static_cast<ReadingCode>(codeSyllables.size() - 1);
    };
    std::vector<ReadingCode> singleCode(syllables.size());
    for (int letter = 0; letter < kLetters; ++letter) {
        book.letterBegin[letter] = add({});
        for (std::size_t s = 0; s < syllables.size(); ++s)
            if (letterOf(syllables[s]) == letter) singleCode[s] = add({static_cast<uint16_t>(s)});
        for (auto& set : sameLetter[letter]) setCode[set] = add(set);
        book.letterEnd[letter] = static_cast<ReadingCode>(codeSyllables.size());
    }
    for (auto& set : mixed) setCode[set] = add(set);
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !texts::IsSkippedWhenRead(char32_t(c))) book.ascii[c] = add({});
    }
    book.otherBegin = static_cast<ReadingCode>(codeSyllables.size());
    for (int i = 0; i < kOtherCodes; ++i) add({});
    book.count = codeSyllables.size();

    book.hanzi.assign(kHanziLast - kHanziFirst + 1, kRowEndCode);
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        std::span<const uint16_t> r = texts::PinyinReadingsOf(ch);
        if (r.empty()) continue;
        std::vector<uint16_t> set(r.begin(), r.end());
        std::sort(set.begin(), set.end());
        book.hanzi[ch - kHanziFirst] = set.size() == 1 ? singleCode[set[0]] : setCode[set];
    }
    book.syllableStart.push_back(0);
    for (const auto& set : codeSyllables) {
        book.syllables.insert(book.syllables.end(), set.begin(), set.end());
        book.syllableStart.push_back(static_cast<uint32_t>(book.syllables.size()));
    }
    return book;
}

const CodeBook& codeBook() {
    static const CodeBook book = buildCodeBook();
    return book;
}

// Valid UTF-8 as QString::fromUtf8 reads it; false for anything it would repair or drop (an
// invalid sequence, a leading byte order mark), which the caller then decodes through Qt.
template <typename F>
bool forEachUtf8CodePoint(const unsigned char* s, std::size_t n, F&& f) {
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
    const auto cont = [&](std::size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            f(char32_t(b));
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(i + 1)) return false;
            f(char32_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F)));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(i + 1) || !cont(i + 2)) return false;
            const unsigned char b1 = s[i + 1];
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F)) return false;
            f(char32_t((b & 0x0F) << 12 | (b1 & 0x3F) << 6 | (s[i + 2] & 0x3F)));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
            const unsigned char b1 = s[i + 1];
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F)) return false;
            f(char32_t((b & 0x07) << 18 | (b1 & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 |
                       (s[i + 3] & 0x3F)));
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The row holding code position `at`, for `at` past the end of row `row`: gallop, then bisect.
inline uint32_t rowOf(const uint32_t* starts, uint32_t row, uint32_t endRow, std::size_t at) {
    std::size_t lo = std::size_t{row} + 1;  // starts[lo] <= at
    std::size_t step = 1;
    while (lo + step < endRow && starts[lo + step] <= at) {
        lo += step;
        step <<= 1;
    }
    const std::size_t hi = std::min<std::size_t>(lo + step, endRow);
    return static_cast<uint32_t>(std::upper_bound(starts + lo, starts + hi, at) - starts - 1);
}

// The codes whose flag has `bit`, as at most kMaxRanges ranges: the closest ones are joined when
// there are more, which only lets more positions through to the exact test.
ReadingNeedle::Ranges rangesOf(const std::vector<uint8_t>& flags, uint8_t bit) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // [begin, end)
    for (std::size_t c = 0; c < flags.size(); ++c) {
        if (!(flags[c] & bit)) continue;
        if (!runs.empty() && runs.back().second == c)
            runs.back().second = c + 1;
        else
            runs.emplace_back(c, c + 1);
    }
    while (runs.size() > std::size_t{ReadingNeedle::kMaxRanges}) {
        std::size_t best = 0;
        for (std::size_t i = 1; i + 1 < runs.size(); ++i)
            if (runs[i + 1].first - runs[i].second < runs[best + 1].first - runs[best].second)
                best = i;
        runs[best].second = runs[best + 1].second;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    ReadingNeedle::Ranges ranges;
    for (const auto& [begin, end] : runs)
        ranges.range[ranges.count++] = {static_cast<ReadingCode>(begin),
                                        static_cast<ReadingCode>(end - begin)};
    return ranges;
}

}  // namespace

void appendReadingCodes(const unsigned char* utf8, std::size_t length,
                        std::vector<ReadingCode>& out) {
    const CodeBook& book = codeBook();
    const std::size_t before = out.size();
    auto put = [&](char32_t ch) {
        if (!texts::IsSkippedWhenRead(ch)) out.push_back(book.codeOf(ch));
    };
    if (forEachUtf8CodePoint(utf8, length, put)) return;
    out.resize(before);
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(utf8), static_cast<qsizetype>(length));
    texts::ForEachCodePoint(name, put);
}

ReadingNeedle::ReadingNeedle(const QString& query) : query_(query) {
    const CodeBook& book = codeBook();
    std::vector<char32_t> q;
    texts::ForEachCodePoint(query, [&](char32_t c) { q.push_back(texts::FoldAscii(c)); });
    m_ = q.size();
    possible_ = m_ > 0;
    for (const char32_t c : q) {
        if (texts::IsSkippedWhenRead(c) || !texts::PinyinReadingsOf(c).empty()) possible_ = false;
        if (c >= 128) needsName_ = true;
    }
    if (!possible_) return;
    byCodes_ = m_ <= kMaxCodeQuery;

    // Pieces are at most six letters, so a longer query needs only its head for the filter.
    const std::size_t stride = std::min(m_, kMaxCodeQuery);
    const std::span<const std::string_view> syllables = texts::PinyinSyllables();
    std::vector<uint8_t> syllableLcp(syllables.size() * stride, 0);
    for (std::size_t s = 0; s < syllables.size(); ++s) {
        const std::string_view syl = syllables[s];
        for (std::size_t p = 0; p < stride; ++p) {
            std::size_t k = 0;
            while (k < syl.size() && p + k < m_ && q[p + k] == char32_t(syl[k])) ++k;
            syllableLcp[s * stride + p] = static_cast<uint8_t>(k);
        }
    }
    lcp_.assign(book.count * stride, 0);
    for (std::size_t code = 0; code < book.count; ++code) {
        for (uint32_t i = book.syllableStart[code]; i < book.syllableStart[code + 1]; ++i) {
            const uint8_t* from = syllableLcp.data() + std::size_t{book.syllables[i]} * stride;
            uint8_t* to = lcp_.data() + code * stride;
            for (std::size_t p = 0; p < stride; ++p) to[p] = std::max(to[p], from[p]);
        }
    }
    for (std::size_t p = 0; p < stride; ++p) lcp_[std::size_t{book.codeOf(q[p])} * stride + p] = 1;

    // The filter: where a reading can begin, what the next character must offer, and which
    // characters take the whole query alone.
    std::size_t longestFirst = 0;
    for (std::size_t code = 0; code < book.count; ++code)
        longestFirst = std::max<std::size_t>(longestFirst, lcp_[code * stride]);
    const std::size_t lastNext = std::min(longestFirst, m_ - 1);
    flags_.assign(book.count, 0);
    for (std::size_t code = 1; code < book.count; ++code) {
        const uint8_t* l = lcp_.data() + code * stride;
        uint8_t f = 0;
        if (l[0] >= 1) f |= 1;
        for (std::size_t k = 1; k <= lastNext; ++k)
            if (l[k] >= 1) f |= 2;
        if (m_ >= 2 && l[0] >= m_) f |= 4;
        flags_[code] = f;
    }
    start_ = rangesOf(flags_, 1);
    next_ = rangesOf(flags_, 2);
    whole_ = rangesOf(flags_, 4);
    if (!byCodes_) lcp_.clear();
    if (start_.count == 0) possible_ = false;
}

bool ReadingNeedle::readsFrom(const ReadingCode* codes, std::size_t at) const {
    const uint8_t* table = lcp_.data();
    const std::size_t m = m_;
    uint64_t state = 1;  // bit p: the first p characters of the query are read
    for (std::size_t i = at;; ++i) {
        const uint8_t* l = table + std::size_t{codes[i]} * m;
        uint64_t next = 0;
        for (uint64_t s = state; s; s &= s - 1) {
            const auto p = static_cast<unsigned>(__builtin_ctzll(s));
            next |= ((uint64_t{1} << l[p]) - 1) << (p + 1);
        }
        if (next >> m) return true;
        if (!next) return false;
        state = next;
    }
}

bool ReadingNeedle::readsName(const QString& name) const { return texts::ReadsAs(name, query_); }

bool ReadingNeedle::matchesName(const unsigned char* utf8, std::size_t length) const {
    if (!possible_) return false;
    if (!byCodes_)
        return readsName(
            QString::fromUtf8(reinterpret_cast<const char*>(utf8), static_cast<qsizetype>(length)));
    std::vector<ReadingCode> codes;
    codes.reserve(length + 1);
    appendReadingCodes(utf8, length, codes);
    codes.push_back(kRowEndCode);
    for (std::size_t t = 0; t + 1 < codes.size(); ++t) {
        if (!(flags_[codes[t]] & 1) || !readsFrom(codes.data(), t)) continue;
        return !needsName_ || readsName(QString::fromUtf8(reinterpret_cast<const char*>(utf8),
                                                          static_cast<qsizetype>(length)));
    }
    return false;
}

namespace {

// What one candidate position comes to.
enum class Verdict { Match, NotHere, NotInRow };

// The candidates of one gap between the rows the first rule found, taken in order.
struct ReadingBlockScan {
    const CatalogueSnapshot& snapshot;
    const ReadingNeedle& needle;
    const ReadingCode* codes;
    const uint32_t* starts;
    std::vector<uint32_t>& out;
    uint32_t row = 0;
    uint32_t endRow = 0;
    std::size_t rowEnd = 0;
    std::size_t end = 0;  // code positions of the gap end here

    static constexpr std::size_t kDone = SIZE_MAX;

    void beginGap(uint32_t fromRow, uint32_t toRow) {
        row = fromRow;
        endRow = toRow;
        rowEnd = starts[fromRow + 1];
        end = starts[toRow];
    }

    Verdict verify(std::size_t at) const {
        // A query too long for the code matcher, or one whose characters share hash codes,
        // is settled on the row's name: the answer then holds for the whole row.
        if (needle.byCodes() && !needle.readsFrom(codes, at)) return Verdict::NotHere;
        if (needle.byCodes() && !needle.needsName()) return Verdict::Match;
        return needle.readsName(snapshot.name(row)) ? Verdict::Match : Verdict::NotInRow;
    }

    // Takes the candidates of the block of `lanes` codes at `i`, two mask bits per code; returns
    // where the next block starts, or kDone.
    std::size_t take(std::size_t i, uint32_t mask, std::size_t lanes) {
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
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
            if (v == Verdict::Match) out.push_back(row);
            if (++row == endRow) return kDone;
            const std::size_t next = rowEnd;
            rowEnd = starts[row + 1];
            if (next - i >= lanes) return next;
            mask &= ~uint32_t{0} << (2 * (next - i));
        }
        return i + lanes;
    }
};

// The stretches of rows between those the first rule found.
class Gaps {
public:
    Gaps(uint32_t beginRow, uint32_t endRow, const uint32_t* skip, const uint32_t* skipEnd)
        : row_(beginRow), endRow_(endRow), skip_(skip), skipEnd_(skipEnd) {}

    bool next(uint32_t& from, uint32_t& to) {
        while (row_ < endRow_) {
            while (skip_ != skipEnd_ && *skip_ < row_) ++skip_;
            const uint32_t gapEnd = skip_ != skipEnd_ ? std::min(*skip_, endRow_) : endRow_;
            from = row_;
            to = gapEnd;
            row_ = gapEnd + 1;  // past the row found, or past the end
            if (to > from) return true;
        }
        return false;
    }

private:
    uint32_t row_;
    uint32_t endRow_;
    const uint32_t* skip_;
    const uint32_t* skipEnd_;
};

void scanPortable(ReadingBlockScan& scan, uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                  const uint32_t* skipEnd) {
    const ReadingNeedle& needle = scan.needle;
    const ReadingCode* codes = scan.codes;
    const bool one = needle.oneCharacter();
    Gaps gaps(beginRow, endRow, skip, skipEnd);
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
            if (v == Verdict::Match) scan.out.push_back(scan.row);
            t = scan.rowEnd;
        }
    }
}

#if LANZHOU_X86_READING_SCAN
// Ranges are tested with signed compares on codes biased by 0x8000, which order them as
// unsigned: code - begin < length.
struct BiasedRanges {
    int count = 0;
    int16_t begin[ReadingNeedle::kMaxRanges];
    int16_t length[ReadingNeedle::kMaxRanges];
};

BiasedRanges biased(const ReadingNeedle::Ranges& r) {
    BiasedRanges b;
    b.count = r.count;
    for (int i = 0; i < r.count; ++i) {
        b.begin[i] = static_cast<int16_t>(r.range[i].begin);
        b.length[i] = static_cast<int16_t>(r.range[i].length ^ 0x8000);
    }
    return b;
}

__attribute__((target("avx2"))) inline __m256i inRanges(__m256i biasedCodes,
                                                        const BiasedRanges& r) {
    __m256i in = _mm256_setzero_si256();
    for (int i = 0; i < r.count; ++i) {
        const __m256i d = _mm256_sub_epi16(biasedCodes, _mm256_set1_epi16(r.begin[i]));
        in = _mm256_or_si256(in, _mm256_cmpgt_epi16(_mm256_set1_epi16(r.length[i]), d));
    }
    return in;
}

__attribute__((target("avx2"))) void scanAvx2(ReadingBlockScan& scan, uint32_t beginRow,
                                              uint32_t endRow, const uint32_t* skip,
                                              const uint32_t* skipEnd) {
    const ReadingNeedle& needle = scan.needle;
    const BiasedRanges start = biased(needle.startRanges());
    const BiasedRanges next = biased(needle.nextRanges());
    const BiasedRanges whole = biased(needle.wholeRanges());
    const bool one = needle.oneCharacter();
    const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
    const ReadingCode* codes = scan.codes;
    Gaps gaps(beginRow, endRow, skip, skipEnd);
    for (uint32_t from, to; gaps.next(from, to);) {
        scan.beginGap(from, to);
        std::size_t i = scan.starts[from];
        while (i < scan.end) {
            const __m256i here = _mm256_xor_si256(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i)), bias);
            __m256i hit = inRanges(here, start);
            if (!one) {
                const __m256i after = _mm256_xor_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i + 1)), bias);
                hit = _mm256_and_si256(
                    hit, _mm256_or_si256(inRanges(after, next), inRanges(here, whole)));
            }
            const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
            i = mask ? scan.take(i, mask, 16) : i + 16;
        }
    }
}

inline __m128i inRanges(__m128i biasedCodes, const BiasedRanges& r) {
    __m128i in = _mm_setzero_si128();
    for (int i = 0; i < r.count; ++i) {
        const __m128i d = _mm_sub_epi16(biasedCodes, _mm_set1_epi16(r.begin[i]));
        in = _mm_or_si128(in, _mm_cmpgt_epi16(_mm_set1_epi16(r.length[i]), d));
    }
    return in;
}

void scanSse2(ReadingBlockScan& scan, uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
              const uint32_t* skipEnd) {
    const ReadingNeedle& needle = scan.needle;
    const BiasedRanges start = biased(needle.startRanges());
    const BiasedRanges next = biased(needle.nextRanges());
    const BiasedRanges whole = biased(needle.wholeRanges());
    const bool one = needle.oneCharacter();
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const ReadingCode* codes = scan.codes;
    auto hits = [&](std::size_t i) {
        const __m128i here =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)), bias);
        __m128i hit = inRanges(here, start);
        if (!one) {
            const __m128i after = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i + 1)), bias);
            hit = _mm_and_si128(hit, _mm_or_si128(inRanges(after, next), inRanges(here, whole)));
        }
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    };
    Gaps gaps(beginRow, endRow, skip, skipEnd);
    for (uint32_t from, to; gaps.next(from, to);) {
        scan.beginGap(from, to);
        std::size_t i = scan.starts[from];
        while (i < scan.end) {
            const uint32_t mask = hits(i) | hits(i + 8) << 16;
            i = mask ? scan.take(i, mask, 16) : i + 16;
        }
    }
}
#endif

}  // namespace

void scanReadingRows(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                     uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                     const uint32_t* skipEnd, std::vector<uint32_t>& out) {
    if (beginRow >= endRow || !needle.canMatch()) return;
    std::vector<uint32_t> rows;  // this thread's own, as in scanRows
    rows.swap(out);
    ReadingBlockScan scan{snapshot, needle, snapshot.readingCodes(), snapshot.readingStarts(),
                          rows};
    switch (scanPath()) {
#if LANZHOU_X86_READING_SCAN
        case ScanPath::Avx2:
            scanAvx2(scan, beginRow, endRow, skip, skipEnd);
            break;
        case ScanPath::Sse2:
            scanSse2(scan, beginRow, endRow, skip, skipEnd);
            break;
#endif
        default:
            scanPortable(scan, beginRow, endRow, skip, skipEnd);
            break;
    }
    rows.swap(out);
}

}  // namespace finder
