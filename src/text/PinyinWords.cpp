#include "text/PinyinWords.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/PinyinReadings.h"
#include "text/ScratchBuffer.h"

namespace text {
namespace {

#include "text/PinyinWords.inc"

constexpr char32_t kFirst = 0x4E00;  // the readings table's range, which every word lies in
constexpr char32_t kLast = 0x9FFF;
constexpr int kMaxWord = 4;
// A word packed into 64 bits, 15 bits a character (its offset from kFirst, plus one, so that no
// character is 0), the first character highest.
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
    std::vector<Word> words;
    std::vector<ReadingMask> masks;
    std::vector<uint8_t> firsts;  // per character of a word: its first reading, an index
    // The words by key, open addressing: a key (0 for an empty slot) and its word's index.
    std::vector<uint64_t> slotKeys;
    std::vector<uint32_t> slotWords;
    int slotBits = 0;
    // What reading a name asks of each code point, side by side so one look serves.
    struct Char {
        uint8_t lengths = 0;  // bit n set when a word of n characters starts with it
        uint8_t cost = 0;     // its cost on its own
        // The readings it takes on its own, outside any word: 0 for a code point that is no
        // hanzi of the readings table.
        ReadingMask alone = 0;
    };
    std::array<Char, kLast - kFirst + 1> chars{};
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

std::size_t slotOf(uint64_t key, int bits) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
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

    for (char32_t ch = kFirst; ch <= kLast; ++ch)
        t.chars[ch - kFirst].alone = ReadingMask((1u << PinyinReadingsOf(ch).size()) - 1);
    const std::span<const std::string_view> syllables = PinyinSyllables();
    for (std::string_view text = kAloneReadings; !text.empty();) {
        std::string_view line = nextLine(text);
        const char32_t ch = decodeHanzi(line);
        line.remove_prefix(1);
        const std::span<const uint16_t> own = PinyinReadingsOf(ch);
        t.chars[ch - kFirst].alone = 0;
        while (!line.empty()) {
            const std::string_view s = nextField(line, ' ');
            for (std::size_t r = 0; r < own.size(); ++r)
                if (syllables[own[r]] == s) t.chars[ch - kFirst].alone |= ReadingMask(1u << r);
        }
    }

    for (WordTable::Char& c : t.chars) c.cost = static_cast<uint8_t>(kWordMaxCost);
    for (std::string_view text = kWordCharCosts; !text.empty();) {
        std::string_view field = nextField(text, ' ');
        const char32_t ch = decodeHanzi(field);
        int cost = 0;
        for (const char c : field) cost = cost * 10 + (c - '0');
        t.chars[ch - kFirst].cost = static_cast<uint8_t>(cost);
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
    // A table at most half full keeps the probes short.
    while ((std::size_t{1} << t.slotBits) < 2 * t.words.size()) ++t.slotBits;
    t.slotKeys.assign(std::size_t{1} << t.slotBits, 0);
    t.slotWords.assign(t.slotKeys.size(), 0);
    for (uint32_t i = 0; i < t.words.size(); ++i) {
        const Word& w = t.words[i];
        std::size_t at = slotOf(w.key, t.slotBits);
        while (t.slotKeys[at] != 0) at = (at + 1) & (t.slotKeys.size() - 1);
        t.slotKeys[at] = w.key;
        t.slotWords[at] = i;
        t.chars[(w.key >> (15 * (kMaxWord - 1))) - 1].lengths |= uint8_t(1u << w.length);
    }
    return t;
}

bool inTable(const WordTable& t, char32_t ch) {
    return ch >= kFirst && ch <= kLast && t.chars[ch - kFirst].alone != 0;
}

// What the reading by words settles for one character.
struct Settled {
    ReadingMask mask = 0;
    int8_t first = -1;    // the word's first reading, an index into readingsIn; -1 outside words
    uint8_t starts = 0;  // at a word's first character, the word's length
};

// Reads the run chars[0..n) of hanzi of the table: the sequence of words and single characters
// of least cost, ties going to the longer word.
void readRun(const WordTable& t, const char32_t* chars, std::size_t n, Settled* out) {
    // Most runs hold no word's first character: each is read alone.
    bool anyWord = false;
    for (std::size_t i = 0; i + 1 < n && !anyWord; ++i) anyWord = t.chars[chars[i] - kFirst].lengths;
    if (!anyWord) {
        for (std::size_t i = 0; i < n; ++i) out[i] = {t.chars[chars[i] - kFirst].alone, -1, 0};
        return;
    }
    ScratchBuffer<int32_t> best(n + 1);
    ScratchBuffer<int32_t> choice(n);  // a word's index, or -1 for the single character
    std::fill(best.data(), best.data() + n + 1, 0);
    std::fill(choice.data(), choice.data() + n, -1);
    const std::size_t slotMask = t.slotKeys.size() - 1;
    for (std::size_t i = n; i-- > 0;) {
        const char32_t c = chars[i];
        const WordTable::Char& info = t.chars[c - kFirst];
        best[i] = info.cost + best[i + 1];
        const uint8_t lengths = info.lengths;
        if (!lengths) continue;
        uint64_t prefix = packedChar(c) << (15 * (kMaxWord - 1));
        for (int length = 2; length <= std::min<int>(kMaxWord, int(n - i)); ++length) {
            prefix |= packedChar(chars[i + length - 1]) << (15 * (kMaxWord - length));
            if (!((lengths >> length) & 1)) continue;
            std::size_t at = slotOf(prefix, t.slotBits);
            while (t.slotKeys[at] != 0 && t.slotKeys[at] != prefix) at = (at + 1) & slotMask;
            if (t.slotKeys[at] == 0) continue;
            const Word& w = t.words[t.slotWords[at]];
            const int32_t cost = w.cost + best[i + length];
            if (cost <= best[i]) {
                best[i] = cost;
                choice[i] = static_cast<int32_t>(t.slotWords[at]);
            }
        }
    }
    for (std::size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            out[i] = {t.chars[chars[i] - kFirst].alone, -1, 0};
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
        if (!inTable(t, chars[i])) {
            out[i++] = {};
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && inTable(t, chars[end])) ++end;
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
    ScratchBuffer<Settled> settled(chars.size());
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
    const auto n = static_cast<std::size_t>(name.size());
    ScratchBuffer<char32_t> units(n);
    for (std::size_t i = 0; i < n; ++i) units[i] = name[qsizetype(i)].unicode();
    ScratchBuffer<Settled> settled(n);
    settle(std::span<const char32_t>(units.data(), n), settled.data());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = settled[i].first < 0 ? -1 : ReadingsInNamesOf(units[i])[settled[i].first];
}

}  // namespace text
