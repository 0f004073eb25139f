#include "search/ReadingScan.h"

#include <algorithm>
#include <bit>
#include <map>
#include <span>
#include <string_view>

#include "search/ScanRows.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "text/PinyinReadings.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define LANZHOU_X86_READING_SCAN 1
#include <immintrin.h>
#else
#define LANZHOU_X86_READING_SCAN 0
#endif

namespace search {

namespace {

constexpr char32_t kHanziFirst = 0x4E00;
constexpr char32_t kHanziLast = 0x9FFF;
constexpr int kLetters = 26;
constexpr int kOtherCodes = 256;
// The code-level matcher keeps the reachable query positions in one 64-bit word.
constexpr std::size_t kMaxCodeQuery = 63;
// How many ranges each filter test gets at most: where a reading starts (the letter's codes and
// those of the hanzi whose readings start with different letters), what follows it, and the
// characters that take the whole query.
constexpr int kStartRanges = 2;
constexpr int kNextRanges = 4;
constexpr int kWholeRanges = 3;
// Above one row in this many to pass over, a scan goes through them rather than around them.
constexpr std::size_t kManySkipped = 64;

// The reading codes, laid out once from the readings table.
struct CodeBook {
    static constexpr ReadingCode kSkip = 0xFFFF;  // a blank: no code

    ReadingCode letterBegin[kLetters];  // the letter itself; its one-reading hanzi follow
    ReadingCode ascii[128];             // letters in either case as the letter; kSkip for the blank
    ReadingCode otherBegin = 0;
    ReadingCode mixedBegin = 0;  // the hanzi whose readings start with different letters
    ReadingCode mixedEnd = 0;
    std::size_t count = 0;
    std::vector<ReadingCode> block;  // per code point from kHanziFirst: a hanzi or a hash code
    std::vector<uint32_t> letters;   // per code: readingLettersOf
    // The syllables of each code: syllables[syllableStart[c] .. syllableStart[c + 1]).
    std::vector<uint32_t> syllableStart;
    std::vector<uint16_t> syllables;

    ReadingCode otherCode(char32_t ch) const {
        return static_cast<ReadingCode>(otherBegin + ((ch * 2654435761u) >> 24) % kOtherCodes);
    }

