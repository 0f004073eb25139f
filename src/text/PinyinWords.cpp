#include "text/PinyinWords.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/PinyinReadings.h"

namespace texts {
namespace {

#include "text/PinyinWords.inc"

constexpr char32_t kFirst = 0x4E00;  // the readings table's range, which every word lies in
constexpr char32_t kLast = 0x9FFF;
constexpr int kMaxWord = 4;
constexpr int kMaxReadings = 8;

// A word packed into 64 bits, 15 bits a character (its offset from kFirst, plus one), the first
// character highest: words sharing a first character sort together, a shorter one first.
uint64_t packedChar(char32_t ch) { return uint64_t(ch - kFirst + 1); }

struct Word {
    uint64_t key;
    uint32_t masks;  // into WordTable::masks, one per character
    uint8_t length;
    uint8_t cost;
};

struct WordTable {
    // Characters whose words give them readings of their own: PinyinReadingsOf's, then those.
    std::vector<std::pair<char32_t, std::vector<uint16_t>>> extended;
    std::vector<Word> words;  // sorted by key
    std::vector<ReadingMask> masks;
    std::vector<uint8_t> firsts;  // per character of a word: its first reading, an index
    std::vector<uint32_t> startOf;  // per code point kFirst..kLast+1: its first word
    std::array<uint8_t, kLast - kFirst + 1> charCost{};
    // The readings a character takes on its own where that is not all of PinyinReadingsOf.
    std::array<ReadingMask, kLast - kFirst + 1> alone{};
};

std::string_view nextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view nextField(std::string_view& text, char separator) {
    const std::size_t end = text.find(separator);
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

// The generated table holds hanzi of U+4E00..U+9FFF only: three UTF-8 bytes each.
char32_t decodeHanzi(std::string_view& text) {
    const auto b = [&](int i) { return char32_t(static_cast<unsigned char>(text[i])); };
    const char32_t ch = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    text.remove_prefix(3);
    return ch;
}

uint16_t syllableIndex(std::string_view syllable) {
    const std::span<const std::string_view> all = PinyinSyllables();
    return static_cast<uint16_t>(std::lower_bound(all.begin(), all.end(), syllable) - all.begin());
}

// ü after l and n is written lve and lue alike; the word table spells it with v.
std::string_view vForm(std::string_view s) {
    if (s == "lue") return "lve";
    if (s == "nue") return "nve";
    return s;
}

WordTable buildTable();

const WordTable& table() {
    static const WordTable t = buildTable();
    return t;
}

std::span<const uint16_t> readingsIn(const WordTable& t, char32_t ch) {
    const auto at = std::lower_bound(t.extended.begin(), t.extended.end(), ch,
                                     [](const auto& e, char32_t c) { return e.first < c; });
    if (at != t.extended.end() && at->first == ch) return at->second;
    return PinyinReadingsOf(ch);
}

WordTable buildTable() {
    WordTable t;
    for (std::string_view text = kWordOnlyReadings; !text.empty();) {
        std::string_view line = nextLine(text);
        const char32_t ch = decodeHanzi(line);
        const std::span<const uint16_t> own = PinyinReadingsOf(ch);
        std::vector<uint16_t> all(own.begin(), own.end());
        line.remove_prefix(1);
        while (!line.empty()) all.push_back(syllableIndex(nextField(line, ' ')));
        t.extended.emplace_back(ch, std::move(all));
    }
    std::sort(t.extended.begin(), t.extended.end());

    const std::span<const std::string_view> syllables = PinyinSyllables();
    for (std::string_view text = kAloneReadings; !text.empty();) {
        std::string_view line = nextLine(text);
        const char32_t ch = decodeHanzi(line);
        line.remove_prefix(1);
        const std::span<const uint16_t> own = PinyinReadingsOf(ch);
        while (!line.empty()) {
            const std::string_view s = nextField(line, ' ');
            for (std::size_t r = 0; r < own.size(); ++r)
                if (syllables[own[r]] == s) t.alone[ch - kFirst] |= ReadingMask(1u << r);
        }
    }

    t.charCost.fill(static_cast<uint8_t>(kWordMaxCost));
    for (std::string_view text = kWordCharCosts; !text.empty();) {
        std::string_view field = nextField(text, ' ');
        const char32_t ch = decodeHanzi(field);
        int cost = 0;
        for (const char c : field) cost = cost * 10 + (c - '0');
        t.charCost[ch - kFirst] = static_cast<uint8_t>(cost);
    }

    t.words.reserve(kWordCount);
    for (std::string_view text = kWords; !text.empty();) {
        std::string_view line = nextLine(text);
        std::string_view chars = nextField(line, ' ');
        Word w{};
        char32_t word[kMaxWord];
        while (!chars.empty()) {
            word[w.length] = decodeHanzi(chars);
            w.key |= packedChar(word[w.length]) << (15 * (kMaxWord - 1 - w.length));
            ++w.length;
        }
        int cost = 0;
        for (const char c : nextField(line, ' ')) cost = cost * 10 + (c - '0');
        w.cost = static_cast<uint8_t>(cost);
        w.masks = static_cast<uint32_t>(t.masks.size());
        t.masks.resize(t.masks.size() + w.length, 0);
        t.firsts.resize(t.masks.size(), 0xFF);
        // Readings separated by " / ", each one syllable per character.
        while (!line.empty()) {
            std::string_view reading = nextField(line, '/');
            for (int i = 0; i < w.length; ++i) {
                while (!reading.empty() && reading.front() == ' ') reading.remove_prefix(1);
                const std::string_view s = nextField(reading, ' ');
                const std::span<const uint16_t> all = readingsIn(t, word[i]);
                for (std::size_t r = 0; r < all.size(); ++r) {
                    if (vForm(syllables[all[r]]) != s) continue;
                    t.masks[w.masks + i] |= ReadingMask(1u << r);
                    if (t.firsts[w.masks + i] == 0xFF) t.firsts[w.masks + i] = uint8_t(r);
                }
            }
        }
        t.words.push_back(w);
    }
    std::sort(t.words.begin(), t.words.end(),
              [](const Word& a, const Word& b) { return a.key < b.key; });
    t.startOf.assign(kLast - kFirst + 2, 0);
    // startOf[c + 1] counts the words starting with c, then sums up to where c's words begin.
    for (const Word& w : t.words) ++t.startOf[w.key >> (15 * (kMaxWord - 1))];
    for (std::size_t i = 1; i < t.startOf.size(); ++i) t.startOf[i] += t.startOf[i - 1];
    return t;
}

bool inTable(char32_t ch) { return ch >= kFirst && ch <= kLast && !PinyinReadingsOf(ch).empty(); }

// What the reading by words settles for one character.
struct Settled {
    ReadingMask mask = 0;
    int8_t first = -1;    // the word's first reading, an index into readingsIn; -1 outside words
    uint8_t starts = 0;  // at a word's first character, the word's length
};

// Reads the run chars[0..n) of hanzi of the table: the sequence of words and single characters
// of least cost, ties going to the longer word.
void readRun(const WordTable& t, const char32_t* chars, std::size_t n, Settled* out) {
    thread_local std::vector<int32_t> best;
    thread_local std::vector<int32_t> choice;  // a word's index, or -1 for the single character
    best.assign(n + 1, 0);
    choice.assign(n, -1);
    for (std::size_t i = n; i-- > 0;) {
        const char32_t c = chars[i];
        best[i] = t.charCost[c - kFirst] + best[i + 1];
        const uint32_t begin = t.startOf[c - kFirst];
        const uint32_t end = t.startOf[c - kFirst + 1];
        if (begin == end) continue;
        for (int length = std::min<int>(kMaxWord, int(n - i)); length >= 2; --length) {
            uint64_t key = 0;
            for (int k = 0; k < length; ++k)
                key |= packedChar(chars[i + k]) << (15 * (kMaxWord - 1 - k));
            const auto at = std::lower_bound(
                t.words.begin() + begin, t.words.begin() + end, key,
                [](const Word& w, uint64_t k) { return w.key < k; });
            if (at == t.words.begin() + end || at->key != key) continue;
            const int32_t cost = at->cost + best[i + length];
            if (cost < best[i]) {
                best[i] = cost;
                choice[i] = static_cast<int32_t>(at - t.words.begin());
            }
        }
    }
    for (std::size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            const ReadingMask alone = t.alone[chars[i] - kFirst];
            const std::size_t own = PinyinReadingsOf(chars[i]).size();
            out[i] = {alone ? alone : ReadingMask((1u << own) - 1), -1, 0};
            ++i;
            continue;
        }
        const Word& w = t.words[choice[i]];
        for (int k = 0; k < w.length; ++k)
            out[i + k] = {t.masks[w.masks + k], static_cast<int8_t>(t.firsts[w.masks + k]), 0};
        out[i].starts = w.length;
        i += w.length;
    }
}

void settle(std::span<const char32_t> chars, Settled* out) {
    const WordTable& t = table();
    const std::size_t n = chars.size();
    for (std::size_t i = 0; i < n;) {
        if (!inTable(chars[i])) {
            out[i++] = {};
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && inTable(chars[end])) ++end;
        readRun(t, chars.data() + i, end - i, out + i);
        i = end;
    }
}

std::vector<char32_t> codePoints(QStringView name) {
    std::vector<char32_t> chars;
    chars.reserve(static_cast<std::size_t>(name.size()));
    ForEachCodePoint(name, [&](char32_t c) { chars.push_back(c); });
    return chars;
}

}  // namespace

std::span<const uint16_t> ReadingsInNamesOf(char32_t ch) { return readingsIn(table(), ch); }

void NaturalReadingMasks(std::span<const char32_t> chars, std::span<ReadingMask> out) {
    thread_local std::vector<Settled> settled;
    settled.resize(chars.size());
    settle(chars, settled.data());
    for (std::size_t i = 0; i < chars.size(); ++i) out[i] = settled[i].mask;
}

std::vector<ReadingMask> NaturalReadingMasks(QStringView name) {
    const std::vector<char32_t> chars = codePoints(name);
    std::vector<ReadingMask> masks(chars.size());
    NaturalReadingMasks(chars, masks);
    return masks;
}

QStringList WordsOfName(QStringView name) {
    const std::vector<char32_t> chars = codePoints(name);
    std::vector<Settled> settled(chars.size());
    settle(chars, settled.data());
    QStringList words;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (settled[i].starts > 0)
            words << QString::fromUcs4(chars.data() + i, settled[i].starts);
    return words;
}

void FirstWordReadings(QStringView name, std::vector<int>& out) {
    thread_local std::vector<char32_t> units;
    thread_local std::vector<Settled> settled;
    units.resize(static_cast<std::size_t>(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) units[std::size_t(i)] = name[i].unicode();
    settled.resize(units.size());
    settle(units, settled.data());
    out.resize(units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        out[i] = settled[i].first < 0 ? -1 : ReadingsInNamesOf(units[i])[settled[i].first];
}

}  // namespace texts
