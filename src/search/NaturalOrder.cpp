/*
 * Sorts catalogue names so that digit runs compare by value, and merges a view's changed rows into
 * its base in that order. CompareNaturally decides between two names; naturallyBefore extends it
 * to a total order over every kind of value, with IDs breaking ties. NaturalEntries relies on base
 * and delta lists both being sorted that way, since it bisects one with rows of the other.
 */
#include "search/NaturalOrder.h"

#include <cstring>

#include "search/CatalogueOverlay.h"
#include "search/SearchSnapshot.h"

namespace search {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int CompareNaturally(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!isDigit(a[i]) || !isDigit(b[j])) {
            // Unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII even where char is
            // signed.
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[j]);
            if (x != y) return x < y ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // Two runs of digits: by value, the longer (without its leading zeros) the larger.
        std::size_t endA = i, endB = j;
        while (endA < a.size() && isDigit(a[endA])) ++endA;
        while (endB < b.size() && isDigit(b[endB])) ++endB;
        while (i + 1 < endA && a[i] == '0') ++i;
        while (j + 1 < endB && b[j] == '0') ++j;
        // The last digit of a run is never skipped, so 000 keeps one 0. For 9 against 010 the
        // lengths are 1 and 2, and 9 comes first. No number is built, so a run of any length
        // cannot overflow.
        const std::size_t lengthA = endA - i, lengthB = endB - j;
        if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
        if (const int c = std::memcmp(a.data() + i, b.data() + j, lengthA); c != 0)
            return c < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    // What is left is compared, not the whole sizes: 02 and 2 both end with nothing left and are
    // equal.
    const std::size_t restA = a.size() - i, restB = b.size() - j;
    if (restA == restB) return 0;
    return restA < restB ? -1 : 1;
}

std::optional<std::size_t> TextBeforeDigits(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (isDigit(name[i])) return i;
    return std::nullopt;
}

namespace {

using SortValue = CatalogueSnapshot::SortValue;

std::optional<std::string_view> textOf(const SortValue& v) {
    if (v.cls != CatalogueSnapshot::ValueClass::Text) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(v.bytes), v.length);
}

// The order OrderNaturally leaves a list in, as one comparison: NULL, then texts naturally, then
// BLOBs; texts alike in the natural order by their bytes; then the IDs.
bool naturallyBefore(const SortValue& x, qint64 xId, const SortValue& y, qint64 yId) {
    if (x.cls != y.cls) return x.cls < y.cls;
    // The classes are equal here, so y holds text whenever x does.
    if (const std::optional<std::string_view> a = textOf(x)) {
        if (const int c = CompareNaturally(*a, *textOf(y)); c != 0) return c < 0;
    }
    const std::size_t common = std::min(x.length, y.length);
    // With nothing in common memcmp is not called, as it may not be given a null pointer even for
    // zero bytes.
    if (common) {
        if (const int c = std::memcmp(x.bytes, y.bytes, common); c != 0) return c < 0;
    }
    if (x.length != y.length) return x.length < y.length;
    return xId < yId;
}

}  // namespace

std::vector<uint32_t> NaturalNameOrder(const CatalogueSnapshot& copy) {
    if (!copy.waitForNameOrder()) return {};
    std::vector<uint32_t> rows = copy.nameOrderList();
    OrderNaturally(rows, [&copy](uint32_t row) { return textOf(copy.sortName(row)); });
    return rows;
}

std::vector<uint32_t> NaturalEntries(const CatalogueView& view,
                                     const std::vector<uint32_t>& baseOrder) {
    const CatalogueSnapshot& base = *view.base;
    std::vector<uint32_t> changed =
        view.delta ? NaturalNameOrder(*view.delta) : std::vector<uint32_t>();
    std::vector<uint32_t> out;
    out.reserve(baseOrder.size() + changed.size());
    const auto copyBase = [&](std::size_t from, std::size_t to) {
        // Removed rows stay in baseOrder for the bisection and drop out only here.
        for (std::size_t i = from; i < to; ++i)
            if (!view.isRemoved(baseOrder[i])) out.push_back(baseOrder[i]);
    };
    std::size_t from = 0;
    for (const uint32_t d : changed) {
        const SortValue dv = view.delta->sortName(d);
        const qint64 dId = view.delta->id(d);
        // Changed rows come in ascending order, so each search can start where the last one ended.
        // With base names a1, a3, a10 and a changed a2, it stops at index 1: a1 is copied, then a2
        // is added.
        const auto at = std::partition_point(baseOrder.begin() + static_cast<std::ptrdiff_t>(from),
                                             baseOrder.end(), [&](uint32_t row) {
                                                 return naturallyBefore(base.sortName(row),
                                                                        base.id(row), dv, dId);
                                             });
        const auto to = static_cast<std::size_t>(at - baseOrder.begin());
        copyBase(from, to);
        out.push_back(d | kDeltaRow);
        from = to;
    }
    // Without a delta this copies the whole base, less its removed rows.
    copyBase(from, baseOrder.size());
    return out;
}

}  // namespace search
