#include "text/PinyinKey.h"

#include <utility>
#include <vector>

#include "text/PinyinReadings.h"
#include "text/PinyinWords.h"

namespace text {
namespace {

#include "text/PinyinTable.inc"

// GBK's row 3 holds the full-width forms of the printable ASCII characters; the key keeps the
// ASCII form, as a name typed with a full-width input mode should match one typed without.
constexpr char16_t kFullWidthFirst = 0xFF01;  // ！
constexpr char16_t kFullWidthLast = 0xFF5E;   // ～
constexpr char16_t kFullWidthOffset = 0xFF01 - 0x21;
constexpr char16_t kIdeographicSpace = 0x3000;

char TableEntry(char16_t ch) {
    if (ch < kPinyinTableFirst || ch > kPinyinTableLast) return kPinyinNotGb2312;
    return kPinyinTable[ch - kPinyinTableFirst];
}

char16_t KeyUnit(char16_t ch) {
    if (ch >= kPinyinTableFirst && ch <= kPinyinTableLast) {
        const char entry = kPinyinTable[ch - kPinyinTableFirst];
        return entry >= 'a' && entry <= 'z' ? char16_t(entry) : ch;
    }
    if (ch >= kFullWidthFirst && ch <= kFullWidthLast) return char16_t(ch - kFullWidthOffset);
    if (ch == kIdeographicSpace) return u' ';
    // ASCII, hanzi outside GB2312, other symbols and both halves of a surrogate pair stay.
    return ch;
}

}  // namespace

namespace {

QString makeKey(const QString& name, bool byWords) {
    // An empty name keeps its own (null or empty) state, so the stored key matches the name.
    if (name.isEmpty()) return name;
    QString key(name.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(name.constData());
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    std::vector<int> inWords;
    if (byWords) FirstWordReadings(name, inWords);
    else inWords.assign(std::size_t(name.size()), -1);
    const std::span<const std::string_view> syllables = PinyinSyllables();
    for (qsizetype i = 0, n = name.size(); i < n; ++i) {
        const int reading = inWords[std::size_t(i)];
        if (reading >= 0 && TableEntry(in[i]) != kPinyinNotGb2312) {
            // A hanzi read by its word: the initial of that reading, or the hanzi where it has
            // none, as the key table's entries are made.
            const char first = syllables[std::size_t(reading)][0];
            const bool vowel = first == 'a' || first == 'e' || first == 'o';
            out[i] = vowel ? in[i] : char16_t(first);
        } else {
            out[i] = KeyUnit(in[i]);
        }
    }
    return key;
}

QString withoutBlanks(QString name) {
    name.remove(u' ');
    name.remove(u'\u3000');
    return name;
}

}  // namespace

QString MakePinyinKey(const QString& name) { return makeKey(name, true); }

std::optional<char> PinyinInitialOf(char16_t ch) {
    const char entry = TableEntry(ch);
    if (entry == kPinyinNotGb2312) return std::nullopt;
    if (entry == kPinyinNoInitial) return '\0';
    return entry;
}

QString PinyinKeyForName(QString name) { return makeKey(withoutBlanks(std::move(name)), true); }

QString PinyinKeyForNameByCharacters(QString name) {
    return makeKey(withoutBlanks(std::move(name)), false);
}

}  // namespace text
