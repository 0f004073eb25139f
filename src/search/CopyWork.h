#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

#include "db/Sqlite.h"

// The worker's side of a search's copy: building it (from the cache file or the whole table),
// writing the cache file and trimming the log after a build, folding the log into it. Each runs
// on a thread of its own with connections of its own and hands what it makes to `post`, which
// takes it to the search's thread.
namespace search {

class CatalogueSnapshot;
struct CatalogueView;

// How many log rows are folded into the copy at once (reading the changed rows again by ID);
// past that the copy is built anew.
inline constexpr std::size_t kFoldLogRows = 65536;
// Past this many log rows behind its build, the copy is built anew in the background (while it
// goes on answering with the changes folded in), so that what a search reads again stays small
// and the log is trimmed.
inline constexpr std::size_t kRebuildLogRows = 4096;

// What the work hands over.
struct CopyReport {
    std::shared_ptr<const CatalogueView> view;
    bool fromBuild = false;  // a new base, not a fold of the old one
    bool fromCache = false;
    // Set when the view's base is this copy's rows in another layout (ranked the same).
    std::shared_ptr<const CatalogueSnapshot> replaces;
};
using PostReport = std::function<void(CopyReport)>;

// A build: the cache file when it will do (with `tryCache`), else the whole table in one read
// transaction; then the cache written again and the log trimmed to the new copy. Where the file
// has no change counter, the copy stands for `fallbackPosition`.
void buildCopy(const QString& databasePath, const std::atomic<bool>& cancel, bool tryCache,
               qint64 fallbackPosition, const PostReport& post);
// A fold of the log into `from`; true when the log cannot bring it up to date (a restore, a bulk
// write, a log trimmed past it or too long): the copy is to be built anew.
bool foldCopy(const QString& databasePath, const std::atomic<bool>& cancel,
              const std::shared_ptr<const CatalogueView>& from, const PostReport& post);

// A connection of the worker's own, to the database file only while it is a file: SQLite would
// open whatever stands at the path, and a FIFO put there would hold the worker (and the
// program's end, which waits for it) in the open for ever.
db::Connection openOnWorker(const QString& databasePath, int flags, int busyMs = 5000);

}  // namespace search
