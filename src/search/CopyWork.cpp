#include "search/CopyWork.h"

#include <QByteArray>
#include <QFileInfo>

#include "db/Schema.h"
#include "platform/Memory.h"
#include "search/CatalogueOverlay.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"

namespace search {

db::Connection openOnWorker(const QString& databasePath, int flags, int busyMs) {
    if (!QFileInfo(databasePath).isFile()) return nullptr;
    return db::openConnection(databasePath, flags | SQLITE_OPEN_NOMUTEX, busyMs);
}

bool foldCopy(const QString& databasePath, const std::atomic<bool>& cancel,
              const std::shared_ptr<const CatalogueView>& from, const PostReport& post) {
    const db::Connection handle = openOnWorker(databasePath, SQLITE_OPEN_READONLY);
    if (!handle) return false;
    const FoldResult folded = foldChangeLog(handle.get(), from, kFoldLogRows, cancel);
    if (folded.status == FoldStatus::Folded) post({folded.view, false, false, nullptr});
    return folded.status != FoldStatus::Folded && folded.status != FoldStatus::Failed;
}

namespace {

// The copy kept in the cache file, brought up to the catalogue by the log; true when it will do
// and no build need follow.
bool copyFromCache(sqlite3* handle, const QString& cachePath, qint64 born,
                   const std::atomic<bool>& cancel, const PostReport& post) {
    const db::ChangeLogState state = db::readChangeLog(handle);
    if (!state.hasLog) return false;
    CachedSnapshot cached =
        loadSnapshotCache(cachePath, {state.identity, born, state.cacheMark}, cancel);
    if (!cached.snapshot) return false;
    const FoldResult folded = foldChangeLog(
        handle, CatalogueView::of(cached.snapshot, cached.position), kFoldLogRows, cancel);
    if (folded.status != FoldStatus::Folded) return false;
    post({folded.view, true, true, nullptr});
    return folded.view->logRows <= kRebuildLogRows;
}

// The whole table, with the count it stands for, in one read: the lower half of the IDs and the
// upper half each on a connection and a thread of its own when both connections read the same
// state of the file (the same count: every change of the catalogue moves it).
std::shared_ptr<const CatalogueSnapshot> readWholeTable(const QString& file, sqlite3* handle,
                                                        const std::atomic<bool>& cancel,
                                                        db::ChangeLogState& state) {
    const db::Connection second = openOnWorker(file, SQLITE_OPEN_READONLY);
    const auto begin = [](sqlite3* h) {
        return h && sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    const auto commit = [](sqlite3* h) {
        if (h) sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    };
    if (!begin(handle)) return nullptr;
    const bool two = begin(second.get());
    state = db::readChangeLog(handle);
    std::shared_ptr<const CatalogueSnapshot> built;
    qint64 middle = 0;
    if (two && state.count >= 0 && db::readChangeLog(second.get()).count == state.count) {
        // Each in a query of its own: SQLite looks up a lone min() or max() in the rowid's
        // b-tree, but scans the whole table for the two together.
        const db::Statement range = db::prepare(
            handle, "select (select min(ID) from 找链接), (select max(ID) from 找链接)");
        if (range && sqlite3_step(range.get()) == SQLITE_ROW &&
            sqlite3_column_type(range.get(), 0) == SQLITE_INTEGER) {
            const qint64 lo = sqlite3_column_int64(range.get(), 0);
            const qint64 hi = sqlite3_column_int64(range.get(), 1);
            middle = lo + (hi - lo) / 2 + 1;
        }
    }
    if (middle != 0) {
        db::Statement lower = db::prepare(
            handle, "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID < ? order by ID");
        db::Statement upper = db::prepare(
            second.get(),
            "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID >= ? order by ID");
        if (lower && upper) {
            sqlite3_bind_int64(lower.get(), 1, middle);
            sqlite3_bind_int64(upper.get(), 1, middle);
            built = CatalogueSnapshot::loadRowRanges(lower.get(), upper.get(), cancel,
                                                     CatalogueSnapshot::NameOrder::Later);
        }
    } else {
        built = CatalogueSnapshot::load(handle, cancel);
    }
    commit(second.get());
    commit(handle);
    return built;
}

// After a build: the cache file written from `built`, and the log trimmed to it. The rows this
// copy holds are no longer needed by anyone who has it or its cache; a reader whose copy is
// older sees 已清理至 pass it and builds its own. The new cache's mark goes into the database in
// the same transaction, just before the file takes its place: from then on no older cache is
// taken, and this one is taken as soon as it is there. Where the database cannot be written, no
// cache is: nothing could tell it from one of an older copy of the file.
void writeCacheAndTrim(const QString& file, const QString& cachePath, qint64 born,
                       const std::shared_ptr<const CatalogueSnapshot>& built,
                       const db::ChangeLogState& state, qint64 position,
                       const std::atomic<bool>& cancel, const PostReport& post) {
    const db::Connection writer = openOnWorker(file, SQLITE_OPEN_READWRITE, 200);
    const bool mayWrite = writer && !sqlite3_db_readonly(writer.get(), "main");
    const QByteArray mark = newCacheMark();
    bool claimed = false;
    std::shared_ptr<const CatalogueSnapshot> keyOrdered;
    const auto claim = [&] {
        claimed = db::trimChangeLogForCache(writer.get(), position, mark);
        return claimed;
    };
    writeSnapshotCache(cachePath, *built, {{state.identity, born, mark}, position}, cancel,
                       mayWrite ? std::function<bool()>(claim) : nullptr, &keyOrdered);
    if (cancel) return;
    // The same rows in key order, where a scan of the rows their letters leave reads neighbours
    // instead of rows all over the copy: they take the built copy's place.
    if (keyOrdered && keyOrdered->size() == built->size())
        post({CatalogueView::of(keyOrdered, position), false, false, built});
    // Without a cache of its own the log is trimmed all the same: a cache left from before then
    // no longer finds the rows it needs, and is built anew.
    if (!claimed && mayWrite) db::trimChangeLog(writer.get(), position);
}

}  // namespace

void buildCopy(const QString& databasePath, const std::atomic<bool>& cancel, bool tryCache,
               qint64 fallbackPosition, const PostReport& post) {
    const db::Connection handle = openOnWorker(databasePath, SQLITE_OPEN_READONLY);
    if (!handle) return;
    const QString cachePath = snapshotCachePath(databasePath);
    const qint64 born = databaseBirthMs(databasePath);
    if (tryCache && copyFromCache(handle.get(), cachePath, born, cancel, post)) return;
    db::ChangeLogState state;
    const std::shared_ptr<const CatalogueSnapshot> built =
        readWholeTable(databasePath, handle.get(), cancel, state);
    platform::returnFreeHeap();  // the build's scratch, before anything else takes memory
    if (!built) return;
    const qint64 position = state.count >= 0 ? state.count : fallbackPosition;
    post({CatalogueView::of(built, position), true, false, nullptr});
    // The order by name only after the search has its copy: the batch-edit grid waits for it.
    if (!built->sortByName(cancel)) return;
    if (!state.hasLog || state.count < 0) return;
    writeCacheAndTrim(databasePath, cachePath, born, built, state, position, cancel, post);
}

}  // namespace search
