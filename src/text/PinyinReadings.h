#pragma once

#include <QStringView>
#include <cstdint>
#include <span>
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
// The plain statement of the rule, for tests and benchmarks to check the finder's scan against.
bool ReadsAs(QStringView name, QStringView query);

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
