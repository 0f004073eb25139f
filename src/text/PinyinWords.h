#pragma once

#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

namespace text {

// A name read word by word. A polyphonic character is read the way its word has it: 行 is hang in
// 银行 and xing in 行李箱, 调 tiao in 空调, 壳 ke in 手机壳; a word may also give a character a
// reading too rare to be typed elsewhere (阿 e in 阿胶, 蛤 ge in 蛤蜊, 卡 qia in 发卡). The words
// come from a generated table (rime's dictionary with its weights, and the words of product
// titles it lacks), holding only words that tell something: each has a character of more than one
// reading, or a reading of its own. A name's hanzi are read as the sequence of the table's words
// and single characters that is most probable by those weights. A character outside any word is
// read as a word of its own: by the readings of PinyinReadingsOf it is typed with on its own (长
// chang and zhang; 差 cha, not chai, which 出差 has).

// The readings a character can take in a name: PinyinReadingsOf(ch), in its order, then those
// only some of its words give it (卡: ka, then qia). Indices into PinyinSyllables(); at most 8.
std::span<const uint16_t> ReadingsInNamesOf(char32_t ch);

// One bit per entry of ReadingsInNamesOf(ch), bit i for entry i: the readings a character takes
// where it stands.
using ReadingMask = uint8_t;

// For each of `chars` (code points of a name, in order), the readings it takes in its word: those
// the word gives it (银行: 行's hang alone; 发卡: 卡's ka and qia); for a hanzi outside any word of
// the table those of PinyinReadingsOf it takes on its own (the mask's low bits: all of them but
// for 142 hanzi, 差 cha without chai); 0 for any character that is not a hanzi of the table. Words never reach across another character (a blank, a letter, a
// hyphen), and never across the ends of `chars`. `out` has room for chars.size() masks.
void NaturalReadingMasks(std::span<const char32_t> chars, std::span<ReadingMask> out);
// The same for each code point of a name (a surrogate pair is one).
std::vector<ReadingMask> NaturalReadingMasks(QStringView name);

// The words of the table a name is read as, in order: 重庆火锅底料 gives 重庆 alone, as 火锅 and
// 底料 (characters of one reading each) are no words of the table.
QStringList WordsOfName(QStringView name);

// For each UTF-16 unit of `name`: the index into PinyinSyllables() of the reading its word gives
// it first (rime's most typed reading of the word), or -1 for a unit outside any word of the
// table (a surrogate is never in one). The search key takes its letters from these.
void FirstWordReadings(QStringView name, std::vector<int>& out);

}  // namespace text
