#include "search/CatalogueSearch.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "db/Database.h"
#include "db/Schema.h"
#include "platform/Memory.h"
#include "search/CatalogueOverlay.h"
#include "search/NaturalOrder.h"
#include "search/ReadingScan.h"
#include "search/ScanScheduler.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"
#include "search/SnapshotMemory.h"

namespace search {

// How many log rows a search folds into the copy on the spot (reading the changed rows again by
// ID); past that the copy is built anew, and SQLite answers meanwhile.
constexpr std::size_t kFoldLogRows = 65536;
// Past this many log rows behind its build, the copy is built anew in the background (while it
// goes on answering with the changes folded in), so that what a search reads again stays small
// and the log is trimmed.
constexpr std::size_t kRebuildLogRows = 4096;
// How often the copy looks for changes while nobody searches.
constexpr int kWatchMs = 1000;
// From about this many products SQLite's answer holds the window up for a moment (a tenth of a
// second at 50,000 rows, a second or two at 10^6), so RunSearchUnlessSlow waits for the copy.
constexpr qint64 kRowsWorthWaiting = 20000;

namespace {

std::vector<uint32_t> joined(FoundRows found) {
    std::vector<uint32_t> rows = std::move(found.contained);
    rows.insert(rows.end(), found.read.begin(), found.read.end());
    return rows;
}

// What a worker posts back to the UI thread.
struct BuildReport {
    std::shared_ptr<const CatalogueView> view;
    bool fromBuild = false;  // a new base, not a fold of the old one
    bool fromCache = false;
    // Set when the view's base is this copy's rows in another layout (ranked the same).
    std::shared_ptr<const CatalogueSnapshot> replaces;
};

}  // namespace

struct CatalogueSearch::Impl {
    struct Job {
        std::atomic<bool> cancel{false};
        bool build = true;       // else a fold
        bool delivered = false;  // its copy is in place (what is left: the cache, the trim)
        // A fold's finding that the log cannot bring its base up to date (a restore, a bulk
        // write, a log trimmed past it or too long): the copy is built anew.
        std::atomic<bool> stale{false};
        std::shared_ptr<const CatalogueView> from;  // what a fold started from
        qint64 startedAt = 0;
        std::thread thread;
    };

    Impl(CatalogueSearch* owner, QString databasePath, db::Database& db)
        : q(owner), path(std::move(databasePath)), connection(db.lifetime()) {}

    ~Impl() {
        // The worker touches only its Job and posts to q, which outlives this; once it is
        // joined nothing refers to us any more, and its pending reports die with q.
        if (job) {
            job->cancel = true;
            job->thread.join();
        }
    }

    // Reads the change log's state (or data_version where the file has no counter); true when it
    // moved since the last look.
    bool poll() {
        db::Database* const db = open();
        if (!db) return false;
        const db::ChangeLogState state = db::readChangeLog(db->handle());
        const qint64 position = state.count >= 0 ? state.count : -2 - db->dataVersion();
        hasLog = state.count >= 0 && state.hasLog;
        if (position == seenPosition) return false;
        seenPosition = position;
        return true;
    }

    // The connection, or null once it is destroyed: from then on nothing is read through it, the
    // watch stops and every search answers nothing.
    db::Database* open() {
        db::Database* const db = connection.lock().get();
        if (!db) watchTimer.stop();
        return db;
    }

    bool current() const { return view && view->position == seenPosition; }

    // Brings the copy up to the catalogue as the last poll saw it; false when only SQLite can
    // answer now. Only while the connection is open.
    bool bringUpToDate(db::Database& db) {
        if (!view) {
            if (loadingStarted) requestBuild();
            return false;
        }
        if (current()) return true;
        if (!hasLog) {
            requestBuild();
            return false;
        }
        // Inside a transaction of its own the connection sees writes that may yet be rolled back
        // (and their counts used again): nothing it reads then is folded into the copy.
        if (!sqlite3_get_autocommit(db.handle())) return false;
        const std::atomic<bool> never{false};
        const FoldResult folded = foldChangeLog(db.handle(), view, kFoldLogRows, never);
        if (folded.status == FoldStatus::Failed) return false;
        if (folded.status != FoldStatus::Folded) {
            dropStaleCopy();
            return false;
        }
        install(folded.view);
        return true;
    }

