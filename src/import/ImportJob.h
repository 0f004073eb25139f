#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>

#include "db/Database.h"
#include "import/Fetch.h"
#include "import/ShopPages.h"

namespace importer {

// The shop name as the user typed it, blanks (half- and full-width) trimmed off both ends.
QString TrimShopName(const QString& typed);

// True for a name that can stand as the first label of the shop's host: 1 to 63 ASCII letters,
// digits and hyphens, neither starting nor ending with a hyphen. It becomes part of a URL, so
// nothing else is let through.
bool IsValidShopName(const QString& name);

// The pause before fetching again after `failures` failed fetches in a row: 60 ms, doubling
// with every further failure, at most kMaxRetryPauseMs.
inline constexpr int kPagePauseMs = 60;
inline constexpr int kMaxRetryPauseMs = 3840;
int RetryPauseMs(int failures);

// Imports every product of a marketplace shop into 找链接 on its own database connection, so
// that every other connection sees each page as soon as it is committed. The run is a state
// machine driven by network replies and single-shot timers; nothing here blocks or pumps the
// event loop, and stop() ends a run at any moment.
class ImportJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Imported,     // the success box
        NoProducts,   // the shop announced no products
        Unreadable,   // a page ran the expressions into their limits
        NothingRead,  // products were announced, but no page held one that could be read
    };
    Q_ENUM(Outcome)

    ImportJob(const QString& databasePath, const QString& shopHostSuffix,
              QObject* parent = nullptr);
    ~ImportJob() override;

    // The connection is made when first needed: on a first run the page exists before the
    // database file does.
    bool databaseOpen() { return db_.isOpen() || db_.OpenDatabase(databasePath_); }
    bool isRunning() const { return state_ != State::Idle; }
    QString shopHostSuffix() const { return suffix_; }

    // Starts a run for a name that IsValidShopName accepts; false (and nothing happens) when
    // the name is not one, a run is going, or the database is not open.
    bool start(const QString& shopName);
    // Ends the run at once and silently: a pending request is aborted, a pending pause
    // cancelled. Pages already stored stay.
    void stop();

    QString shopUrl() const;  // "http://" + name + suffix + "/?search=y"
    QString pageUrl(int pageNumber) const;

    int announcedTotal() const { return total_; }
    int position() const { return position_; }
    int pageNumber() const { return pageNumber_; }

Q_SIGNALS:
    void shopTitleRead(const QString& title);
    // The run has read a positive total and is about to read the result pages.
    void totalAnnounced(int total);
    // Products seen so far (stored or skipped), after each page.
    void progressChanged(int position);
    // A fetch failed; the same address is asked for again after `pauseMs`.
    void retrying(int attempt, int pauseMs);
    void retryCleared();
    // The run is over. Emitted before the closing message box, so the page restores its
    // buttons first.
    void finished(importer::ImportJob::Outcome outcome);

private:
    enum class State { Idle, FirstPage, Pages };

    void fetchFirstPage();
    void onFirstPage(const FetchResult& result);
    void fetchPage();
    void onPage(const FetchResult& result);
    bool usable(const FetchResult& result) const;
    // Whether `result` answers what the job in `expected` asked for; a useless answer is asked
    // again after a pause.
    bool accept(const FetchResult& result, State expected);
    void nextPage();
    void retryLater();
    void clearFailures();
    void end(Outcome outcome);
    void showClosingBox(Outcome outcome);

    QString databasePath_;
    db::Database db_;
    QString suffix_;
    ShopPageReader reader_;
    FetchHandle fetch_;
    QTimer pause_;
    State state_ = State::Idle;
    QString shopName_;
    int total_ = 0;
    bool fresh_ = false;
    int pageNumber_ = 0;
    int position_ = 0;
    int failures_ = 0;
    QSet<QString> runLinks_;
};

}  // namespace importer
