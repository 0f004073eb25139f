#include "importer/ImportJob.h"

#include <algorithm>

namespace importer {

QString TrimShopName(const QString& typed) {
    // QString::trimmed() takes every Unicode blank, the full-width space U+3000 among them.
    return typed.trimmed();
}

bool IsValidShopName(const QString& name) {
    if (name.isEmpty() || name.size() > 63) return false;
    if (name.startsWith(u'-') || name.endsWith(u'-')) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok) return false;
    }
    return true;
}

QString ShopNameFromTyped(const QString& typed, const QString& shopHostSuffix) {
    const QString trimmed = TrimShopName(typed);
    QStringView rest(trimmed);
    bool hadScheme = false;
    for (const QStringView scheme : {QStringView(u"http://"), QStringView(u"https://")}) {
        if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = rest.sliced(scheme.size());
            hadScheme = true;
            break;
        }
    }
    qsizetype hostEnd = 0;
    while (hostEnd < rest.size() && rest[hostEnd] != u'/' && rest[hostEnd] != u'?' &&
           rest[hostEnd] != u'#')
        ++hostEnd;
    const QStringView host = rest.first(hostEnd);
    if (!shopHostSuffix.isEmpty() && host.size() > shopHostSuffix.size() &&
        host.endsWith(shopHostSuffix, Qt::CaseInsensitive))
        return host.chopped(shopHostSuffix.size()).toString();
    if (hadScheme) return host.toString();
    // Not an address of the shop: the name must stand as typed, path and all.
    return trimmed;
}

int RetryPauseMs(int failures) {
    int pause = kPagePauseMs;
    for (int i = 1; i < failures && pause < kMaxRetryPauseMs; ++i) pause *= 2;
    return std::min(pause, kMaxRetryPauseMs);
}

ImportJob::ImportJob(const QString& databasePath, const QString& shopHostSuffix, QObject* parent)
    : QObject(parent), databasePath_(databasePath), suffix_(shopHostSuffix) {
    databaseOpen();
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [this] {
        switch (state_) {
            case State::FirstPage:
                fetchFirstPage();
                break;
            case State::Preparing:
                prepare();
                break;
            case State::Pages:
                fetchPage();
                break;
            case State::Storing:
                storePage();
                break;
            case State::Idle:
            case State::Asking:
                break;
        }
    });
}

ImportJob::~ImportJob() { stop(); }

bool ImportJob::databaseOpen() {
    if (db_.isOpen()) return true;
    if (!db_.OpenDatabase(databasePath_)) return false;
    // Waiting for another connection's lock inside a statement would stall the window; the
    // job waits between tries instead (waitForLock).
    sqlite3_busy_timeout(db_.handle(), kBusyTimeoutMs);
    return true;
}

QString ImportJob::shopUrl() const { return u"http://" % shopName_ % suffix_ % u"/?search=y"; }

QString ImportJob::pageUrl(int pageNumber) const {
    return shopUrl() % u"&pageNum=" % QString::number(pageNumber);
}

bool ImportJob::start(const QString& shopName) {
    if (!IsValidShopName(shopName) || isRunning() || !databaseOpen()) return false;
    shopName_ = shopName;
    total_ = 0;
    fresh_ = false;
    pageNumber_ = 0;
    position_ = 0;
    stored_ = 0;
    skipped_ = 0;
    failures_ = 0;
    lockAttempts_ = 0;
    lockWait_.invalidate();
    pagesStarted_ = false;
    refusal_ = net::FetchFailure::None;
    lastWrite_ = {};
    pending_.clear();
    runLinks_.clear();
    state_ = State::FirstPage;
    fetchFirstPage();
    return true;
}

void ImportJob::stop() {
    state_ = State::Idle;
    pause_.stop();
    fetch_.abort();
    failures_ = 0;
    pageNumber_ = 0;
    pending_.clear();
}

void ImportJob::retryLater(RetryReason reason, int status) {
    ++failures_;
    const int pause = RetryPauseMs(failures_);
    Q_EMIT retrying(failures_, pause, reason, status);
    pause_.start(pause);
}

void ImportJob::clearFailures() {
    if (failures_ == 0) return;
    failures_ = 0;
    Q_EMIT retryCleared();
}

void ImportJob::fetchFirstPage() {
    net::FetchRequest request;
    request.url = shopUrl();
    request.timeoutMs = fetchTimeoutMs_;
    fetch_ = net::FetchPageWinInet(request, [this](const net::FetchResult& r) { onFirstPage(r); });
}

bool ImportJob::accept(const net::FetchResult& result, State expected) {
    if (state_ != expected) return false;  // stopped meanwhile
    if (!result.ok) {
        if (net::IsPermanent(result.failure)) {
            refusal_ = result.failure;
            end(Outcome::FetchRefused);
        } else {
            retryLater(result.failure == net::FetchFailure::BrokenTransfer
                           ? RetryReason::BrokenTransfer
                           : RetryReason::NoAnswer,
                       0);
        }
        return false;
    }
    // A server error page or an empty answer says nothing about the shop: ask again.
    if (result.status >= 500) {
        retryLater(RetryReason::ServerError, result.status);
        return false;
    }
    if (result.text.isEmpty()) {
        retryLater(RetryReason::EmptyPage, 0);
        return false;
    }
    clearFailures();
    return true;
}