    void install(std::shared_ptr<const CatalogueView> next) {
        view = std::move(next);
        if (view->position > seenPosition) seenPosition = view->position;
        if (view->logRows > kRebuildLogRows) requestBuild();
    }

    // The log cannot bring the copy up to date: it is no use any more, and a new one is built
    // without it taking memory beside the new one (and beside SQLite's rows meanwhile).
    void dropStaleCopy() {
        view.reset();
        platform::returnFreeHeap();
        requestBuild();
    }

    void requestBuild() {
        if (!loadingStarted) return;
        if (job) {
            // A build under way reads the catalogue as it is when it starts reading, and what
            // changes after that is folded in: another would only repeat it.
            if (!job->build || job->delivered) buildWanted = true;
            return;
        }
        // A build that came to nothing (the file unreadable now) is tried again after a change,
        // not at every keystroke.
        if (!view && failedAt == seenPosition) return;
        // Started from the event loop, not inside the search that asked: by then the caller has
        // let go of its rows of the copy just dropped, so the build does not grow beside it.
        if (buildQueued) return;
        buildQueued = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                buildQueued = false;
                if (!job)
                    startJob(true);
                else if (!job->build || job->delivered)
                    buildWanted = true;
            },
            Qt::QueuedConnection);
    }

    void requestFold() {
        if (!view || !hasLog) return requestBuild();
        if (job) {
            foldWanted = true;
            return;
        }
        startJob(false);
    }

    void startJob(bool build) {
        buildWanted = foldWanted = false;
        job = std::make_unique<Job>();
        job->build = build;
        job->startedAt = seenPosition;
        Job* running = job.get();
        CatalogueSearch* owner = q;
        // Where the file has no log, the position is read here, before the worker's read
        // transaction starts, so the copy holds at least everything committed up to it.
        if (!hasLog) poll();
        const qint64 fallbackPosition = seenPosition;
        const bool tryCache = !triedCache;
        triedCache = true;
        std::shared_ptr<const CatalogueView> from = view;
        running->from = from;
        const auto post = [owner, running](BuildReport report) {
            QMetaObject::invokeMethod(
                owner, [owner, running, report] { owner->impl_->take(running, report); },
                Qt::QueuedConnection);
        };
        running->thread = std::thread(
            [owner, running, post, build, tryCache, fallbackPosition, from, file = path] {
                if (build)
                    runBuild(file, *running, tryCache, fallbackPosition, post);
                else
                    runFold(file, *running, from, post);
                QMetaObject::invokeMethod(
                    owner, [owner, running] { owner->impl_->finishJob(running); },
                    Qt::QueuedConnection);
            });
    }

    // The worker's side of a fold: its own read-only connection.
    static void runFold(const QString& file, Job& job,
                        const std::shared_ptr<const CatalogueView>& from,
                        const std::function<void(BuildReport)>& post) {
        const db::Connection handle = openOnWorker(file, SQLITE_OPEN_READONLY);
        if (!handle) return;
        const FoldResult folded = foldChangeLog(handle.get(), from, kFoldLogRows, job.cancel);
        if (folded.status == FoldStatus::Folded)
            post({folded.view, false, false, nullptr});
        else if (folded.status != FoldStatus::Failed)
            job.stale = true;
    }

    // A connection of the worker's own, to the database file only while it is a file: SQLite
    // would open whatever stands at the path, and a FIFO put there would hold the worker (and
    // the program's end, which waits for it) in the open for ever.
    static db::Connection openOnWorker(const QString& file, int flags, int busyMs = 5000) {
        if (!QFileInfo(file).isFile()) return nullptr;
        return db::openConnection(file, flags | SQLITE_OPEN_NOMUTEX, busyMs);
    }

    // The worker's side of a build: the cache file when it will do, else the whole table in one
    // read transaction; then the cache written again and the log trimmed to the new copy.
    static void runBuild(const QString& file, const Job& job, bool tryCache,
                         qint64 fallbackPosition, const std::function<void(BuildReport)>& post) {
        const db::Connection handle = openOnWorker(file, SQLITE_OPEN_READONLY);
        if (!handle) return;
        const QString cachePath = snapshotCachePath(file);
        const qint64 born = databaseBirthMs(file);
        if (tryCache) {
            const db::ChangeLogState state = db::readChangeLog(handle.get());
            if (state.hasLog) {
                CachedSnapshot cached = loadSnapshotCache(
                    cachePath, {state.identity, born, state.cacheMark}, job.cancel);
                if (cached.snapshot) {
                    const FoldResult folded = foldChangeLog(
                        handle.get(), CatalogueView::of(cached.snapshot, cached.position),
                        kFoldLogRows, job.cancel);
                    if (folded.status == FoldStatus::Folded) {
                        post({folded.view, true, true, nullptr});
                        if (folded.view->logRows <= kRebuildLogRows) return;
                    }
                }
            }
        }
        db::ChangeLogState state;
        const std::shared_ptr<const CatalogueSnapshot> built =
            readWholeTable(file, handle.get(), job.cancel, state);
        platform::returnFreeHeap();  // the build's scratch, before anything else takes memory
        if (!built) return;
        const qint64 position = state.count >= 0 ? state.count : fallbackPosition;
        post({CatalogueView::of(built, position), true, false, nullptr});
        // The order by name only after the search has its copy: the batch-edit grid waits for it.
        if (!built->sortByName(job.cancel)) return;
        if (!state.hasLog || state.count < 0) return;
        // The rows this copy holds are no longer needed by anyone who has it or its cache; a
        // reader whose copy is older sees 已清理至 pass it and builds its own. The new cache's mark
        // goes into the database in the same transaction, just before the file takes its place:
        // from then on no older cache is taken, and this one is taken as soon as it is there.
        // Where the database cannot be written, no cache is: nothing could tell it from one of
        // an older copy of the file.
        const db::Connection writer = openOnWorker(file, SQLITE_OPEN_READWRITE, 200);
        const bool mayWrite = writer && !sqlite3_db_readonly(writer.get(), "main");
        const QByteArray mark = newCacheMark();
        bool claimed = false;
        std::shared_ptr<const CatalogueSnapshot> keyOrdered;
        const auto claim = [&] {
            claimed = db::trimChangeLogForCache(writer.get(), position, mark);
            return claimed;
        };
        writeSnapshotCache(cachePath, *built, {{state.identity, born, mark}, position}, job.cancel,
                           mayWrite ? std::function<bool()>(claim) : nullptr, &keyOrdered);
        if (job.cancel) return;
        // The same rows in key order, where a scan of the rows their letters leave reads
        // neighbours instead of rows all over the copy: they take the built copy's place.
        if (keyOrdered && keyOrdered->size() == built->size())
            post({CatalogueView::of(keyOrdered, position), false, false, built});
        // Without a cache of its own the log is trimmed all the same: a cache left from before
        // then no longer finds the rows it needs, and is built anew.
        if (!claimed && mayWrite) db::trimChangeLog(writer.get(), position);
    }

    // The whole table, with the count it stands for, in one read: the lower half of the IDs and
    // the upper half each on a connection and a thread of its own when both connections read the
    // same state of the file (the same count: every change of the catalogue moves it).
    static std::shared_ptr<const CatalogueSnapshot> readWholeTable(const QString& file,
                                                                   sqlite3* handle,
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

    void take(Job* from, const BuildReport& report) {
        if (job.get() != from || !report.view) return;
        if (report.replaces) {
            // What the view folded since stays: the rows, and so their ranks, are the same.
            if (!view || view->base != report.replaces) return;
            auto next = std::make_shared<CatalogueView>(*view);
            next->base = report.view->base;
            view = std::move(next);
            return;
        }
        if (!report.fromBuild) {
            // A fold made in the background: of use when it is of the copy still held and newer
            // than what a search folded meanwhile.
            if (!view || view->base != report.view->base || report.view->position <= view->position)
                return;
            install(report.view);
            Q_EMIT q->changesFolded();
            return;
        }
        // A build (or the cache) started after whatever made the copy held now: it replaces it,
        // and a fold brings it up to the catalogue at the next search.
        view.reset();
        fromCache = report.fromCache;
        install(report.view);
        // Only now: a copy from the cache far behind the log asks for a build above, which this
        // job goes on to make anyway.
        from->delivered = true;
        Q_EMIT q->indexLoaded();
    }

    void finishJob(Job* from) {
        if (job.get() != from) return;
        job->thread.join();  // it has nothing left to do but return
        if (job->build && !view) failedAt = job->startedAt;
        const bool stale = job->stale && view && view->base == job->from->base;
        job.reset();
        if (stale) return dropStaleCopy();
        platform::returnFreeHeap();
        if (buildWanted)
            startJob(true);
        else if (foldWanted)
            requestFold();
        if (!copyOnItsWay() && !view) Q_EMIT q->copyUnavailable();
    }

    // Whether a build that will bring a copy is running or about to start (queued, or wanted
    // once the job running now is over).
    bool copyOnItsWay() const {
        return buildQueued || buildWanted || (job && job->build && !job->delivered);
    }

    // Whether SQLite's answer would take a moment: the highest ID stands for the row count
    // (costs one look down the table's b-tree).
    bool largeCatalogue(db::Database& db) {
        const db::Statement last = db::prepare(db.handle(), "select max(ID) from 找链接");
        return last && sqlite3_step(last.get()) == SQLITE_ROW &&
               sqlite3_column_int64(last.get(), 0) >= kRowsWorthWaiting;
    }

    // Looks at the log while nobody searches, and folds what it finds in the background.
    void watch() {
        const bool moved = poll();
        if (job || current()) return;
        if (view && hasLog)
            requestFold();
        else if (moved || view)
            requestBuild();
    }

    // The search on the view: its base less the rows changed since, and the changed rows.
    SearchResult search(const Needle& needle, const ReadingNeedle* readings) {
        FoundRows base = scans.scan(*view->base, needle, readings);
        if (!view->delta && view->removed.empty())
            return SearchResult(view->base, joined(std::move(base)));
        FoundRows changed;
        if (view->delta) changed = scans.scan(*view->delta, needle, readings);
        std::vector<uint32_t> entries = mergeInKeyOrder(*view, base.contained, changed.contained);
        const std::vector<uint32_t> read = mergeInKeyOrder(*view, base.read, changed.read);
        entries.insert(entries.end(), read.begin(), read.end());
        return SearchResult(*view, std::move(entries));
    }

    CatalogueSearch* q;
    QString path;
    std::weak_ptr<db::Database> connection;
    std::shared_ptr<const CatalogueView> view;  // null until the first copy is there
    // The natural order by name of the copy it was made from (allByName).
    std::weak_ptr<const CatalogueSnapshot> naturalOf;
    std::vector<uint32_t> naturalOrder;
    qint64 seenPosition = std::numeric_limits<qint64>::min();  // as last polled
    qint64 failedAt = std::numeric_limits<qint64>::max();      // where the last build failed
    bool hasLog = false;
    bool loadingStarted = false;
    bool triedCache = false;
    bool buildWanted = false;
    bool buildQueued = false;
    bool foldWanted = false;
    bool smartPinyin = true;
    bool fromCache = false;
    std::unique_ptr<Job> job;
    ScanScheduler scans;
    QTimer watchTimer;
};

