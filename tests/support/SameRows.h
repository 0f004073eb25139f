#pragma once

#include <QtGlobal>
#include <vector>

#include "search/CatalogueSearch.h"

namespace testsupport {

// Whether a search gave exactly these rows, in this order: IDs, names, keys and links; the first
// difference is told.
inline bool sameRows(const search::SearchResult& got, const std::vector<search::ProductRow>& want) {
    if (got.size() != static_cast<int>(want.size())) {
        qWarning("got %d rows, want %d", got.size(), static_cast<int>(want.size()));
        return false;
    }
    for (int i = 0; i < got.size(); ++i) {
        const search::ProductRow& w = want[static_cast<std::size_t>(i)];
        if (got.id(i) != w.id || got.name(i) != w.name || got.key(i) != w.key ||
            got.link(i) != w.link) {
            qWarning("row %d: got id %lld, want id %lld", i, got.id(i), w.id);
            return false;
        }
    }
    return true;
}

}  // namespace testsupport