void ImportJob::onFirstPage(const net::FetchResult& result) {
    if (!accept(result, State::FirstPage)) return;
    const std::optional<QString> title = reader_.ReadShopTitle(result.text);
    const std::optional<int> total =
        title ? reader_.ReadAnnouncedTotal(result.text) : std::optional<int>();
    if (!title || !total) {
        end(Outcome::Unreadable);
        return;
    }
    Q_EMIT shopTitleRead(*title);
    total_ = *total;
    if (total_ <= 0) {
        end(Outcome::NoProducts);
        return;
    }

    db::RecordSet rs = db_.OpenRecordSet(QStringLiteral("select count(ID) from 找链接"));
    if (!rs.ok() || rs.IsEof()) {
        lastWrite_ = {WriteOutcome::Status::Failed, sqlite3_errcode(db_.handle()) & 0xFF,
                      db_.lastError()};
        end(Outcome::ReadFailed);
        return;
    }
    const qint64 rows = rs.ReadColumn(0).toLongLong();
    rs.CloseRecordSet();
    if (rows > 0) {
        state_ = State::Asking;
        Q_EMIT askAppendOrFresh();
        return;
    }
    // An empty catalogue is imported in append mode without asking.
    fresh_ = false;
    state_ = State::Preparing;
    prepare();
}

void ImportJob::answerAppendOrFresh(bool fresh) {
    if (state_ != State::Asking) return;
    fresh_ = fresh;
    state_ = State::Preparing;
    prepare();
}

void ImportJob::prepare() {
    const WriteOutcome write = PrepareCatalogue(db_, fresh_, shopName_);
    if (write.busy()) {
        waitForLock();
        return;
    }
    if (write.status == WriteOutcome::Status::BackupFailed) {
        endWith(Outcome::BackupFailed, write);
        return;
    }
    if (!write.done()) {
        endWith(Outcome::PrepareFailed, write);
        return;
    }
    clearLockWait();
    pagesStarted_ = true;
    Q_EMIT totalAnnounced(total_);
    Q_EMIT progressChanged(0);
    state_ = State::Pages;
    nextPage();
}

void ImportJob::nextPage() {
    ++pageNumber_;
    failures_ = 0;
    // Keeps the request rate to the marketplace low.
    pause_.start(kPagePauseMs);
}

void ImportJob::fetchPage() {
    fetch_ = net::FetchPageXmlHttp(
        pageUrl(pageNumber_), [this](const net::FetchResult& r) { onPage(r); }, fetchTimeoutMs_);
}

void ImportJob::onPage(const net::FetchResult& result) {
    if (!accept(result, State::Pages)) return;
    std::optional<std::vector<ShopItem>> items = reader_.ReadItems(result.text);
    if (!items) {
        end(Outcome::Unreadable);
        return;
    }
    // A page without items is past the last one; so is a page with nothing new, which is what
    // a shop sends when it answers every higher page number with its last page.
    if (items->empty() || CountNewLinks(*items, runLinks_) == 0) {
        end(position_ > 0 ? Outcome::Imported : Outcome::NothingRead);
        return;
    }
    pending_ = std::move(*items);
    state_ = State::Storing;
    storePage();
}

void ImportJob::storePage() {
    const StoredPage stored = StorePageItems(db_, pending_, fresh_, runLinks_);
    if (stored.write.busy()) {
        waitForLock();
        return;
    }
    if (!stored.write.done()) {
        endWith(Outcome::StoreFailed, stored.write);
        return;
    }
    clearLockWait();
    pending_.clear();
    position_ += stored.seen;
    stored_ += stored.stored;
    skipped_ += stored.skipped;
    Q_EMIT progressChanged(position_);
    state_ = State::Pages;
    nextPage();
}

void ImportJob::waitForLock() {
    if (!lockWait_.isValid()) lockWait_.start();
    const qint64 waited = lockWait_.elapsed();
    if (waited >= lockWaitLimitMs_) {
        end(Outcome::DatabaseLocked);
        return;
    }
    ++lockAttempts_;
    Q_EMIT databaseBusy(lockAttempts_);
    pause_.start(static_cast<int>(std::min<qint64>(kLockRetryMs, lockWaitLimitMs_ - waited)));
}

void ImportJob::clearLockWait() {
    lockWait_.invalidate();
    if (lockAttempts_ == 0) return;
    lockAttempts_ = 0;
    Q_EMIT retryCleared();
}

void ImportJob::endWith(Outcome outcome, const WriteOutcome& write) {
    lastWrite_ = write;
    end(outcome);
}

void ImportJob::end(Outcome outcome) {
    ImportSummary summary;
    summary.announced = total_;
    summary.seen = position_;
    summary.stored = stored_;
    summary.skipped = skipped_;
    summary.fresh = fresh_;
    summary.pagesStarted = pagesStarted_;
    summary.fetchFailure = refusal_;
    summary.databaseFull = lastWrite_.errorCode == SQLITE_FULL;
    const bool backupFailed = lastWrite_.status == WriteOutcome::Status::BackupFailed;
    summary.databaseError = backupFailed ? QString() : lastWrite_.error;
    summary.backupError = backupFailed ? lastWrite_.error : QString();
    stop();
    Q_EMIT finished(outcome, summary);
}

}  // namespace importer
