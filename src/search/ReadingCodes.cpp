#include <algorithm>
#include <bit>
#include <map>
#include <span>
#include <string_view>

#include "search/ReadingScan.h"
#include "search/ScanRows.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "text/PinyinReadings.h"

namespace search {

namespace {

constexpr char32_t kHanziFirst = 0x4E00;
constexpr char32_t kHanziLast = 0x9FFF;
constexpr int kLetters = 26;
constexpr int kOtherCodes = 256;
// The code-level matcher keeps the reachable query positions in one 64-bit word.
constexpr std::size_t kMaxCodeQuery = 63;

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
        return text::IsSkippedWhenRead(ch) ? kSkip : otherCode(ch);
    }
};

CodeBook buildCodeBook() {
    CodeBook book;
    const std::span<const std::string_view> syllables = text::PinyinSyllables();
    const auto letterOf = [](std::string_view s) { return s[0] - 'a'; };

    // Each distinct set of readings gets one code; one reading sets are indexed by syllable.
    std::map<std::vector<uint16_t>, ReadingCode> setCode;
    std::vector<std::vector<uint16_t>> sameLetter[kLetters];
    std::vector<std::vector<uint16_t>> mixed;
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        std::span<const uint16_t> r = text::PinyinReadingsOf(ch);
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
        else if (text::IsSkippedWhenRead(char32_t(c)))
            book.ascii[c] = CodeBook::kSkip;
        else
            book.ascii[c] = add({});
    }
    book.otherBegin = static_cast<ReadingCode>(codeSyllables.size());
    for (int i = 0; i < kOtherCodes; ++i) add({});
    book.count = codeSyllables.size();

    book.block.resize(kHanziLast - kHanziFirst + 1);
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        std::span<const uint16_t> r = text::PinyinReadingsOf(ch);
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
    text::ForEachCodePoint(name, [&](char32_t ch) {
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
    text::ForEachCodePoint(query, [&](char32_t c) { q.push_back(text::FoldAscii(c)); });
    m_ = q.size();
    possible_ = m_ > 0;
    for (const char32_t c : q) {
        if (text::IsSkippedWhenRead(c) || !text::PinyinReadingsOf(c).empty()) possible_ = false;
        if (c >= 128) needsName_ = true;
    }
    if (!possible_) return;
    byCodes_ = m_ <= kMaxCodeQuery;

    // Pieces are at most six letters, so a longer query needs only its head for the filter.
    const std::size_t stride = std::min(m_, kMaxCodeQuery);
    const std::span<const std::string_view> syllables = text::PinyinSyllables();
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
    start_ = rangesOf(book, flags_, 1, ReadingNeedle::kStartRanges);
    next_ = rangesOf(book, flags_, 2, ReadingNeedle::kNextRanges);
    whole_ = rangesOf(book, flags_, 4, ReadingNeedle::kWholeRanges);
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

bool ReadingNeedle::readsName(const QString& name) const { return text::ReadsAs(name, query_); }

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

}  // namespace search
