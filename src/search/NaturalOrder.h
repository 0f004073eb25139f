#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace search {

// Names in the order a person reads them: runs of ASCII digits compared by their value, so
// 商品2 comes before 商品10; everything else byte by byte as SQLite's BINARY collation compares
// UTF-8 (by code point). Names that differ only in leading zeros (商品02, 商品2) compare equal.
// Less than, equal to or greater than zero, as memcmp.
int CompareNaturally(std::string_view a, std::string_view b);

// The length of the part of `name` before its first ASCII digit, or nothing without a digit.
std::optional<std::size_t> TextBeforeDigits(std::string_view name);

// Puts a list sorted by name in BINARY order (ties by ID) into the natural order. Only names that
// share the text before their first digit change places among themselves: those lie together in
// BINARY order, and everywhere else the two orders agree. So a list is walked once and only such
// runs (商品1 … 商品120) are sorted, stably, which keeps BINARY order, then ID order, for names
// that compare equal. `nameOf(item)` gives an item's name as UTF-8, nothing for a value SQLite
// does not hold as text (NULL, a BLOB), which keeps its place.
template <typename T, typename NameOf>
void OrderNaturally(std::vector<T>& items, const NameOf& nameOf) {
    std::size_t i = 0;
    while (i < items.size()) {
        const std::optional<std::string_view> first = nameOf(items[i]);
        const std::optional<std::size_t> head = first ? TextBeforeDigits(*first) : std::nullopt;
        std::size_t end = i + 1;
        if (head) {
            const std::string_view text = first->substr(0, *head);
            while (end < items.size()) {
                const std::optional<std::string_view> next = nameOf(items[end]);
                if (!next || TextBeforeDigits(*next) != head || next->substr(0, *head) != text)
                    break;
                ++end;
            }
        }
        if (end - i > 1)
            std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(i),
                             items.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](const T& x, const T& y) {
                                 return CompareNaturally(*nameOf(x), *nameOf(y)) < 0;
                             });
        i = end;
    }
}

class CatalogueSnapshot;
struct CatalogueView;

// The ranks of `copy` in the natural order of their names: the copy's own order by name (BINARY,
// as SQLite sorts) put right by OrderNaturally. Waits for that order (waitForNameOrder).
std::vector<uint32_t> NaturalNameOrder(const CatalogueSnapshot& copy);

// The rows of `view` by name in the natural order, ties by ID, as entries (kDeltaRow): the
// base's rows in `baseOrder` (its NaturalNameOrder) but those left out, and the rows read again
// each put in its place by bisection, as the view's own order by name is made.
std::vector<uint32_t> NaturalEntries(const CatalogueView& view,
                                     const std::vector<uint32_t>& baseOrder);

}  // namespace search
