#pragma once

#include <QString>
#include <optional>

namespace text {

// The search key stored with a product (column 拼音): every GB2312 hanzi with a pinyin initial
// becomes the lower-case first letter of that initial (中国 → zg; zh, ch and sh give z, c, s),
// so typing the initials finds the name. A hanzi is read as its word has it where the name is
// read word by word (PinyinWords.h: 银行卡套 → yhkt, 蛤蜊 → gl, 长款 → ck), by the key table's
// one reading elsewhere (重 → z, 行 → x). Everything else keeps its character: hanzi whose reading
// starts with a vowel (爱心 → 爱x, 阿胶 → 阿j), hanzi outside GB2312, ASCII (case kept),
// characters outside the BMP. Full-width ASCII forms and the ideographic space come out as their ASCII forms
// (（促销）T恤 → (cx)Tx). The key never has more UTF-16 units than the name.
QString MakePinyinKey(const QString& name);

// The key stored for a product name: MakePinyinKey of the name without its blanks (the ASCII
// and the ideographic space), so "3M 网卡" and "3M网卡" are both found by typing 3mwk.
QString PinyinKeyForName(QString name);

// The key PinyinKeyForName gave before names were read by words: every GB2312 hanzi by the key
// table's one reading (银行卡套 → yxkt, not yhkt). Keys stored by earlier versions have this form,
// so a stored key equal to it for its name is one to make anew with PinyinKeyForName.
QString PinyinKeyForNameByCharacters(QString name);

// The key table's entry, the key of a hanzi on its own: for one of the 6,763 GB2312 hanzi the
// first letter of its initial ('b'..'z'), or '\0' when its reading starts with a vowel; nullopt
// for any other character.
std::optional<char> PinyinInitialOf(char16_t ch);

}  // namespace text
