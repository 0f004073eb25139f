#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <vector>

#include "db/Database.h"
#include "importer/ShopPages.h"
#include "net/Fetch.h"

namespace importer {

// The shop name as the user typed it, blanks (half- and full-width) trimmed off both ends.
QString TrimShopName(const QString& typed);

// True for a name that can stand as the first label of the shop's host: 1 to 63 ASCII letters,
// digits and hyphens, neither starting nor ending with a hyphen. It becomes part of a URL, so
// nothing else is let through.
bool IsValidShopName(const QString& name);

// The shop name in what the user typed, which may be the shop's whole address: blanks trimmed,
// then from an address ("myshop.taobao.com", "http://myshop.taobao.com/", "https://…/x") the
// part before `shopHostSuffix`, or the host of an address with a scheme. A path is dropped only
// behind such an address; anything else comes back as typed, for IsValidShopName to judge.
QString ShopNameFromTyped(const QString& typed, const QString& shopHostSuffix);

// The pause before fetching again after `failures` failed fetches in a row: 60 ms, doubling
// with every further failure, at most kMaxRetryPauseMs.
inline constexpr int kPagePauseMs = 60;
inline constexpr int kMaxRetryPauseMs = 3840;
int RetryPauseMs(int failures);

// The job's connection waits at most this long for another connection's write lock inside one
// statement, so the window never stalls on it; a write that finds the lock taken is tried
// again every kLockRetryMs until kLockWaitLimitMs have passed.
inline constexpr int kBusyTimeoutMs = 20;
inline constexpr int kLockRetryMs = 100;
inline constexpr int kLockWaitLimitMs = 15000;

// What a run did, for the words of the page's closing message.
struct ImportSummary {
    int announced = 0;  // the total the shop announced
    int seen = 0;       // products read from the pages, stored or skipped
    int stored = 0;     // rows inserted into 找链接
    int skipped = 0;    // products left out because their link was met before
    bool fresh = false;
    bool pagesStarted = false;  // the catalogue was readied and result pages were being read
    net::FetchFailure fetchFailure = net::FetchFailure::None;  // for Outcome::FetchRefused
    bool databaseFull = false;  // the write failed for want of room (disk or size limit)
    QString databaseError;      // SQLite's message, for the database outcomes
    QString backupError;        // why the copy before the emptying failed, for BackupFailed
};

// Imports every product of a marketplace shop into 找链接 on its own database connection, so
// that every other connection sees each page as soon as it is committed. The run is a state
// machine driven by network replies and single-shot timers; nothing here blocks or pumps the
// event loop, and stop() ends a run at any moment. The job shows nothing itself: it asks its
// page through askAppendOrFresh() and waits until answerAppendOrFresh(), and tells how it
// ended through finished().
class ImportJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Imported,        // every page went in: the success box
        NoProducts,      // the shop announced no products
        Unreadable,      // a page ran the expressions into their limits
        NothingRead,     // products were announced, but no page held one that could be read
        FetchRefused,    // a fetch failed in a way no retry mends (summary.fetchFailure)
        ReadFailed,      // the catalogue could not be read
        PrepareFailed,   // emptying the catalogue or keeping the shop name failed; none stored
        BackupFailed,    // the copy before a fresh import's emptying failed; nothing deleted
        StoreFailed,     // a page could not be stored; the pages before it stay
        DatabaseLocked,  // another connection kept the write lock past the limit
    };
    Q_ENUM(Outcome)

    // Why a fetch is tried again.
    enum class RetryReason { NoAnswer, ServerError, BrokenTransfer, EmptyPage };
    Q_ENUM(RetryReason)

    ImportJob(const QString& databasePath, const QString& shopHostSuffix,
              QObject* parent = nullptr);
    ~ImportJob() override;

    // The connection is made when first needed: on a first run the page exists before the
    // database file does.
    bool databaseOpen();
    // The job's own connection, open or not; tests set limits on it (PRAGMA max_page_count).
    db::Database& connection() { return db_; }

    bool isRunning() const { return state_ != State::Idle; }
    // The run has asked askAppendOrFresh() and waits for the answer.
    bool awaitingAnswer() const { return state_ == State::Asking; }
    QString shopHostSuffix() const { return suffix_; }

    // How long a write waits for another connection's lock before the run ends, and how long
    // one fetch may take; both for tests that cannot wait the real times.
    void setLockWaitLimitMs(int ms) { lockWaitLimitMs_ = ms; }
    void setFetchTimeoutMs(int ms) { fetchTimeoutMs_ = ms; }

    // Starts a run for a name that IsValidShopName accepts; false (and nothing happens) when
    // the name is not one, a run is going, or the database is not open.
    bool start(const QString& shopName);
    // Ends the run at once and silently: a pending request is aborted, a pending pause or
    // question cancelled. Pages already stored stay.
    void stop();

    QString shopUrl() const;  // "http://" + name + suffix + "/?search=y"
    QString pageUrl(int pageNumber) const;

    int announcedTotal() const { return total_; }
    // Products stored by the current or last run (a stopped one keeps them).
    int storedCount() const { return stored_; }
    int position() const { return position_; }
    int pageNumber() const { return pageNumber_; }

