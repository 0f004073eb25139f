#include "finder/CatalogueSearch.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ReadingScan.h"
#include "finder/SearchScan.h"
#include "finder/SearchSnapshot.h"

namespace finder {

// ---- SearchResult ----

SearchResult::SearchResult(std::shared_ptr<const CatalogueSnapshot> snapshot,
                           std::vector<uint32_t> rows)
    : snapshot_(std::move(snapshot)), indices_(std::move(rows)) {}

SearchResult::SearchResult(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}

int SearchResult::size() const {
    return static_cast<int>(snapshot_ ? indices_.size() : rows_.size());
}

QString SearchResult::name(int row) const {
    return snapshot_ ? snapshot_->name(indices_[static_cast<std::size_t>(row)])
                     : rows_[static_cast<std::size_t>(row)].name;
}

QString SearchResult::link(int row) const {
    return snapshot_ ? snapshot_->link(indices_[static_cast<std::size_t>(row)])
                     : rows_[static_cast<std::size_t>(row)].link;
}

QString SearchResult::key(int row) const {
    return snapshot_ ? snapshot_->key(indices_[static_cast<std::size_t>(row)])
                     : rows_[static_cast<std::size_t>(row)].key;
}

qint64 SearchResult::id(int row) const {
    return snapshot_ ? snapshot_->id(indices_[static_cast<std::size_t>(row)])
                     : rows_[static_cast<std::size_t>(row)].id;
}

// ---- The SQLite path ----

namespace {

using db::prepare;
using db::Statement;

// NULL reads as the empty text, like every text column the program reads.
QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

struct ColumnIndex {
    int id = -1, name = -1, key = -1, link = -1;
};

ProductRow readRow(sqlite3_stmt* stmt, ColumnIndex c) {
    auto text = [stmt](int column) { return column < 0 ? QString() : columnText(stmt, column); };
    ProductRow row;
    row.id = c.id < 0 ? 0 : sqlite3_column_int64(stmt, c.id);
    row.name = text(c.name);
    row.key = text(c.key);
    row.link = text(c.link);
    return row;
}

std::vector<ProductRow> readRows(sqlite3_stmt* stmt, ColumnIndex c) {
    std::vector<ProductRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(readRow(stmt, c));
    // A failing step ends the walk: what was read so far is what the list shows.
    return rows;
}

bool bindPattern(sqlite3_stmt* stmt, int count, const QString& text, QByteArray& pattern) {
    pattern = '%' + text.toUtf8() + '%';
    for (int i = 1; i <= count; ++i)
        if (sqlite3_bind_text(stmt, i, pattern.constData(), static_cast<int>(pattern.size()),
                              SQLITE_STATIC) != SQLITE_OK)
            return false;
    return true;
}

}  // namespace

std::vector<ProductRow> searchWithSql(db::Database& db, const QString& text) {
    Statement stmt = prepare(db.handle(),
                             "select ID, 商品名称, 拼音, 商品网址 from 找链接"
                             " where 拼音 like ? or 商品名称 like ? order by 拼音 asc, ID asc");
    QByteArray pattern;
    if (!stmt || !bindPattern(stmt.get(), 2, text, pattern)) return {};
    return readRows(stmt.get(), {0, 1, 2, 3});
}

std::vector<ProductRow> searchWithSqlAndReadings(db::Database& db, const QString& text) {
    const ReadingNeedle readings(text);
    if (!readings.canMatch()) return searchWithSql(db, text);
    // One walk in the finder's order gives both: the rows of searchWithSql's condition, flagged,
    // and the others, whose names are read here.
    Statement stmt = prepare(db.handle(),
                             "select ID, 商品名称, 拼音, 商品网址,"
                             " (拼音 like ?1 or 商品名称 like ?1) is 1 from 找链接"
                             " order by 拼音 asc, ID asc");
    QByteArray pattern;
    if (!stmt || !bindPattern(stmt.get(), 1, text, pattern)) return {};
    std::vector<ProductRow> rows;
    std::vector<ProductRow> readOnly;
    sqlite3_stmt* st = stmt.get();
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 4)) {
            rows.push_back(readRow(st, {0, 1, 2, 3}));
            continue;
        }
        const auto* name = static_cast<const unsigned char*>(sqlite3_column_text(st, 1));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
        if (readings.matchesName(name, bytes)) readOnly.push_back(readRow(st, {0, 1, 2, 3}));
    }
    rows.insert(rows.end(), std::make_move_iterator(readOnly.begin()),
                std::make_move_iterator(readOnly.end()));
    return rows;
}