CatalogueSearch::CatalogueSearch(QString databasePath, db::Database& connection, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this, std::move(databasePath), connection)) {
    impl_->watchTimer.setInterval(kWatchMs);
    connect(&impl_->watchTimer, &QTimer::timeout, this, [this] { impl_->watch(); });
}

CatalogueSearch::~CatalogueSearch() {
    // Joins a running job while this object is still whole.
    impl_.reset();
}

void CatalogueSearch::startLoading() {
    if (impl_->loadingStarted) return;
    impl_->loadingStarted = true;
    impl_->poll();
    impl_->requestBuild();
    impl_->watchTimer.start();
}

bool CatalogueSearch::indexReady() const {
    return impl_->view && (impl_->current() || impl_->hasLog) && !impl_->connection.expired();
}

void CatalogueSearch::catalogueChanged() {
    if (!impl_->open()) return;
    impl_->poll();
    if (!impl_->current()) impl_->requestFold();
}

SearchResult CatalogueSearch::RunSearch(const QString& text) { return *run(text, false); }

std::optional<SearchResult> CatalogueSearch::RunSearchUnlessSlow(const QString& text) {
    return run(text, true);
}

std::optional<SearchResult> CatalogueSearch::run(const QString& text, bool unlessSlow) {
    db::Database* const db = impl_->open();
    if (!db) return SearchResult();
    impl_->poll();
    const QByteArray utf8 = text.toUtf8();
    // Wildcards are SQLite's to interpret; LIKE stops reading its pattern at a NUL.
    const bool plain =
        !utf8.isEmpty() && !utf8.contains('%') && !utf8.contains('_') && !utf8.contains('\0');
    // Until the copy is ready, SQLite answers with both rules as well, so that the first
    // keystrokes find what later ones will.
    const bool readings = plain && impl_->smartPinyin;
    if (!plain || !impl_->bringUpToDate(*db)) {
        if (unlessSlow && plain && impl_->copyOnItsWay() && impl_->largeCatalogue(*db))
            return std::nullopt;
        return SearchResult(readings ? searchWithSqlAndReadings(*db, text)
                                     : searchWithSql(*db, text));
    }
    if (!readings) return impl_->search(makeNeedle(utf8), nullptr);
    const ReadingNeedle readingNeedle(text);
    return impl_->search(makeNeedle(utf8), readingNeedle.canMatch() ? &readingNeedle : nullptr);
}