    // kSkip for a character that reading passes over.
    ReadingCode codeOf(char32_t ch) const {
        if (ch < 128) return ascii[ch];
        if (ch >= kHanziFirst && ch <= kHanziLast) return block[ch - kHanziFirst];
        return texts::IsSkippedWhenRead(ch) ? kSkip : otherCode(ch);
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
    }
    book.mixedBegin = static_cast<ReadingCode>(codeSyllables.size());
    for (auto& set : mixed) setCode[set] = add(set);
    book.mixedEnd = static_cast<ReadingCode>(codeSyllables.size());
    for (int c = 0; c < 128; ++c) {
        if (c >= 'a' && c <= 'z')
            book.ascii[c] = book.letterBegin[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            book.ascii[c] = book.letterBegin[c - 'A'];
        else if (texts::IsSkippedWhenRead(char32_t(c)))
            book.ascii[c] = CodeBook::kSkip;
        else
            book.ascii[c] = add({});
    }
    book.otherBegin = static_cast<ReadingCode>(codeSyllables.size());
    for (int i = 0; i < kOtherCodes; ++i) add({});
    book.count = codeSyllables.size();

    book.block.resize(kHanziLast - kHanziFirst + 1);
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        std::span<const uint16_t> r = texts::PinyinReadingsOf(ch);
        std::vector<uint16_t> set(r.begin(), r.end());
        std::sort(set.begin(), set.end());
        book.block[ch - kHanziFirst] = set.empty()       ? book.otherCode(ch)
                                       : set.size() == 1 ? singleCode[set[0]]
                                                         : setCode[set];
    }
    book.letters.assign(book.count, 0);
    for (int letter = 0; letter < kLetters; ++letter)
        book.letters[book.letterBegin[letter]] = uint32_t{1} << letter;
    for (std::size_t code = 0; code < book.count; ++code)
        for (const uint16_t syllable : codeSyllables[code])
            book.letters[code] |= uint32_t{1} << letterOf(syllables[syllable]);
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

constexpr std::size_t kNotPlainUtf8 = SIZE_MAX;

// Writes the codes of valid UTF-8, read as QString::fromUtf8 reads it, to `out` (room for `n`
// codes: never more characters than bytes) and returns how many; kNotPlainUtf8 for anything
// QString would repair or drop (an invalid sequence, a leading byte order mark), which the caller
// then decodes through Qt.
// With `Info`, the codes' letters and the ASCII bytes go into `info` as well.
template <bool Info>
std::size_t writeCodes(const CodeBook& book, const unsigned char* s, std::size_t n,
                       ReadingCode* out, NameCodes* info = nullptr) {
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return kNotPlainUtf8;
    ReadingCode* o = out;
    uint32_t letters = 0;
    uint64_t ascii[2] = {0, 0};
    const auto cont = [s](std::size_t i) { return (s[i] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        ReadingCode code;
        if (b < 0x80) {
            code = book.ascii[b];
            if constexpr (Info) ascii[b >> 6] |= uint64_t{1} << (b & 63);
            i += 1;
        } else if (b >= 0xE0 && b <= 0xEF) {  // every hanzi of the table
            if (i + 2 >= n || !cont(i + 1) || !cont(i + 2)) return kNotPlainUtf8;
            const char32_t ch = (b & 0x0F) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
            if (ch < 0x800 || (ch >= 0xD800 && ch <= 0xDFFF)) return kNotPlainUtf8;
            code = book.codeOf(ch);
            i += 3;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || !cont(i + 1)) return kNotPlainUtf8;
            code = book.codeOf((b & 0x1F) << 6 | (s[i + 1] & 0x3Fu));
            i += 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return kNotPlainUtf8;
            const char32_t ch = (b & 0x07) << 18 | (s[i + 1] & 0x3Fu) << 12 |
                                (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
            if (ch < 0x10000 || ch > 0x10FFFF) return kNotPlainUtf8;
            code = book.codeOf(ch);
            i += 4;
        } else {
            return kNotPlainUtf8;
        }
        if (code != CodeBook::kSkip) {
            *o++ = code;
            if constexpr (Info) letters |= book.letters[code];
        }
    }
    if constexpr (Info) {
        info->letters = letters;
        info->ascii[0] = ascii[0];
        info->ascii[1] = ascii[1];
    }
    return static_cast<std::size_t>(o - out);
}

// The codes whose flag has `bit`, as at most `most` ranges: the closest ones are joined when
// there are more, which only lets more positions through to the exact test. The hanzi of
// different initials, scattered over every letter's tests, take their whole span as one range.
ReadingNeedle::Ranges rangesOf(const CodeBook& book, const std::vector<uint8_t>& flags, uint8_t bit,
                               int most) {
    bool anyMixed = false;
    for (std::size_t c = book.mixedBegin; c < book.mixedEnd; ++c) anyMixed |= (flags[c] & bit) != 0;
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // [begin, end)
    for (std::size_t c = 0; c < flags.size(); ++c) {
        const bool mixed = c >= book.mixedBegin && c < book.mixedEnd;
        if (mixed ? !anyMixed : !(flags[c] & bit)) continue;
        if (!runs.empty() && runs.back().second == c)
            runs.back().second = c + 1;
        else
            runs.emplace_back(c, c + 1);
    }
    while (runs.size() > static_cast<std::size_t>(most)) {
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

std::size_t readingCodeCount() { return codeBook().count; }

std::size_t writeReadingCodes(const unsigned char* utf8, std::size_t length, ReadingCode* out) {
    const CodeBook& book = codeBook();
    const std::size_t written = writeCodes<false>(book, utf8, length, out);
    if (written != kNotPlainUtf8) return written;
    // QString puts one replacement character for each bad sequence: still no more characters
    // than bytes.
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(utf8), static_cast<qsizetype>(length));
    ReadingCode* o = out;
    texts::ForEachCodePoint(name, [&](char32_t ch) {
        const ReadingCode code = book.codeOf(ch);
        if (code != CodeBook::kSkip) *o++ = code;
    });
    return static_cast<std::size_t>(o - out);
}

void appendReadingCodes(const unsigned char* utf8, std::size_t length,
                        std::vector<ReadingCode>& out) {
    const std::size_t before = out.size();
    out.resize(before + length);
    out.resize(before + writeReadingCodes(utf8, length, out.data() + before));
}

uint32_t readingLettersOf(const ReadingCode* codes, std::size_t count) {
    const uint32_t* letters = codeBook().letters.data();
    uint32_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) mask |= letters[codes[i]];
    return mask;
}

NameCodes writeNameCodes(const unsigned char* utf8, std::size_t length, ReadingCode* out) {
    NameCodes info;
    const std::size_t written = writeCodes<true>(codeBook(), utf8, length, out, &info);
    if (written != kNotPlainUtf8) {
        info.written = written;
        return info;
    }
    // What Qt repairs is rare: the two passes apart.
    info = NameCodes();
    info.written = writeReadingCodes(utf8, length, out);
    info.letters = readingLettersOf(out, info.written);
    for (std::size_t i = 0; i < length; ++i)
        if (utf8[i] < 0x80) info.ascii[utf8[i] >> 6] |= uint64_t{1} << (utf8[i] & 63);
    return info;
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
    start_ = rangesOf(book, flags_, 1, kStartRanges);
    next_ = rangesOf(book, flags_, 2, kNextRanges);
    whole_ = rangesOf(book, flags_, 4, kWholeRanges);
    if (!byCodes_) lcp_.clear();
    if (start_.count == 0) possible_ = false;

    // Letters every reading of the query starts a character with.
    std::vector<std::size_t> longest(stride, 0);  // the longest piece of a syllable from p
    for (std::size_t syl = 0; syl < syllables.size(); ++syl)
        for (std::size_t p = 0; p < stride; ++p)
            longest[p] = std::max<std::size_t>(longest[p], syllableLcp[syl * stride + p]);
    std::size_t spannedTo = 0;  // positions below it lie inside a piece that began before them
    for (std::size_t p = 0; p < stride; ++p) {
        const bool letter = q[p] >= 'a' && q[p] <= 'z';
        if (letter && (p == 0 || p >= spannedTo)) requiredLetters_ |= uint32_t{1} << (q[p] - 'a');
        spannedTo = std::max(spannedTo, p + longest[p]);
    }
}

bool ReadingNeedle::readsFrom(const ReadingCode* codes, std::size_t at) const {
    const uint8_t* table = lcp_.data();
    const std::size_t m = m_;
    uint64_t state = 1;  // bit p: the first p characters of the query are read
    for (std::size_t i = at;; ++i) {
        const uint8_t* l = table + std::size_t{codes[i]} * m;
        uint64_t next = 0;
        for (uint64_t s = state; s; s &= s - 1) {
            const auto p = static_cast<unsigned>(std::countr_zero(s));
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
    std::size_t end = 0;              // code positions of the gap end here
    const RowSet* skipped = nullptr;  // rows to pass over inside the stretches scanned

    static constexpr std::size_t kDone = SIZE_MAX;

    void beginGap(uint32_t fromRow, uint32_t toRow) {
        row = fromRow;
        endRow = toRow;
        rowEnd = starts[fromRow + 1];
        end = starts[toRow];
    }

    Verdict verify(std::size_t at) const {
        if (skipped && skipped->count(row)) return Verdict::NotInRow;
        // A query too long for the code matcher, or one whose characters share hash codes,
        // is settled on the row's name: the answer then holds for the whole row.
        if (needle.byCodes() && !needle.readsFrom(codes, at)) return Verdict::NotHere;
        if (needle.byCodes() && !needle.needsName()) return Verdict::Match;
        return needle.readsName(snapshot.nameAt(row)) ? Verdict::Match : Verdict::NotInRow;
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
            if (v == Verdict::Match) scan.out.push_back(scan.row);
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
    const Ranges256<kStartRanges> start(RangeSet<kStartRanges>(needle.startRanges()));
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
    const Ranges128<kStartRanges> start(RangeSet<kStartRanges>(needle.startRanges()));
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
    if (!manyNext) return whole ? pick.template get<2, kWholeRanges>() : pick.template get<2, 0>();
    return whole ? pick.template get<kNextRanges, kWholeRanges>()
                 : pick.template get<kNextRanges, 0>();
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
              const RowSet* skipped, std::vector<uint32_t>& out, ScanPath path) {
    if (!needle.canMatch()) return;
    std::vector<uint32_t> rows;  // this thread's own, as in scanRows
    rows.swap(out);
    ReadingBlockScan scan{snapshot, needle, snapshot.readingCodes(), snapshot.readingStarts(),
                          rows};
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
    rows.swap(out);
}

}  // namespace

void scanReadingRows(const CatalogueSnapshot& snapshot, const ReadingNeedle& needle,
                     uint32_t beginRow, uint32_t endRow, const uint32_t* skip,
                     const uint32_t* skipEnd, std::vector<uint32_t>& out, ScanPath path) {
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
                        const uint32_t* rows, const uint32_t* rowsEnd, std::vector<uint32_t>& out,
                        ScanPath path) {
    scanRuns(snapshot, needle,
             RowRuns::of(rows, rowsEnd, snapshot.readingStarts(), snapshot.readingCodes()), nullptr,
             out, path);
}

}  // namespace search