std::vector<ProductRow> allProductsByName(db::Database& db) {
    Statement stmt = prepare(db.handle(), "select * from 找链接 order by 商品名称 asc, ID asc");
    if (!stmt) return {};
    ColumnIndex c;
    for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
        const QString column = QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            c.id = i;
        else if (column == u"商品名称")
            c.name = i;
        else if (column == u"拼音")
            c.key = i;
        else if (column == u"商品网址")
            c.link = i;
    }
    return readRows(stmt.get(), c);
}

std::vector<ProductRow> allProductsByKey(db::Database& db) {
    Statement stmt = prepare(
        db.handle(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 order by 拼音 asc, ID asc");
    if (!stmt) return {};
    return readRows(stmt.get(), {0, 1, 2, 3});
}

// ---- CatalogueSearch ----

namespace {

// One helper thread kept for the life of the search, so that a keystroke does not pay for
// starting a thread.
class ScanHelper {
public:
    ScanHelper() = default;
    ScanHelper(const ScanHelper&) = delete;
    ScanHelper& operator=(const ScanHelper&) = delete;
    ~ScanHelper() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Runs `theirs` on the helper thread while the caller runs `ours`; returns when both are done.
    void runAlongside(const std::function<void()>& theirs, const std::function<void()>& ours) {
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        {
            std::lock_guard lock(mutex_);
            job_ = &theirs;
        }
        wake_.notify_one();
        ours();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
            if (stop_) return;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};

// The worker's side of a build: its own read-only connection, closed before it reports.
std::shared_ptr<const CatalogueSnapshot> loadSnapshot(const QString& path,
                                                      const std::atomic<bool>& cancel) {
    const db::Connection handle =
        db::openConnection(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    return handle ? CatalogueSnapshot::load(handle.get(), cancel) : nullptr;
}

}  // namespace

// Below one row in this many, scanning only the values the rows' letters leave is faster than
// scanning all of them (measured on the benchmark's catalogue).
constexpr std::size_t kFewRowsToContain = 32;
constexpr std::size_t kFewRowsToRead = 16;
// A catalogue scanned by two threads is cut into this many pieces.
constexpr std::size_t kScanPieces = 8;

// The rows of [begin, end) that contain the needle, and with `readings` the others whose name
// reads as it, each in key order.
void scanPart(const CatalogueSnapshot& s, const Needle& needle, const ReadingNeedle* readings,
              uint32_t begin, uint32_t end, std::vector<uint32_t>& contained,
              std::vector<uint32_t>& read) {
    // One letter or digit is settled by the rows' letters: the first keystroke of most
    // searches, and the one that finds the most rows. A reading of one letter is too.
    const int likeBit = likeLetterBit(needle);
    if (likeBit >= 0) {
        const bool letter = likeBit < CatalogueSnapshot::kLikeDigitBit;
        scanLetterRows(s, likeBit,
                       readings && letter ? CatalogueSnapshot::kReadingLetterBit + likeBit : -1,
                       begin, end, contained, read);
        if (readings && !letter)
            scanReadingRows(s, *readings, begin, end, contained.data(),
                            contained.data() + contained.size(), read);
        return;
    }
    // Otherwise the rows' letters pick the values worth reading: only those with every letter
    // of the needle can contain it (an all-letter needle rules out nearly every name, whose
    // letters are in its key), only names with the letters every reading of it begins a
    // character with can read as it. When few are left, only they are touched; when many are,
    // one scan of all costs less than one of each (and touches much the same memory).
    const uint64_t likeNeed = likeLetters(needle);
    const uint64_t readNeed = readings ? uint64_t{readings->requiredLetters()}
                                             << CatalogueSnapshot::kReadingLetterBit
                                       : 0;
    const std::size_t rows = end - begin;
    std::vector<uint32_t> keyRows;
    std::vector<uint32_t> nameRows;
    {
        std::vector<uint32_t> may;
        const auto scanOne = [&](Field field, const uint64_t* letters,
                                 std::vector<uint32_t>& found) {
            if (likeNeed &&
                fewRowsWithLetters(letters, begin, end, likeNeed, rows / kFewRowsToContain, may))
                scanFieldList(s, field, needle, may.data(), may.data() + may.size(), found);
            else
                scanField(s, field, needle, begin, end, found);
        };
        scanOne(Field::Key, s.keyLetters(), keyRows);
        scanOne(Field::Name, s.nameLetters(), nameRows);
    }
    appendUnion(keyRows, nameRows, contained);
    if (!readings) return;
    // Those the first rule found are not read again.
    std::vector<uint32_t> mayRead;
    if (readNeed && fewRowsWithLetters(s.nameLetters(), begin, end, readNeed,
                                       rows / kFewRowsToRead + contained.size(), mayRead)) {
        const auto kept = std::set_difference(mayRead.begin(), mayRead.end(), contained.begin(),
                                              contained.end(), mayRead.begin());
        scanReadingRowList(s, *readings, mayRead.data(), mayRead.data() + (kept - mayRead.begin()),
                           read);
    } else {
        scanReadingRows(s, *readings, begin, end, contained.data(),
                        contained.data() + contained.size(), read);
    }
}

struct CatalogueSearch::Impl {
    struct Build {
        std::atomic<bool> cancel{false};
        quint64 epoch = 0;
        std::thread thread;
    };

    Impl(CatalogueSearch* owner, QString databasePath, db::Database& db)
        : q(owner), path(std::move(databasePath)), connection(db) {}

    ~Impl() {
        // The worker touches only its Build and posts to q, which outlives this; once it is
        // joined nothing refers to us any more, and its pending report dies with q.
        if (build) {
            build->cancel = true;
            build->thread.join();
        }
    }

    bool current() const { return snapshot && snapshotEpoch == changeEpoch; }

    // True when another connection committed something since the last look.
    // The catalogue's own change counter, so that writes to other tables (the window's place,
    // the clock's look, the shop name) leave the copy alone; data_version where a file has no
    // counter (an older one opened read-only).
    bool pollVersion() {
        const qint64 counted = db::catalogueChangeCount(connection);
        const qint64 version = counted >= 0 ? counted : -2 - connection.dataVersion();
        if (version == seenVersion) return false;
        seenVersion = version;
        return true;
    }

    void markChanged() {
        ++changeEpoch;
        if (loadingStarted) startBuild();
    }

    void startBuild() {
        if (build) {
            // The running build may have read the table before the change: let it stop early,
            // throw its result away and build again when it reports.
            build->cancel = true;
            rebuildWanted = true;
            return;
        }
        // The version is read before the worker's read transaction starts, so the snapshot holds
        // at least everything committed up to it, and any later commit moves it.
        if (pollVersion()) ++changeEpoch;
        build = std::make_unique<Build>();
        build->epoch = changeEpoch;
        Build* job = build.get();
        CatalogueSearch* owner = q;
        job->thread = std::thread([owner, job, file = path] {
            std::shared_ptr<const CatalogueSnapshot> loaded = loadSnapshot(file, job->cancel);
            QMetaObject::invokeMethod(
                owner, [owner, job, loaded] { owner->impl_->finishBuild(job, loaded); },
                Qt::QueuedConnection);
        });
    }

    void finishBuild(Build* job, std::shared_ptr<const CatalogueSnapshot> loaded) {
        if (build.get() != job) return;
        build->thread.join();  // it has nothing left to do but return
        const quint64 epoch = build->epoch;
        const bool cancelled = build->cancel;
        build.reset();
        const bool accepted = loaded && !cancelled && epoch == changeEpoch;
        if (accepted) {
            snapshot = std::move(loaded);
            snapshotEpoch = epoch;
        }
        if (rebuildWanted) {
            rebuildWanted = false;
            startBuild();
        }
        if (accepted) Q_EMIT q->indexLoaded();
    }

    // The rows containing the needle in key order, then, with `readings`, the other rows whose
    // name reads as it, in key order too.
    std::vector<uint32_t> scan(const CatalogueSnapshot& s, const Needle& needle,
                               const ReadingNeedle* readings) {
        const auto both = [&](uint32_t begin, uint32_t end, std::vector<uint32_t>& contained,
                              std::vector<uint32_t>& read) {
            scanPart(s, needle, readings, begin, end, contained, read);
        };
        std::vector<uint32_t> rows;
        std::vector<uint32_t> read;
        const uint32_t count = s.size();
        if (count < 2 || s.textSize() < parallelScanBytes()) {
            both(0, count, rows, read);
            rows.insert(rows.end(), read.begin(), read.end());
            return rows;
        }
        // Two threads take the pieces (of about equal bytes) one at a time, so that neither
        // waits for the other when one part of the catalogue costs more than another; the
        // pieces' rows come back in order.
        const std::size_t total = s.textSize();
        uint32_t bounds[kScanPieces + 1] = {};
        bounds[kScanPieces] = count;
        for (std::size_t k = 1; k < kScanPieces; ++k) {
            uint32_t lo = bounds[k - 1];
            uint32_t hi = count;  // textBefore(lo) <= target < textBefore(hi)
            const std::size_t target = total / kScanPieces * k;
            while (hi - lo > 1) {
                const uint32_t m = lo + (hi - lo) / 2;
                (s.textBefore(m) <= target ? lo : hi) = m;
            }
            bounds[k] = lo;
        }
        std::vector<uint32_t> pieceRows[kScanPieces];
        std::vector<uint32_t> pieceRead[kScanPieces];
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < kScanPieces;)
                both(bounds[k], bounds[k + 1], pieceRows[k], pieceRead[k]);
        };
        helper.runAlongside(work, work);
        std::size_t found = 0;
        for (std::size_t k = 0; k < kScanPieces; ++k)
            found += pieceRows[k].size() + pieceRead[k].size();
        rows.reserve(found);
        for (const auto& piece : pieceRows) rows.insert(rows.end(), piece.begin(), piece.end());
        for (const auto& piece : pieceRead) rows.insert(rows.end(), piece.begin(), piece.end());
        return rows;
    }

    CatalogueSearch* q;
    QString path;
    db::Database& connection;
    std::shared_ptr<const CatalogueSnapshot> snapshot;
    quint64 changeEpoch = 0;    // moves with every change seen
    quint64 snapshotEpoch = 0;  // the epoch the snapshot was built for
    qint64 seenVersion = -2;    // data_version as last read; -2 before the first look
    bool loadingStarted = false;
    bool rebuildWanted = false;
    bool smartPinyin = true;
    std::unique_ptr<Build> build;
    ScanHelper helper;
};

CatalogueSearch::CatalogueSearch(QString databasePath, db::Database& connection, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this, std::move(databasePath), connection)) {}

CatalogueSearch::~CatalogueSearch() {
    // Joins a running build while this object is still whole.
    impl_.reset();
}

void CatalogueSearch::startLoading() {
    impl_->loadingStarted = true;
    if (!impl_->build && !impl_->current()) impl_->startBuild();
}

bool CatalogueSearch::indexReady() const { return impl_->current(); }

void CatalogueSearch::catalogueChanged() {
    // A writer with a connection of its own also moves data_version: take that in now, so that
    // one change makes one rebuild, not two.
    impl_->pollVersion();
    impl_->markChanged();
}

SearchResult CatalogueSearch::RunSearch(const QString& text) {
    if (impl_->pollVersion()) impl_->markChanged();
    const QByteArray utf8 = text.toUtf8();
    // Wildcards are SQLite's to interpret; LIKE stops reading its pattern at a NUL.
    const bool plain =
        !utf8.isEmpty() && !utf8.contains('%') && !utf8.contains('_') && !utf8.contains('\0');
    // Until the copy is ready, SQLite answers with both rules as well, so that the first
    // keystrokes find what later ones will.
    const bool readings = plain && impl_->smartPinyin;
    if (!plain || !impl_->current())
        return SearchResult(readings ? searchWithSqlAndReadings(impl_->connection, text)
                                     : searchWithSql(impl_->connection, text));
    if (!readings)
        return SearchResult(impl_->snapshot,
                            impl_->scan(*impl_->snapshot, makeNeedle(utf8), nullptr));
    const ReadingNeedle readingNeedle(text);
    return SearchResult(impl_->snapshot,
                        impl_->scan(*impl_->snapshot, makeNeedle(utf8),
                                    readingNeedle.canMatch() ? &readingNeedle : nullptr));
}

void CatalogueSearch::setSmartPinyin(bool on) { impl_->smartPinyin = on; }

bool CatalogueSearch::smartPinyin() const { return impl_->smartPinyin; }

SearchResult CatalogueSearch::allByName() {
    if (impl_->pollVersion()) impl_->markChanged();
    if (!impl_->current()) return SearchResult(allProductsByName(impl_->connection));
    return SearchResult(impl_->snapshot, impl_->snapshot->nameOrder());
}

}  // namespace finder
