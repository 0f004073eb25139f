#pragma once

#include <QString>
#include <vector>

#include "search/CatalogueSearch.h"

namespace testsupport {

// The finder's rules stated plainly over rows held in memory, one row at a time, for tests and
// benchmarks to check the fast paths against. `byKey` is every catalogue row in the finder's
// order (拼音 ascending, NULL first, then ID), as allProductsByKey reads them.

// The first rule for a text without wildcards, as SQLite's LIKE '%text%' applies it to text
// values: 拼音 or 商品名称 contains the text, ASCII letters in either case, each value read up to
// an embedded NUL.
std::vector<search::ProductRow> plainLikeRows(const std::vector<search::ProductRow>& byKey,
                                              const QString& text);

// `first` (the first rule's rows in their order), then every other row of `byKey` whose name
// the text reads naturally (text::ReadingTierOf), then those it reads only through other
// readings, each in byKey's order.
std::vector<search::ProductRow> withReadingRows(std::vector<search::ProductRow> first,
                                                const std::vector<search::ProductRow>& byKey,
                                                const QString& text);

}  // namespace testsupport
