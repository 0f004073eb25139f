#include "search/CatalogueSearch.h"

#include <QByteArray>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>

#include "db/Database.h"
#include "db/Schema.h"
#include "platform/BackgroundJob.h"
#include "platform/Memory.h"
#include "search/CatalogueOverlay.h"
#include "search/CopySchedule.h"
#include "search/CopyWork.h"
#include "search/NaturalOrder.h"
#include "search/ReadingScan.h"
#include "search/ScanScheduler.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"

namespace search {

// How often the copy looks for changes while nobody searches.
constexpr int kWatchMs = 1000;
// From about this many products SQLite's answer holds the window up for a moment (a tenth of a
// second at 50,000 rows, a second or two at 10^6), so RunSearchUnlessSlow waits for the copy.
constexpr qint64 kRowsWorthWaiting = 20000;

namespace {

std::vector<uint32_t> joined(FoundRows found) {
    std::vector<uint32_t> rows = std::move(found.contained);
    rows.insert(rows.end(), found.read.begin(), found.read.end());
    rows.insert(rows.end(), found.readOther.begin(), found.readOther.end());
    return rows;
}

using Step = CopySchedule::Step;

}  // namespace

struct CatalogueSearch::Impl {
    // What the work running on the worker was started with.
    struct Started {
        bool build = true;                          // else a fold
        std::optional<qint64> seen;                 // the change count seen as it started
        std::shared_ptr<const CatalogueView> from;  // the copy held as it started
    };

    Impl(CatalogueSearch* owner, QString databasePath, db::Database& db)
        : q(owner), path(std::move(databasePath)), connection(db.lifetime()) {}

    // Reads the change log's state (or data_version where the file has no counter); true when it
    // moved since the last look.
    bool poll() {
        db::Database* const db = open();
        if (!db) return false;
        const db::ChangeLogState state = db::readChangeLog(db->handle());
        const qint64 position = state.count >= 0 ? state.count : -2 - db->dataVersion();
        hasLog = state.count >= 0 && state.hasLog;
        if (seen == position) return false;
        seen = position;
        return true;
    }

    // The connection, or null once it is destroyed: from then on nothing is read through it, the
    // watch stops and every search answers nothing.
    db::Database* open() {
        db::Database* const db = connection.lock().get();
        if (!db) watchTimer.stop();
        return db;
    }

    bool current() const { return view && seen == view->position; }

    // Brings the copy up to the catalogue as the last poll saw it; false when only SQLite can
    // answer now. Only while the connection is open.
    bool bringUpToDate(db::Database& db) {
        if (!view) {
            requestBuild();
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
        if (!seen || view->position > *seen) seen = view->position;
        if (view->logRows > kRebuildLogRows) requestBuild();
    }

    // The log cannot bring the copy up to date: it is no use any more, and a new one is built
    // without it taking memory beside the new one (and beside SQLite's rows meanwhile).
    void dropStaleCopy() {
        view.reset();
        platform::returnFreeHeap();
        requestBuild();
    }

    void requestBuild() { carryOut(schedule.buildWanted(view != nullptr, seen)); }

    void requestFold() {
        if (!view || !hasLog) return requestBuild();
        carryOut(schedule.foldWanted());
    }

    // Does what the schedule said.
    void carryOut(Step step) {
        switch (step) {
            case Step::Nothing:
                return;
            case Step::QueueBuild:
                QMetaObject::invokeMethod(
                    q, [this] { carryOut(schedule.queuedBuildDue()); }, Qt::QueuedConnection);
                return;
            case Step::StartBuild:
                return startWork(true);
            case Step::StartFold:
                return startWork(false);
            case Step::AskFold:
                return requestFold();
        }
    }

    void startWork(bool build) {
        const bool tryCache = build && schedule.buildStarted();
        if (!build) schedule.foldStarted();
        started = Started{build, seen, view};
        // Where the file has no log, the position is read here, before the worker's read
        // transaction starts, so the copy holds at least everything committed up to it.
        if (!hasLog) poll();
        const qint64 fallbackPosition = seen.value_or(std::numeric_limits<qint64>::min());
        worker.start([this, build, tryCache, fallbackPosition, from = view,
                      file = path](const platform::BackgroundJob::Run& run) {
            const PostReport post = [this, &run](CopyReport report) {
                run.post([this, report] { take(report); });
            };
            bool stale = false;
            if (build)
                buildCopy(file, run.cancelled(), tryCache, fallbackPosition, post);
            else
                stale = foldCopy(file, run.cancelled(), from, post);
            return std::function<void()>([this, stale] { workEnded(stale); });
        });
    }

    void take(const CopyReport& report) {
        if (!report.view) return;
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
        // build goes on to make anyway.
        schedule.copyDelivered();
        Q_EMIT q->indexLoaded();
    }

    void workEnded(bool staleFold) {
        if (started.build && !view) schedule.buildFailed(started.seen);
        const bool stale = staleFold && view && view->base == started.from->base;
        const Step next = schedule.workEnded(stale);
        started = {};
        if (stale) return dropStaleCopy();
        platform::returnFreeHeap();
        carryOut(next);
        if (!schedule.copyOnItsWay() && !view) Q_EMIT q->copyUnavailable();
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
        if (schedule.working() || current()) return;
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
        for (const auto tier : {&FoundRows::read, &FoundRows::readOther}) {
            const std::vector<uint32_t> read = mergeInKeyOrder(*view, base.*tier, changed.*tier);
            entries.insert(entries.end(), read.begin(), read.end());
        }
        return SearchResult(*view, std::move(entries));
    }

    CatalogueSearch* q;
    QString path;
    std::weak_ptr<db::Database> connection;
    // What the last poll saw: the change count (data_version where the file has none), and
    // whether the file logs its changes.
    std::optional<qint64> seen;
    bool hasLog = false;
    // The copy: null until the first is there; whether it came from the cache file.
    std::shared_ptr<const CatalogueView> view;
    bool fromCache = false;
    // The natural order by name of the copy it was made from (allByName).
    std::weak_ptr<const CatalogueSnapshot> naturalOf;
    std::vector<uint32_t> naturalOrder;
    bool smartPinyin = true;
    ScanScheduler scans;
    QTimer watchTimer;
    CopySchedule schedule;
    Started started;
    // Last, so that it goes first: the work is cancelled and waited for while everything else
    // is whole, and what it posted goes with it.
    platform::BackgroundJob worker;
};

CatalogueSearch::CatalogueSearch(QString databasePath, db::Database& connection, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this, std::move(databasePath), connection)) {
    impl_->watchTimer.setInterval(kWatchMs);
    connect(&impl_->watchTimer, &QTimer::timeout, this, [this] { impl_->watch(); });
}

CatalogueSearch::~CatalogueSearch() {
    // Cancels and waits for running work while this object is still whole.
    impl_.reset();
}

QString CatalogueSearch::cacheFilePath(const QString& databasePath) {
    return snapshotCachePath(databasePath);
}

void CatalogueSearch::startLoading() {
    if (impl_->schedule.work() != CopySchedule::Work::NotStarted) return;
    impl_->poll();
    impl_->carryOut(impl_->schedule.start());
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
        if (unlessSlow && plain && impl_->schedule.copyOnItsWay() && impl_->largeCatalogue(*db))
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
