#pragma once

#include <sqlite3.h>

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/SearchSnapshot.h"

namespace search {

// The finder's copy of the catalogue as a search sees it: a built copy (`base`) as of change
// count `basePosition`, with the rows changed since then left out (`removed`) and read again by
// ID (`delta`, a small copy of its own), so that it stands for the catalogue as of `position`.
// Immutable once made; a newer view is a new object sharing the base.
struct CatalogueView {
    std::shared_ptr<const CatalogueSnapshot> base;
    qint64 basePosition = 0;
    std::shared_ptr<const CatalogueSnapshot> delta;  // null when no changed row is left
    std::vector<uint32_t> removed;                   // rows of base left out, ascending
    std::vector<uint64_t> removedBits;               // the same as a bit per row of base
    qint64 position = 0;
    std::size_t logRows = 0;  // rows of the change log after basePosition

    bool isRemoved(uint32_t row) const {
        return !removedBits.empty() && (removedBits[row >> 6] >> (row & 63) & 1);
    }
    // A view of `base` alone.
    static std::shared_ptr<const CatalogueView> of(std::shared_ptr<const CatalogueSnapshot> base,
                                                   qint64 position);
};

// Entries of a result: a row of the view's base, or with this bit a row of its delta.
constexpr uint32_t kDeltaRow = 0x80000000u;

enum class FoldStatus {
    Folded,    // `view` stands for the catalogue as the fold read it
    Unusable,  // the log cannot say what changed since the base (trimmed past it, restored,
               // no log): only a new build can
    TooLarge,  // more than the log rows allowed changed since the base
    Failed,    // the read failed (locked, damaged); try again later
};
struct FoldResult {
    FoldStatus status = FoldStatus::Failed;
    std::shared_ptr<const CatalogueView> view;
};

// Brings `from` up to the catalogue as it is now: in one read transaction on `handle`, the count
// and every row logged after from->basePosition, those rows read again by ID. Works on any
// thread with a connection of its own; on a connection that is inside a transaction, within it.
FoldResult foldChangeLog(sqlite3* handle, const std::shared_ptr<const CatalogueView>& from,
                         std::size_t maxLogRows, const std::atomic<bool>& cancel);

// The rows of the view in key order (拼音, NULL first, then ID): `baseRows` (rows of the base in
// their order, removed ones among them left out here) and `deltaRows` (rows of the delta in
// theirs) merged as entries.
std::vector<uint32_t> mergeInKeyOrder(const CatalogueView& view,
                                      const std::vector<uint32_t>& baseRows,
                                      const std::vector<uint32_t>& deltaRows);
// Every row of the view in the order of 商品名称, then ID, as entries.
std::vector<uint32_t> entriesByName(const CatalogueView& view);

}  // namespace search
