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
#include "text/PinyinWords.h"

namespace search {

namespace {

constexpr char32_t kHanziFirst = 0x4E00;
constexpr char32_t kHanziLast = 0x9FFF;
constexpr int kLetters = 26;
constexpr int kOtherCodes = 256;
// The code-level matcher keeps the reachable query positions in one 64-bit word.
constexpr std::size_t kMaxCodeQuery = 63;

// The reading codes, laid out once from the readings table. A hanzi's code says which readings
// it takes where it stands: those its word gives it (the natural ones, text::NaturalReadingMasks)
// and those any reading counts (its own readings and the word's), so that one code per character
// serves both tiers of the rule.
struct CodeBook {
    static constexpr ReadingCode kSkip = 0xFFFF;  // a character passed over: no code

    ReadingCode letterBegin[kLetters];  // the letter itself; its one-reading hanzi follow
    ReadingCode ascii[128];             // letters in either case as the letter; kSkip passed over
    ReadingCode otherBegin = 0;
    ReadingCode mixedBegin = 0;  // the hanzi whose readings start with different letters
    ReadingCode mixedEnd = 0;
    std::size_t count = 0;
    // Per code point from kHanziFirst, where its codes begin in `hanziCodes`: one per mask over
    // text::ReadingsInNamesOf, or a single hash code for a character outside the table.
    std::vector<uint32_t> hanziStart;
    std::vector<ReadingCode> hanziCodes;
    std::vector<uint32_t> letters;         // per code: the first letters of any of its readings
    std::vector<uint32_t> naturalLetters;  // per code: those of its natural readings
    // The syllables of each code, natural ones and any: syllables[start[c] .. start[c + 1]).
    std::vector<uint32_t> naturalStart;
    std::vector<uint16_t> naturalSyllables;
    std::vector<uint32_t> anyStart;
    std::vector<uint16_t> anySyllables;

    ReadingCode otherCode(char32_t ch) const {
        return static_cast<ReadingCode>(otherBegin + ((ch * 2654435761u) >> 24) % kOtherCodes);
    }

    // kSkip for a character that reading passes over; `mask` the character's natural readings.
    ReadingCode codeOf(char32_t ch, text::ReadingMask mask) const {
        if (ch < 128) return ascii[ch];
        if (ch >= kHanziFirst && ch <= kHanziLast) {
            const uint32_t at = hanziStart[ch - kHanziFirst];
            const uint32_t n = hanziStart[ch - kHanziFirst + 1] - at;
            return hanziCodes[at + (uint32_t{mask} < n ? mask : 0)];
        }
        if (ch == U'\u00FC' || ch == U'\u00DC') return ascii['v'];
        return text::IsPassedOver(ch) ? kSkip : otherCode(ch);
    }
};

// What one code stands for: the syllables any reading may take, and the natural ones among them,
// each sorted.
using CodeKey = std::pair<std::vector<uint16_t>, std::vector<uint16_t>>;

// The code key of `ch` with the natural readings `mask`.
CodeKey keyOf(char32_t ch, unsigned mask) {
    const std::span<const uint16_t> all = text::ReadingsInNamesOf(ch);
    const std::size_t own = text::PinyinReadingsOf(ch).size();
    CodeKey key;
    for (std::size_t r = 0; r < all.size(); ++r) {
        const bool natural = (mask >> r) & 1;
        if (natural || r < own) key.first.push_back(all[r]);
        if (natural) key.second.push_back(all[r]);
    }
    for (auto* set : {&key.first, &key.second}) {
        std::sort(set->begin(), set->end());
        set->erase(std::unique(set->begin(), set->end()), set->end());
    }
    return key;
}

CodeBook buildCodeBook() {
    CodeBook book;
    const std::span<const std::string_view> syllables = text::PinyinSyllables();
    const auto letterOf = [](std::string_view s) { return s[0] - 'a'; };

    // Every key a hanzi can have, by what any of its readings are: those of one syllable or of
    // one first letter go with that letter, the others after every letter's.
    std::map<CodeKey, ReadingCode> keyCode;
    std::map<std::vector<uint16_t>, std::vector<CodeKey>> byAny;
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        const std::size_t n = text::ReadingsInNamesOf(ch).size();
        for (unsigned mask = 0; n > 0 && mask < (1u << n); ++mask) {
            CodeKey key = keyOf(ch, mask);
            if (!keyCode.emplace(key, 0).second) continue;
            byAny[key.first].push_back(std::move(key));
        }
    }
    std::vector<const std::vector<CodeKey>*> single[kLetters];
    std::vector<const std::vector<CodeKey>*> sameLetter[kLetters];
    std::vector<const std::vector<CodeKey>*> mixed;
    for (const auto& [any, keys] : byAny) {  // in syllable order
        const int letter = letterOf(syllables[any.front()]);
        const bool oneLetter = std::all_of(
            any.begin(), any.end(), [&](uint16_t s) { return letterOf(syllables[s]) == letter; });
        (!oneLetter        ? mixed
         : any.size() == 1 ? single[letter]
                           : sameLetter[letter])
            .push_back(&keys);
    }

