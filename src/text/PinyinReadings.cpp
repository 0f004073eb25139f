#include "text/PinyinReadings.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "text/PinyinWords.h"

namespace text {
namespace {

#include "text/PinyinReadings.inc"

// The generated table spells each character's readings out, which keeps it readable and its
// changes reviewable; the first use turns it into syllable indices.
struct ReadingTable {
    std::vector<std::string_view> syllables;
    std::vector<uint32_t> start;  // one per code point and one past the last
    std::vector<uint16_t> list;
};

// Calls `use` with each word of `text`, in order: the readings of one entry.
template <typename Use>
void forEachWord(std::string_view text, const Use& use) {
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        use(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
}

ReadingTable buildTable() {
    // Built as the catalogue's copy is read at a start, ahead of the first answer: in one pass
    // that numbers each of the few hundred syllables as it first comes, then renumbers them in
    // their sorted order.
    ReadingTable t;
    std::unordered_map<std::string_view, uint16_t> numberOf;
    numberOf.reserve(1024);
    t.start.reserve(std::size(kReadings) + 1);
    t.list.reserve(kReadingsCount);
    for (const char* entry : kReadings) {
        t.start.push_back(static_cast<uint32_t>(t.list.size()));
        forEachWord(std::string_view(entry), [&t, &numberOf](std::string_view word) {
            const auto [at, isNew] =
                numberOf.try_emplace(word, static_cast<uint16_t>(t.syllables.size()));
            if (isNew) t.syllables.push_back(word);
            t.list.push_back(at->second);
        });
    }
    t.start.push_back(static_cast<uint32_t>(t.list.size()));
    std::vector<uint16_t> byName(t.syllables.size());
    for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = static_cast<uint16_t>(i);
    std::sort(byName.begin(), byName.end(),
              [&t](uint16_t a, uint16_t b) { return t.syllables[a] < t.syllables[b]; });
    std::vector<uint16_t> sortedNumber(byName.size());
    std::vector<std::string_view> sorted(byName.size());
    for (std::size_t r = 0; r < byName.size(); ++r) {
        sortedNumber[byName[r]] = static_cast<uint16_t>(r);
        sorted[r] = t.syllables[byName[r]];
    }
    t.syllables = std::move(sorted);
    for (uint16_t& number : t.list) number = sortedNumber[number];
    return t;
}

const ReadingTable& table() {
    static const ReadingTable t = buildTable();
    return t;
}

}  // namespace

std::span<const std::string_view> PinyinSyllables() { return table().syllables; }

std::span<const uint16_t> PinyinReadingsOf(char32_t ch) {
    if (ch < kReadingsFirst || ch > kReadingsLast) return {};
    const ReadingTable& t = table();
    const std::size_t i = ch - kReadingsFirst;
    return std::span<const uint16_t>(t.list.data() + t.start[i], t.start[i + 1] - t.start[i]);
}

namespace {

// The rules a query can be read by.
enum class Rule {
    Today,    // every reading of PinyinReadingsOf; a hanzi never matches itself
    Natural,  // the readings the masks give, a hanzi matching itself, exact letters
    Other,    // those and every reading of PinyinReadingsOf, a query's u also for a reading's v
};

// Whether the query q (folded as the rule wants it, not empty) reads along consecutive characters
// of `chars`; `masks` holds one mask per character, for the tiered rules.
bool readsAlong(std::span<const char32_t> chars, std::span<const uint8_t> masks,
                std::u32string_view q, Rule rule) {
    const std::size_t m = q.size();
    const std::span<const std::string_view> syllables = PinyinSyllables();
    const bool tiered = rule != Rule::Today;

    // Walking the name: `active` holds every p such that q[0..p) has been read along the
    // characters just before this one. Any character may begin a reading, so p = 0 always is.
    std::vector<std::size_t> active;
    std::vector<std::size_t> next;
    std::vector<char> seen(m + 1, 0);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        active.push_back(0);
        next.clear();
        auto reach = [&](std::size_t p) {
            if (!seen[p]) {
                seen[p] = 1;
                next.push_back(p);
            }
        };
        const std::span<const uint16_t> readings = tiered ? ReadingsInNamesOf(c)
                                                          : PinyinReadingsOf(c);
        const std::size_t own = PinyinReadingsOf(c).size();
        const uint8_t given = tiered ? masks[i] : 0;
        for (const std::size_t p : active) {
            if (readings.empty()) {
                if ((tiered ? FoldForReading(c) : FoldAscii(c)) == q[p]) reach(p + 1);
                continue;
            }
            // (A v in a reading only ever follows l or n, so a u for it is a u after l or n.)
            if (tiered && c == q[p]) reach(p + 1);
            for (std::size_t r = 0; r < readings.size(); ++r) {
                const bool byWord = (given >> r) & 1;
                if (rule == Rule::Natural ? !byWord : !(byWord || r < own)) continue;
                const std::string_view s = syllables[readings[r]];
                for (std::size_t k = 1; k <= s.size() && p + k <= m; ++k) {
                    const char32_t want = char32_t(s[k - 1]);
                    const char32_t got = q[p + k - 1];
                    if (got != want && (rule != Rule::Other || want != U'v' || got != U'u')) break;
                    reach(p + k);
                }
            }
        }
        if (seen[m]) return true;
        for (const std::size_t p : next) seen[p] = 0;
        active.swap(next);
    }
    return false;
}

}  // namespace

bool ReadsAs(QStringView name, QStringView query) {
    std::vector<char32_t> chars;
    ForEachCodePoint(name, [&](char32_t c) {
        if (!IsSkippedWhenRead(c)) chars.push_back(c);
    });
    std::u32string q;
    ForEachCodePoint(query, [&](char32_t c) { q.push_back(FoldAscii(c)); });
    return q.empty() || readsAlong(chars, {}, q, Rule::Today);
}

std::u32string ReadingQuery(QStringView query) {
    std::u32string q;
    ForEachCodePoint(query, [&](char32_t c) {
        if (!IsPassedOver(c)) q.push_back(FoldForReading(c));
    });
    return q;
}

ReadingTier ReadingTierOf(std::span<const char32_t> chars, std::span<const uint8_t> masks,
                          std::u32string_view query) {
    if (query.empty()) return ReadingTier::None;
    if (readsAlong(chars, masks, query, Rule::Natural)) return ReadingTier::Natural;
    if (readsAlong(chars, masks, query, Rule::Other)) return ReadingTier::OtherReadings;
    return ReadingTier::None;
}

ReadingTier ReadingTierOf(QStringView name, QStringView query) {
    std::vector<char32_t> all;
    ForEachCodePoint(name, [&](char32_t c) { all.push_back(c); });
    std::vector<ReadingMask> allMasks(all.size());
    NaturalReadingMasks(all, allMasks);
    std::vector<char32_t> chars;
    std::vector<uint8_t> masks;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (IsPassedOver(all[i])) continue;
        chars.push_back(all[i]);
        masks.push_back(allMasks[i]);
    }
    return ReadingTierOf(chars, masks, ReadingQuery(query));
}

}  // namespace text
