#include "search/CatalogueOverlay.h"

#include <algorithm>
#include <cstring>

#include "db/Schema.h"
#include "db/Sqlite.h"

namespace search {

namespace {

using SortValue = CatalogueSnapshot::SortValue;

// SQLite's order of two values of one column (BINARY collation), then the IDs.
bool before(const SortValue& x, qint64 xId, const SortValue& y, qint64 yId) {
    if (x.cls != y.cls) return x.cls < y.cls;
    const std::size_t common = std::min(x.length, y.length);
    if (common) {
        const int c = std::memcmp(x.bytes, y.bytes, common);
        if (c != 0) return c < 0;
    }
    if (x.length != y.length) return x.length < y.length;
    return xId < yId;
}

// A read transaction for the statements of one fold, unless the connection is in one already.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* handle)
        : handle_(handle), own_(sqlite3_get_autocommit(handle) != 0) {
        if (own_) ok_ = sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadTransaction() {
        if (own_ && ok_) sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    bool ok() const { return ok_; }

private:
    sqlite3* handle_;
    bool own_;
    bool ok_ = true;
};

}  // namespace

std::shared_ptr<const CatalogueView> CatalogueView::of(
    std::shared_ptr<const CatalogueSnapshot> base, qint64 position) {
    auto view = std::make_shared<CatalogueView>();
    view->base = std::move(base);
    view->basePosition = position;
    view->position = position;
    return view;
}

FoldResult foldChangeLog(sqlite3* handle, const std::shared_ptr<const CatalogueView>& from,
                         std::size_t maxLogRows, const std::atomic<bool>& cancel) {
    FoldResult result;
    ReadTransaction transaction(handle);
    if (!transaction.ok()) return result;
    const db::ChangeLogState state = db::readChangeLog(handle);
    if (state.count < 0) return result;
    if (!state.hasLog || state.trimmedThrough > from->basePosition ||
        state.count < from->basePosition) {
        result.status = FoldStatus::Unusable;
        return result;
    }
    if (state.count == from->position) {
        result.status = FoldStatus::Folded;
        result.view = from;
        return result;
    }
    const sqlite3_int64 since = from->basePosition;
    db::Statement counted =
        db::prepare(handle, "select count(*) from 找链接变更记录 where 序号 > ?");
    if (!counted) return result;
    sqlite3_bind_int64(counted.get(), 1, since);
    if (sqlite3_step(counted.get()) != SQLITE_ROW) return result;
    const auto logRows = static_cast<std::size_t>(sqlite3_column_int64(counted.get(), 0));
    if (logRows > maxLogRows) {
        result.status = FoldStatus::TooLarge;
        return result;
    }

    auto view = std::make_shared<CatalogueView>();
    view->base = from->base;
    view->basePosition = from->basePosition;
    view->position = state.count;
    view->logRows = logRows;
    {
        db::Statement ids = db::prepare(
            handle, "select distinct 商品ID from 找链接变更记录 where 序号 > ? order by 1");
        if (!ids) return result;
        sqlite3_bind_int64(ids.get(), 1, since);
        int rc;
        while ((rc = sqlite3_step(ids.get())) == SQLITE_ROW) {
            const int64_t row = view->base->rowOfId(sqlite3_column_int64(ids.get(), 0));
            if (row >= 0) view->removed.push_back(static_cast<uint32_t>(row));
        }
        if (rc != SQLITE_DONE) return result;
    }
    std::sort(view->removed.begin(), view->removed.end());
    if (!view->removed.empty()) {
        view->removedBits.assign((std::size_t{view->base->size()} + 63) / 64, 0);
        for (const uint32_t row : view->removed)
            view->removedBits[row >> 6] |= uint64_t{1} << (row & 63);
    }
    {
        db::Statement rows = db::prepare(
            handle,
            "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID in (select 商品ID from"
            " 找链接变更记录 where 序号 > ?) order by ID");
        if (!rows) return result;
        sqlite3_bind_int64(rows.get(), 1, since);
        std::shared_ptr<const CatalogueSnapshot> delta =
            CatalogueSnapshot::loadRows(rows.get(), cancel, logRows);
        if (!delta) return result;
        if (delta->size()) view->delta = std::move(delta);
    }
    result.status = FoldStatus::Folded;
    result.view = std::move(view);
    return result;
}

namespace {

// `baseSeq` (rows of the base in some order, removed ones left out here) and `deltaSeq` (rows of
// the delta in the same order) as one list of entries. Few rows changed: each finds its place
// by bisection, and the base's rows between are copied without a comparison.
template <typename ValueOf>
std::vector<uint32_t> merged(const CatalogueView& view, const uint32_t* baseSeq, std::size_t n,
                             const uint32_t* deltaSeq, std::size_t k, const ValueOf& valueOf) {
    std::vector<uint32_t> out;
    out.reserve(n + k);
    const CatalogueSnapshot& base = *view.base;
    const auto copyBase = [&](std::size_t from, std::size_t to) {
        if (view.removedBits.empty()) {
            out.insert(out.end(), baseSeq + from, baseSeq + to);
            return;
        }
        for (std::size_t i = from; i < to; ++i)
            if (!view.isRemoved(baseSeq[i])) out.push_back(baseSeq[i]);
    };
    std::size_t from = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const uint32_t d = deltaSeq[j];
        const SortValue dv = valueOf(*view.delta, d);
        const qint64 dId = view.delta->id(d);
        const uint32_t* at = std::partition_point(baseSeq + from, baseSeq + n, [&](uint32_t row) {
            return before(valueOf(base, row), base.id(row), dv, dId);
        });
        const auto to = static_cast<std::size_t>(at - baseSeq);
        copyBase(from, to);
        out.push_back(d | kDeltaRow);
        from = to;
    }
    copyBase(from, n);
    return out;
}

SortValue keyOf(const CatalogueSnapshot& s, uint32_t row) { return s.sortKey(row); }
SortValue nameOf(const CatalogueSnapshot& s, uint32_t row) { return s.sortName(row); }

}  // namespace

std::vector<uint32_t> mergeInKeyOrder(const CatalogueView& view,
                                      const std::vector<uint32_t>& baseRows,
                                      const std::vector<uint32_t>& deltaRows) {
    return merged(view, baseRows.data(), baseRows.size(), deltaRows.data(), deltaRows.size(),
                  keyOf);
}

std::vector<uint32_t> entriesByName(const CatalogueView& view) {
    const CatalogueSnapshot& base = *view.base;
    const uint32_t deltaCount = view.delta ? view.delta->size() : 0;
    return merged(view, base.nameOrder(), base.size(),
                  view.delta ? view.delta->nameOrder() : nullptr, deltaCount, nameOf);
}

}  // namespace search