public Q_SLOTS:
    // The page's answer to askAppendOrFresh(): true empties the catalogue first. Ignored
    // unless the run is waiting for it.
    void answerAppendOrFresh(bool fresh);

Q_SIGNALS:
    void shopTitleRead(const QString& title);
    // The catalogue holds products: append to them or start afresh? The run waits for
    // answerAppendOrFresh().
    void askAppendOrFresh();
    // The run has readied the catalogue and is about to read the result pages.
    void totalAnnounced(int total);
    // Products seen so far (stored or skipped), after each page.
    void progressChanged(int position);
    // A fetch failed; the same address is asked for again after `pauseMs`. `status` is the
    // HTTP status of a server error.
    void retrying(int attempt, int pauseMs, importer::ImportJob::RetryReason reason, int status);
    // Another connection holds the write lock; the write is tried again shortly.
    void databaseBusy(int attempt);
    void retryCleared();
    // The run is over, by itself (stop() ends it without this).
    void finished(importer::ImportJob::Outcome outcome, const importer::ImportSummary& summary);

private:
    enum class State { Idle, FirstPage, Asking, Preparing, Pages, Storing };

    void fetchFirstPage();
    void onFirstPage(const net::FetchResult& result);
    void prepare();
    void fetchPage();
    void onPage(const net::FetchResult& result);
    void storePage();
    // Whether `result` answers what the job in `expected` asked for. A useless answer is
    // asked again after a pause; one that asking again cannot mend ends the run.
    bool accept(const net::FetchResult& result, State expected);
    void nextPage();
    void retryLater(RetryReason reason, int status);
    void clearFailures();
    // A write found the lock taken: try again soon, or end the run once the limit has passed.
    void waitForLock();
    void clearLockWait();
    void end(Outcome outcome);
    void endWith(Outcome outcome, const WriteOutcome& write);

    QString databasePath_;
    db::Database db_;
    QString suffix_;
    ShopPageReader reader_;
    net::FetchHandle fetch_;
    QTimer pause_;
    State state_ = State::Idle;
    QString shopName_;
    int total_ = 0;
    bool fresh_ = false;
    int pageNumber_ = 0;
    int position_ = 0;
    int stored_ = 0;
    int skipped_ = 0;
    int failures_ = 0;
    int lockAttempts_ = 0;
    QElapsedTimer lockWait_;
    int lockWaitLimitMs_ = kLockWaitLimitMs;
    int fetchTimeoutMs_ = net::kFetchTimeoutMs;
    bool pagesStarted_ = false;
    net::FetchFailure refusal_ = net::FetchFailure::None;
    WriteOutcome lastWrite_;
    std::vector<ShopItem> pending_;  // the page being stored
    QSet<QString> runLinks_;
};

}  // namespace importer

// For queued connections and signal spies.
Q_DECLARE_METATYPE(importer::ImportSummary)
