#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/SearchSnapshot.h"
#include "search/SnapshotMemory.h"
#include "search/TwoThreads.h"

// SQLite's order for a column compared by BINARY collation, ties by ID, as a build of the copy
// sorts its keys and its names: NULL first and BLOB last, text by its bytes (a prefix before the
// longer value).
namespace search {

using ValueClass = CatalogueSnapshot::ValueClass;

// The sort key of one value of a row, kept by value so that sorting walks one array: the value's
// next 8 * Words bytes big-endian (zero-padded) settle most comparisons without touching the
// value itself.
template <int Words>
struct SortEntry {
    uint64_t chunk[Words];
    uint32_t row;  // index in reading order, which is ID order
    uint32_t length;
    ValueClass cls;

    static constexpr uint32_t kChunkBytes = 8 * Words;
};
// Keys are short initials: 16 bytes settle nearly all. Titles often begin alike for 20 or 30
// bytes ("2024新款夏季韩版…"): with 48 bytes at hand, few of them need their bytes read again.
using KeySortEntry = SortEntry<2>;
using NameSortEntry = SortEntry<6>;

uint64_t bigEndianAt(const unsigned char* bytes, std::size_t length, std::size_t from) {
    uint64_t value = 0;
    if (from + 8 <= length) {  // the common case, without a bound test per byte
        for (std::size_t i = from; i < from + 8; ++i) value = (value << 8) | bytes[i];
        return value;
    }
    for (std::size_t i = from; i < from + 8; ++i)
        value = (value << 8) | (i < length ? bytes[i] : 0u);
    return value;
}

template <int Words>
void loadChunk(SortEntry<Words>& e, const unsigned char* bytes, std::size_t from) {
    for (int w = 0; w < Words; ++w) e.chunk[w] = bigEndianAt(bytes, e.length, from + 8 * w);
}

template <int Words>
SortEntry<Words> sortEntry(const unsigned char* bytes, std::size_t length, uint32_t row,
                           ValueClass cls) {
    SortEntry<Words> e{{}, row, static_cast<uint32_t>(length), cls};
    loadChunk(e, bytes, 0);
    return e;
}

template <int Words>
int compareChunks(const SortEntry<Words>& x, const SortEntry<Words>& y) {
    if (x.cls != y.cls) return x.cls < y.cls ? -1 : 1;
    for (int w = 0; w < Words; ++w)
        if (x.chunk[w] != y.chunk[w]) return x.chunk[w] < y.chunk[w] ? -1 : 1;
    return 0;
}

// A range of sort entries whose values all agree on their first `depth` bytes.
struct SortRange {
    std::size_t begin, end;
    uint32_t depth;
};

// SQLite's order for a column compared by BINARY collation, ties by ID: NULL first and BLOB
// last, text by its bytes (a prefix before the longer value). Sorted in two steps: a counting
// pass by class and first two bytes (bucketForSort) puts every entry in its bucket, so that the
// sorts after it work on small ranges that stay in the cache instead of walking the whole array
// at every level; then each bucket is sorted on its own (sortBucket), so that two threads can
// share a column's buckets.
// Moves each entry of [begin, end) into its bucket, in place (each entry swapped straight into
// its bucket, so that a build never holds the array twice), and appends the buckets of more than
// one entry to `out`. `bucketOf` gives a number below `count`. With a few hundred buckets the
// place each entry goes to stays in the cache: two such passes cost far less than one pass over
// all 65536 pairs of first bytes, where every swap waits for memory.
template <typename Entry, typename BucketOf>
void permuteIntoBuckets(Entry* entries, std::size_t begin, std::size_t end, uint32_t count,
                        const BucketOf& bucketOf, std::vector<SortRange>& out,
                        std::vector<uint32_t>& starts, std::vector<uint32_t>& next) {
    starts.assign(count + 1, 0);
    for (std::size_t i = begin; i < end; ++i) ++starts[bucketOf(entries[i]) + 1];
    starts[0] = static_cast<uint32_t>(begin);
    for (uint32_t b = 0; b < count; ++b) starts[b + 1] += starts[b];
    next.assign(starts.begin(), starts.end() - 1);
    for (uint32_t b = 0; b < count; ++b) {
        while (next[b] < starts[b + 1]) {
            Entry e = entries[next[b]];
            uint32_t t = bucketOf(e);
            while (t != b) {
                std::swap(e, entries[next[t]++]);
                t = bucketOf(e);
            }
            entries[next[b]++] = e;
        }
    }
    for (uint32_t b = 0; b < count; ++b)
        if (starts[b + 1] - starts[b] > 1) out.push_back({starts[b], starts[b + 1], 0});
}

// Puts every entry in its bucket by class and first two bytes: NULL first, then texts, then
// BLOBs, each by their first byte and within that by their second (with `two`, the second
// pass on two threads). The buckets come back in order, to be sorted each on its own.
template <int Words>
std::vector<SortRange> bucketForSort(BlockArray<SortEntry<Words>>& entries, bool two) {
    using Entry = SortEntry<Words>;
    const std::size_t count = entries.size();
    std::vector<SortRange> buckets;
    if (count < 1024) {
        if (count > 1) buckets.push_back({0, count, 0});
        return buckets;
    }
    const auto byteAt = [](const Entry& e, int shift) {
        return static_cast<uint32_t>(e.chunk[0] >> shift) & 0xFFu;
    };
    const auto firstOf = [&byteAt](const Entry& e) -> uint32_t {
        if (e.cls == ValueClass::Null) return 0;
        return (e.cls == ValueClass::Text ? 1 : 1 + 256) + byteAt(e, 56);
    };
    std::vector<SortRange> firsts;
    {
        std::vector<uint32_t> starts;
        std::vector<uint32_t> next;
        permuteIntoBuckets(entries.data(), 0, count, 1 + 2 * 256, firstOf, firsts, starts, next);
    }
    const auto secondOf = [&byteAt](const Entry& e) { return byteAt(e, 48); };
    // The second pass on two threads, each taking the next bucket of the first in turn.
    std::atomic<std::size_t> taken{0};
    std::atomic<int> seat{0};
    std::vector<SortRange> found[2];
    onTwoThreads(two, [&] {
        std::vector<SortRange>& out = found[seat.fetch_add(1)];
        std::vector<uint32_t> starts;
        std::vector<uint32_t> next;
        for (std::size_t k; (k = taken.fetch_add(1, std::memory_order_relaxed)) < firsts.size();) {
            const SortRange& r = firsts[k];
            // NULLs all agree; a small bucket is sorted as it is.
            if (entries[r.begin].cls == ValueClass::Null || r.end - r.begin < 64)
                out.push_back(r);
            else
                permuteIntoBuckets(entries.data(), r.begin, r.end, 256, secondOf, out, starts,
                                   next);
        }
    });
    buckets = std::move(found[0]);
    buckets.insert(buckets.end(), found[1].begin(), found[1].end());
    std::sort(buckets.begin(), buckets.end(),
              [](const SortRange& a, const SortRange& b) { return a.begin < b.begin; });
    return buckets;
}

// Sorts one range a chunk at a time: a pass orders it by the chunk its entries hold, and only a
// run that agrees on all of it and goes on is loaded with the next chunk and sorted again.
// Titles that begin alike ("2024新款夏季…") are common, and this way a comparison never leaves
// the array to read them. `bytesOf(row)` gives the whole value of a row.
template <int Words, typename BytesOf>
void sortBucket(BlockArray<SortEntry<Words>>& entries, SortRange bucket, const BytesOf& bytesOf) {
    using Entry = SortEntry<Words>;
    std::vector<SortRange> todo{bucket};
    while (!todo.empty()) {
        const SortRange r = todo.back();
        todo.pop_back();
        const uint32_t chunkEnd = r.depth + Entry::kChunkBytes;
        const auto goesOn = [chunkEnd](const Entry& e) { return e.length > chunkEnd; };
        Entry* const first = entries.data() + r.begin;
        Entry* const last = entries.data() + r.end;
        std::sort(first, last, [&](const Entry& x, const Entry& y) {
            if (const int c = compareChunks(x, y); c != 0) return c < 0;
            // Alike so far: a value that ends in this chunk is a prefix of one that goes on, and
            // values that go on are left for the next pass.
            const bool xOn = goesOn(x);
            const bool yOn = goesOn(y);
            if (xOn || yOn) return !xOn && yOn;
            if (x.length != y.length) return x.length < y.length;
            return x.row < y.row;
        });
        for (std::size_t i = r.begin; i < r.end;) {
            std::size_t j = i + 1;
            if (goesOn(entries[i])) {
                while (j < r.end && goesOn(entries[j]) &&
                       compareChunks(entries[i], entries[j]) == 0)
                    ++j;
                if (j - i > 1) {
                    for (std::size_t k = i; k < j; ++k)
                        loadChunk(entries[k], bytesOf(entries[k].row), chunkEnd);
                    todo.push_back({i, j, chunkEnd});
                }
            }
            i = j;
        }
    }
}

// SQLite's order (above) for every entry: bucketed, then two threads (with `two`) take the
// buckets one at a time. False when `cancel` turned true meanwhile.
template <int Words, typename BytesOf>
bool sortLikeSqlite(BlockArray<SortEntry<Words>>& entries, bool two, const BytesOf& bytesOf,
                    const std::atomic<bool>& cancel) {
    const std::vector<SortRange> buckets = bucketForSort(entries, two);
    std::atomic<std::size_t> next{0};
    onTwoThreads(two, [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < buckets.size();) {
            if (cancel.load(std::memory_order_relaxed)) return;
            sortBucket(entries, buckets[k], bytesOf);
        }
    });
    return !cancel.load(std::memory_order_relaxed);
}

}  // namespace search
