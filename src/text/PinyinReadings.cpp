#include "text/PinyinReadings.h"

#include <algorithm>
#include <vector>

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

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        words.push_back(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    return words;
}

ReadingTable buildTable() {
    ReadingTable t;
    for (const char* entry : kReadings)
        for (const std::string_view word : wordsOf(entry)) t.syllables.push_back(word);
    std::sort(t.syllables.begin(), t.syllables.end());
    t.syllables.erase(std::unique(t.syllables.begin(), t.syllables.end()), t.syllables.end());

    t.start.reserve(std::size(kReadings) + 1);
    t.list.reserve(kReadingsCount);
    for (const char* entry : kReadings) {
        t.start.push_back(static_cast<uint32_t>(t.list.size()));
        for (const std::string_view word : wordsOf(entry)) {
            const auto at = std::lower_bound(t.syllables.begin(), t.syllables.end(), word);
            t.list.push_back(static_cast<uint16_t>(at - t.syllables.begin()));
        }
    }
    t.start.push_back(static_cast<uint32_t>(t.list.size()));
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

bool ReadsAs(QStringView name, QStringView query) {
    std::vector<char32_t> chars;
    ForEachCodePoint(name, [&](char32_t c) {
        if (!IsSkippedWhenRead(c)) chars.push_back(c);
    });
    std::vector<char32_t> q;
    ForEachCodePoint(query, [&](char32_t c) { q.push_back(FoldAscii(c)); });
    const std::size_t m = q.size();
    if (m == 0) return true;
    const std::span<const std::string_view> syllables = PinyinSyllables();

    // Walking the name: `active` holds every p such that q[0..p) has been read along the
    // characters just before this one. Any character may begin a reading, so p = 0 always is.
    std::vector<std::size_t> active;
    std::vector<std::size_t> next;
    std::vector<char> seen(m + 1, 0);
    for (const char32_t c : chars) {
        active.push_back(0);
        next.clear();
        auto reach = [&](std::size_t p) {
            if (!seen[p]) {
                seen[p] = 1;
                next.push_back(p);
            }
        };
        const std::span<const uint16_t> readings = PinyinReadingsOf(c);
        for (const std::size_t p : active) {
            if (readings.empty()) {
                if (FoldAscii(c) == q[p]) reach(p + 1);
                continue;
            }
            for (const uint16_t r : readings) {
                const std::string_view s = syllables[r];
                for (std::size_t k = 1; k <= s.size() && p + k <= m; ++k) {
                    if (q[p + k - 1] != char32_t(s[k - 1])) break;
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

}  // namespace text