void CatalogueSearch::setSmartPinyin(bool on) { impl_->smartPinyin = on; }

bool CatalogueSearch::smartPinyin() const { return impl_->smartPinyin; }

void CatalogueSearch::setScanOptions(ScanOptions options) { impl_->scans.setOptions(options); }

ScanOptions CatalogueSearch::scanOptions() const { return impl_->scans.options(); }

SearchResult CatalogueSearch::allByName() {
    db::Database* const db = impl_->open();
    if (!db) return SearchResult();
    impl_->poll();
    if (!impl_->bringUpToDate(*db) || !impl_->view->base->waitForNameOrder())
        return SearchResult(allProductsByName(*db));
    const CatalogueView& view = *impl_->view;
    // The copy keeps BINARY order by name, as SQLite sorts; the grid shows the natural one, made
    // once for each built copy.
    if (impl_->naturalOf.lock() != view.base) {
        impl_->naturalOrder = NaturalNameOrder(*view.base);
        impl_->naturalOf = view.base;
    }
    if (!view.delta && view.removed.empty()) return SearchResult(view.base, impl_->naturalOrder);
    return SearchResult(view, NaturalEntries(view, impl_->naturalOrder));
}

bool CatalogueSearch::copyFromCache() const { return impl_->view && impl_->fromCache; }

bool CatalogueSearch::copyHeldByKey() const {
    return impl_->view && impl_->view->base->heldByKey();
}

std::size_t CatalogueSearch::copyBytes() const {
    if (!impl_->view) return 0;
    return impl_->view->base->memoryBytes() +
           (impl_->view->delta ? impl_->view->delta->memoryBytes() : 0);
}

}  // namespace search
