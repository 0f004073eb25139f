/*
 * Gives out a finished search's rows by number, from one of two sources: entries that index a
 * snapshot and its delta, or rows held outright. A non-null snapshot_ selects the first, and
 * size() and the getters test it before anything else. For entries, each getter asks locate()
 * which snapshot to read and where.
 */
#include "search/CatalogueOverlay.h"
#include "search/CatalogueSearch.h"
#include "search/SearchSnapshot.h"

namespace search {

SearchResult::SearchResult(std::shared_ptr<const CatalogueSnapshot> snapshot,
                           std::vector<uint32_t> rows)
    : snapshot_(std::move(snapshot)), indices_(std::move(rows)) {}

SearchResult::SearchResult(const CatalogueView& view, std::vector<uint32_t> entries)
    : snapshot_(view.base), delta_(view.delta), indices_(std::move(entries)) {}

SearchResult::SearchResult(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}

int SearchResult::size() const {
    return static_cast<int>(snapshot_ ? indices_.size() : rows_.size());
}

// Needs snapshot_ set and `row` in [0, size()). An entry with the kDeltaRow bit indexes delta_
// once that bit is cleared, so such entries need the constructor that takes a view.
const CatalogueSnapshot& SearchResult::locate(int row, uint32_t& at) const {
    const uint32_t entry = indices_[static_cast<std::size_t>(row)];
    if (entry & kDeltaRow) {
        at = entry & ~kDeltaRow;
        return *delta_;
    }
    at = entry;
    return *snapshot_;
}

QString SearchResult::name(int row) const {
    if (!snapshot_) return rows_[static_cast<std::size_t>(row)].name;
    uint32_t at;
    const CatalogueSnapshot& s = locate(row, at);
    return s.name(at);
}

QString SearchResult::link(int row) const {
    if (!snapshot_) return rows_[static_cast<std::size_t>(row)].link;
    uint32_t at;
    const CatalogueSnapshot& s = locate(row, at);
    return s.link(at);
}

QString SearchResult::key(int row) const {
    if (!snapshot_) return rows_[static_cast<std::size_t>(row)].key;
    uint32_t at;
    const CatalogueSnapshot& s = locate(row, at);
    return s.key(at);
}

qint64 SearchResult::id(int row) const {
    if (!snapshot_) return rows_[static_cast<std::size_t>(row)].id;
    uint32_t at;
    const CatalogueSnapshot& s = locate(row, at);
    return s.id(at);
}

}  // namespace search