    std::vector<CodeKey> codeKeys(1);  // code 0 ends a row
    auto add = [&](CodeKey key) {
        codeKeys.push_back(std::move(key));
        return static_cast<ReadingCode>(codeKeys.size() - 1);
    };
    auto addAll = [&](const std::vector<const std::vector<CodeKey>*>& groups) {
        for (const std::vector<CodeKey>* keys : groups)
            for (const CodeKey& key : *keys) keyCode[key] = add(key);
    };
    for (int letter = 0; letter < kLetters; ++letter) {
        book.letterBegin[letter] = add({});
        addAll(single[letter]);
        addAll(sameLetter[letter]);
    }
    book.mixedBegin = static_cast<ReadingCode>(codeKeys.size());
    addAll(mixed);
    book.mixedEnd = static_cast<ReadingCode>(codeKeys.size());
    for (int c = 0; c < 128; ++c) {
        if (c >= 'a' && c <= 'z')
            book.ascii[c] = book.letterBegin[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            book.ascii[c] = book.letterBegin[c - 'A'];
        else if (text::IsPassedOver(char32_t(c)))
            book.ascii[c] = CodeBook::kSkip;
        else
            book.ascii[c] = add({});
    }
    book.otherBegin = static_cast<ReadingCode>(codeKeys.size());
    for (int i = 0; i < kOtherCodes; ++i) add({});
    book.count = codeKeys.size();

    book.hanziStart.reserve(kHanziLast - kHanziFirst + 2);
    for (char32_t ch = kHanziFirst; ch <= kHanziLast; ++ch) {
        book.hanziStart.push_back(static_cast<uint32_t>(book.hanziCodes.size()));
        const std::size_t n = text::ReadingsInNamesOf(ch).size();
        if (n == 0) book.hanziCodes.push_back(book.otherCode(ch));
        for (unsigned mask = 0; n > 0 && mask < (1u << n); ++mask)
            book.hanziCodes.push_back(keyCode[keyOf(ch, mask)]);
    }
    book.hanziStart.push_back(static_cast<uint32_t>(book.hanziCodes.size()));

    book.letters.assign(book.count, 0);
    book.naturalLetters.assign(book.count, 0);
    for (int letter = 0; letter < kLetters; ++letter) {
        book.letters[book.letterBegin[letter]] = uint32_t{1} << letter;
        book.naturalLetters[book.letterBegin[letter]] = uint32_t{1} << letter;
    }
    book.anyStart.push_back(0);
    book.naturalStart.push_back(0);
    for (std::size_t code = 0; code < book.count; ++code) {
        const auto& [any, natural] = codeKeys[code];
        for (const uint16_t syllable : any)
            book.letters[code] |= uint32_t{1} << letterOf(syllables[syllable]);
        for (const uint16_t syllable : natural)
            book.naturalLetters[code] |= uint32_t{1} << letterOf(syllables[syllable]);
        book.anySyllables.insert(book.anySyllables.end(), any.begin(), any.end());
        book.anyStart.push_back(static_cast<uint32_t>(book.anySyllables.size()));
        book.naturalSyllables.insert(book.naturalSyllables.end(), natural.begin(), natural.end());
        book.naturalStart.push_back(static_cast<uint32_t>(book.naturalSyllables.size()));
    }
    return book;
}

const CodeBook& codeBook() {
    static const CodeBook book = buildCodeBook();
    return book;
}

// Decodes valid UTF-8, read as QString::fromUtf8 reads it, into `chars`; false for anything
// QString would repair or drop (an invalid sequence, a leading byte order mark), which the caller
// then decodes through Qt. The ASCII bytes go into `ascii` (byte b as bit b % 64 of ascii[b / 64]).
bool decodeUtf8(const unsigned char* s, std::size_t n, std::vector<char32_t>& chars,
                uint64_t (&ascii)[2]) {
    chars.clear();
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
    const auto cont = [s](std::size_t i) { return (s[i] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ascii[b >> 6] |= uint64_t{1} << (b & 63);
            chars.push_back(b);
            i += 1;
        } else if (b >= 0xE0 && b <= 0xEF) {  // every hanzi of the table
            if (i + 2 >= n || !cont(i + 1) || !cont(i + 2)) return false;
            const char32_t ch = (b & 0x0F) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
            if (ch < 0x800 || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
            chars.push_back(ch);
            i += 3;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || !cont(i + 1)) return false;
            chars.push_back((b & 0x1F) << 6 | (s[i + 1] & 0x3Fu));
            i += 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
            const char32_t ch = (b & 0x07) << 18 | (s[i + 1] & 0x3Fu) << 12 |
                                (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
            if (ch < 0x10000 || ch > 0x10FFFF) return false;
            chars.push_back(ch);
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The characters of a name as QString::fromUtf8 reads it.
void decodeName(const unsigned char* utf8, std::size_t length, std::vector<char32_t>& chars,
                uint64_t (&ascii)[2]) {
    if (decodeUtf8(utf8, length, chars, ascii)) return;
    chars.clear();
    ascii[0] = ascii[1] = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (utf8[i] < 0x80) ascii[utf8[i] >> 6] |= uint64_t{1} << (utf8[i] & 63);
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(utf8), static_cast<qsizetype>(length));
    text::ForEachCodePoint(name, [&](char32_t ch) { chars.push_back(ch); });
}

// Writes the codes of a name's characters to `out` (room for one per character): each read as
// its word has it, those passed over left out. Returns how many.
NameCodes writeCodesOf(const CodeBook& book, std::span<const char32_t> chars, ReadingCode* out,
                       std::vector<text::ReadingMask>& masks) {
    masks.resize(chars.size());
    // A name without hanzi has no word to read.
    bool hanzi = false;
    for (const char32_t c : chars) hanzi |= c >= kHanziFirst && c <= kHanziLast;
    if (hanzi)
        text::NaturalReadingMasks(chars, masks);
    else
        std::fill(masks.begin(), masks.end(), 0);
    NameCodes info;
    ReadingCode* o = out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const ReadingCode code = book.codeOf(chars[i], masks[i]);
        if (code == CodeBook::kSkip) continue;
        *o++ = code;
        info.letters |= book.letters[code];
        info.naturalLetters |= book.naturalLetters[code];
    }
    info.written = static_cast<std::size_t>(o - out);
    return info;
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
    NameScratch scratch;
    return writeNameCodes(utf8, length, out, scratch).written;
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

uint32_t naturalLettersOf(const ReadingCode* codes, std::size_t count) {
    const uint32_t* letters = codeBook().naturalLetters.data();
    uint32_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) mask |= letters[codes[i]];
    return mask;
}

NameCodes writeNameCodes(const unsigned char* utf8, std::size_t length, ReadingCode* out,
                         NameScratch& scratch) {
    // QString puts one replacement character for each bad sequence: still no more characters
    // than bytes.
    uint64_t ascii[2] = {0, 0};
    decodeName(utf8, length, scratch.chars, ascii);
    NameCodes info = writeCodesOf(codeBook(), scratch.chars, out, scratch.masks);
    info.ascii[0] = ascii[0];
    info.ascii[1] = ascii[1];
    return info;
}

namespace {

// How far a syllable reads along q from p: exactly, or with a u of the query for its v.
std::size_t syllableReach(std::string_view syl, std::u32string_view q, std::size_t p, bool uForV) {
    std::size_t k = 0;
    while (k < syl.size() && p + k < q.size() &&
           (q[p + k] == char32_t(syl[k]) || (uForV && syl[k] == 'v' && q[p + k] == U'u')))
        ++k;
    return k;
}

// lcp[code * stride + p] for the syllables of each code (syllables[start[c] .. start[c + 1])),
// given each syllable's reach from p.
void fillLcp(const CodeBook& book, const std::vector<uint32_t>& start,
             const std::vector<uint16_t>& codeSyllables, const std::vector<uint8_t>& reach,
             std::size_t stride, std::vector<uint8_t>& lcp) {
    lcp.assign(book.count * stride, 0);
    for (std::size_t code = 0; code < book.count; ++code) {
        uint8_t* to = lcp.data() + code * stride;
        for (uint32_t i = start[code]; i < start[code + 1]; ++i) {
            const uint8_t* from = reach.data() + std::size_t{codeSyllables[i]} * stride;
            for (std::size_t p = 0; p < stride; ++p) to[p] = std::max(to[p], from[p]);
        }
    }
}

}  // namespace

ReadingNeedle::ReadingNeedle(const QString& query) : query_(query) {
    const CodeBook& book = codeBook();
    const std::u32string q = text::ReadingQuery(query);
    m_ = q.size();
    possible_ = m_ > 0;
    if (!possible_) return;
    // Characters outside ASCII share codes with others (a hanzi with the hanzi of its readings):
    // a match then needs the name.
    for (const char32_t c : q) {
        if (c < 128) continue;
        needsName_ = true;
        const QString own = QString::fromUcs4(&c, 1);
        if (!own_.contains(own)) own_ << own;
    }
    byCodes_ = m_ <= kMaxCodeQuery;

    // Pieces are at most six letters, so a longer query needs only its head for the filter.
    const std::size_t stride = std::min(m_, kMaxCodeQuery);
    const std::span<const std::string_view> syllables = text::PinyinSyllables();
    std::vector<uint8_t> exact(syllables.size() * stride, 0);
    std::vector<uint8_t> loose(syllables.size() * stride, 0);
    for (std::size_t s = 0; s < syllables.size(); ++s) {
        for (std::size_t p = 0; p < stride; ++p) {
            exact[s * stride + p] = static_cast<uint8_t>(syllableReach(syllables[s], q, p, false));
            loose[s * stride + p] = static_cast<uint8_t>(syllableReach(syllables[s], q, p, true));
        }
    }
    fillLcp(book, book.naturalStart, book.naturalSyllables, exact, stride, naturalLcp_);
    fillLcp(book, book.anyStart, book.anySyllables, loose, stride, anyLcp_);
    // A character of the query matches itself. An ASCII one has a code of its own; one outside
    // ASCII shares its code (a hanzi with the hanzi of its readings, whichever readings it takes
    // there), so the tables leave it to the row's characters (ownAt_), and only the filter's
    // table, a copy, takes every code it may have.
    std::vector<uint8_t> filterLcp;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) filterLcp = anyLcp_;
        for (std::size_t p = 0; p < stride; ++p) {
            const char32_t c = q[p];
            if ((c < 128) != (pass == 0)) continue;
            std::vector<uint8_t>& any = pass == 0 ? anyLcp_ : filterLcp;
            const bool hanzi = c >= kHanziFirst && c <= kHanziLast;
            const uint32_t from = hanzi ? book.hanziStart[c - kHanziFirst] : 0;
            const uint32_t to = hanzi ? book.hanziStart[c - kHanziFirst + 1] : 1;
            for (uint32_t i = from; i < to; ++i) {
                const std::size_t code = hanzi ? book.hanziCodes[i] : book.codeOf(c, 0);
                if (pass == 0)
                    naturalLcp_[code * stride + p] =
                        std::max<uint8_t>(naturalLcp_[code * stride + p], 1);
                any[code * stride + p] = std::max<uint8_t>(any[code * stride + p], 1);
            }
            if (pass == 1) {
                auto at = std::find_if(ownAt_.begin(), ownAt_.end(),
                                       [c](const auto& own) { return own.first == c; });
                if (at == ownAt_.end()) at = ownAt_.insert(ownAt_.end(), {c, 0});
                at->second |= uint64_t{1} << p;
            }
        }
    }

    // The filter, by any reading: where a reading can begin, what the next character must offer,
    // and which characters take the whole query alone.
    std::size_t longestFirst = 0;
    for (std::size_t code = 0; code < book.count; ++code)
        longestFirst = std::max<std::size_t>(longestFirst, filterLcp[code * stride]);
    const std::size_t lastNext = std::min(longestFirst, m_ - 1);
    flags_.assign(book.count, 0);
    for (std::size_t code = 1; code < book.count; ++code) {
        const uint8_t* l = filterLcp.data() + code * stride;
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
    if (!byCodes_) {
        naturalLcp_.clear();
        anyLcp_.clear();
    }
    if (start_.count == 0) possible_ = false;

    // Letters every reading of the query starts a character with.
    std::vector<std::size_t> longest(stride, 0);  // the longest piece of a syllable from p
    for (std::size_t syl = 0; syl < syllables.size(); ++syl)
        for (std::size_t p = 0; p < stride; ++p)
            longest[p] = std::max<std::size_t>(longest[p], loose[syl * stride + p]);
    std::size_t spannedTo = 0;  // positions below it lie inside a piece that began before them
    for (std::size_t p = 0; p < stride; ++p) {
        const bool letter = q[p] >= 'a' && q[p] <= 'z';
        if (letter && (p == 0 || p >= spannedTo)) requiredLetters_ |= uint32_t{1} << (q[p] - 'a');
        spannedTo = std::max(spannedTo, p + longest[p]);
    }
}

namespace {

// Whether the query (of m characters) reads from codes[at] on by the lcp table given; with
// `chars` (the row's characters from codes[at] on), its characters outside ASCII (`own`: each
// with the positions of the query it stands at) matching the same characters.
bool readsBy(const uint8_t* table, std::size_t m, const ReadingCode* codes, std::size_t at,
             const char32_t* chars, const std::vector<std::pair<char32_t, uint64_t>>& own) {
    uint64_t state = 1;  // bit p: the first p characters of the query are read
    for (std::size_t i = at;; ++i) {
        if (codes[i] == kRowEndCode) return false;
        const uint8_t* l = table + std::size_t{codes[i]} * m;
        uint64_t next = 0;
        for (uint64_t s = state; s; s &= s - 1) {
            const auto p = static_cast<unsigned>(std::countr_zero(s));
            next |= ((uint64_t{1} << l[p]) - 1) << (p + 1);
        }
        if (chars)
            for (const auto& [c, positions] : own)
                if (chars[i - at] == c) next |= (state & positions) << 1;
        if (next >> m) return true;
        if (!next) return false;
        state = next;
    }
}

}  // namespace

text::ReadingTier ReadingNeedle::tierFrom(const ReadingCode* codes, std::size_t at,
                                          const char32_t* chars) const {
    // Any reading first: most places a filter lets through read as nothing.
    if (!readsBy(anyLcp_.data(), m_, codes, at, chars, ownAt_)) return text::ReadingTier::None;
    return readsBy(naturalLcp_.data(), m_, codes, at, chars, ownAt_)
               ? text::ReadingTier::Natural
               : text::ReadingTier::OtherReadings;
}

text::ReadingTier ReadingNeedle::tierInRow(const ReadingCode* codes, std::size_t at,
                                           const char32_t* chars) const {
    text::ReadingTier best = text::ReadingTier::None;
    for (std::size_t t = at; codes[t] != kRowEndCode; ++t) {
        if (!(flags_[codes[t]] & 1)) continue;
        const char32_t* here = chars ? chars + (t - at) : nullptr;
        const text::ReadingTier tier =
            best == text::ReadingTier::None
                ? tierFrom(codes, t, here)
                : (readsBy(naturalLcp_.data(), m_, codes, t, here, ownAt_)
                       ? text::ReadingTier::Natural
                       : best);
        if (tier == text::ReadingTier::Natural) return tier;
        best = tier;
    }
    return best;
}

bool ReadingNeedle::charactersOf(const QString& name, std::vector<char32_t>& chars) const {
    chars.clear();
    text::ForEachCodePoint(name, [&](char32_t c) {
        if (!text::IsPassedOver(c)) chars.push_back(c);
    });
    for (const QString& own : own_)
        if (!name.contains(own)) return false;
    return true;
}

text::ReadingTier ReadingNeedle::tierOfName(const QString& name) const {
    for (const QString& own : own_)
        if (!name.contains(own)) return text::ReadingTier::None;
    return text::ReadingTierOf(name, query_);
}

text::ReadingTier ReadingNeedle::tierOfName(const unsigned char* utf8, std::size_t length) const {
    if (!possible_) return text::ReadingTier::None;
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(utf8), static_cast<qsizetype>(length));
    if (!byCodes_) return tierOfName(name);
    std::vector<ReadingCode> codes;
    codes.reserve(length + 1);
    appendReadingCodes(utf8, length, codes);
    codes.push_back(kRowEndCode);
    std::vector<char32_t> chars;
    if (needsName_ && !charactersOf(name, chars)) return text::ReadingTier::None;
    return tierInRow(codes.data(), 0, needsName_ ? chars.data() : nullptr);
}

}  // namespace search
