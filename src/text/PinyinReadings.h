#pragma once

#include <QStringView>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace text {

// The common readings of the hanzi (a generated table covering U+4E00..U+9FFF, at least the
// 6,763 of GB2312): toneless full pinyin, ü written v (绿 lv), readings too rare to be typed left
// out. The search key keeps one initial per hanzi; these let a name be found the way its owner
// spells it: other readings of a polyphonic character (银行 yh), whole syllables (wuxian) and any
// mix of the two (wxwangka).

// Every syllable a reading uses, sorted, each at most six letters.
std::span<const std::string_view> PinyinSyllables();

// The readings of `ch` as indices into PinyinSyllables(), the key's reading first; empty for a
// character that is not a hanzi of the table.
std::span<const uint16_t> PinyinReadingsOf(char32_t ch);

// Characters of a name that reading passes over, as the key leaves them out of the name.
constexpr bool IsSkippedWhenRead(char32_t ch) { return ch == U' ' || ch == U'\u3000'; }

// ASCII letters in lower case, every other character as it is.
constexpr char32_t FoldAscii(char32_t ch) { return ch >= U'A' && ch <= U'Z' ? ch + 32 : ch; }

// Whether `query` can be read along consecutive characters of `name`, its blanks skipped: each
// hanzi taking a non-empty prefix of one of its readings (one letter is an initial; zh, ch, sh or
// a whole syllable serve as well), every other character matching itself, ASCII letters in
// either case. 银行卡套 reads as yhkt, 无线网卡 as wxwangka, 西安 as xian; 无线 not as uxi.
//
// The one-tier rule the finder applied before the tiered rule below (ReadingTierOf), which widens
// it: a name that reads as a query has a tier for it, unless the query holds nothing but
// characters that rule passes over. Kept for the tests that weigh the tiers against it.
bool ReadsAs(QStringView name, QStringView query);

// How naturally a query spells a name, best first. Natural: read along the name through the
// readings its characters take in their words (NaturalReadingMasks: 银行卡套 as yhkt or
// yinhang), a hanzi of the query matching the same hanzi (银行kt, yh卡套), every other character
// matching itself. OtherReadings: only through a character's other readings, those its word (or,
// alone, its use on its own) does not give it (银行卡套 as yxkt, 空调 as kd, 手机壳 as sjq, 差 as
// chai), or with u typed for ü after l and n (luse for 绿色 lvse, nuzhuang for 女装), which ranks
// after the exact spelling. None: not at all.
enum class ReadingTier : uint8_t { None, Natural, OtherReadings };

// Characters the tiered rule passes over, in names and queries alike: blanks (ASCII and the
// ideographic space), apostrophes, hyphens and dots, so that oneill finds O'Neill, tshirt finds
// T-shirt, yin hang finds 银行.
constexpr bool IsPassedOver(char32_t ch) {
    switch (ch) {
        case U' ': case U'\u3000':                                 // blanks
        case U'\'': case U'\u2018': case U'\u2019': case U'\uFF07':  // apostrophes
        case U'-': case U'\u2010': case U'\u2011': case U'\uFF0D':   // hyphens
        case U'.': case U'\u00B7': case U'\u30FB': case U'\uFF0E':   // dots
            return true;
        default:
            return false;
    }
}

// A character as the tiered rule compares it: ASCII letters in lower case, ü and Ü as v (one
// letter with it, as pinyin input methods type ü), everything else as it is.
constexpr char32_t FoldForReading(char32_t ch) {
    return ch == U'\u00FC' || ch == U'\u00DC' ? U'v' : FoldAscii(ch);
}

// The query as the tiered rule reads it: each character folded, those passed over left out.
std::u32string ReadingQuery(QStringView query);

// The tier of `name` for `query` (see ReadingTier): the query read along consecutive characters
// of the name, passed-over characters left out of both. Each hanzi of the table takes a non-empty
// prefix of one of its readings, or matches the same hanzi in the query; any other character
// matches itself, folded. A query with nothing left to read (empty, or blanks and dots alone)
// reads as no name.
//
// The plain statement of the rule, for tests and benchmarks to check the finder's scan against.
ReadingTier ReadingTierOf(QStringView name, QStringView query);

// The same over a name prepared as the finder's copy may hold it: its characters without those
// passed over, each with its NaturalReadingMasks mask (taken over the whole name, so that the
// characters passed over still end words), and a query made by ReadingQuery.
ReadingTier ReadingTierOf(std::span<const char32_t> chars, std::span<const uint8_t> masks,
                          std::u32string_view query);

// Calls f(code point) for each character of `text`: a surrogate pair is one character, a lone
// surrogate stands for itself.
template <typename F>
void ForEachCodePoint(QStringView text, F&& f) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else {
            f(char32_t(u));
        }
    }
}

}  // namespace text
