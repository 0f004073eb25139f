#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace search {

// The row holding position `at` of a text laid out row after row (the copy's bytes, or its
// reading codes), whose row r begins at starts[r], for `at` past the end of row `row`: the scans
// walk the rows forwards and the next match is usually close, so this gallops from there before
// it bisects.
template <typename Offset>
inline uint32_t rowOf(const Offset* starts, uint32_t row, uint32_t endRow, std::size_t at) {
    std::size_t lo = std::size_t{row} + 1;  // starts[lo] <= at
    std::size_t step = 1;
    while (lo + step < endRow && starts[lo + step] <= at) {
        lo += step;
        step <<= 1;
    }
    const std::size_t hi = std::min<std::size_t>(lo + step, endRow);
    return static_cast<uint32_t>(std::upper_bound(starts + lo, starts + hi, at) - starts - 1);
}

// Asks the memory for the line holding `at`, which a loop will read a little later: a hint,
// where the compiler has one, that never faults.
inline void prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

// For a scan of the rows of a list, one at a time, far apart in the text: asks the memory for the
// offsets of the row `kAhead` * 2 entries on and for the text of the row `kAhead` on (whose
// offset was asked for that much earlier), so that the scan seldom waits for either.
template <typename Offset, typename Unit>
inline void prefetchListed(const uint32_t* next, const uint32_t* end, const Offset* starts,
                           const Unit* text) {
    constexpr std::ptrdiff_t kAhead = 8;
    if (end - next > 2 * kAhead) prefetch(starts + next[2 * kAhead]);
    if (end - next > kAhead) prefetch(text + starts[next[kAhead]]);
}

}  // namespace search
