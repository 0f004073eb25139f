#include "import/ImportJob.h"

#include "platform/ui/MessageBox.h"

namespace importer {

namespace {

using platform::MessageBox;

QString unreadableText() { return QStringLiteral("网店页面无法读取"); }

}  // namespace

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
        if (state_ == State::FirstPage)
            fetchFirstPage();
        else if (state_ == State::Pages)
            fetchPage();
    });
}

ImportJob::~ImportJob() { stop(); }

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
    failures_ = 0;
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
}

bool ImportJob::usable(const FetchResult& result) const {
    // An empty answer or a server error page says nothing about the shop: ask again.
    return result.ok && !result.text.isEmpty() && result.status < 500;
}

void ImportJob::retryLater() {
    ++failures_;
    const int pause = RetryPauseMs(failures_);
    Q_EMIT retrying(failures_, pause);
    pause_.start(pause);
}

void ImportJob::clearFailures() {
    if (failures_ == 0) return;
    failures_ = 0;
    Q_EMIT retryCleared();
}

void ImportJob::fetchFirstPage() {
    FetchRequest request;
    request.url = shopUrl();
    fetch_ = FetchPageWinInet(request, [this](const FetchResult& r) { onFirstPage(r); });
}

bool ImportJob::accept(const FetchResult& result, State expected) {
    if (state_ != expected) return false;  // stopped meanwhile
    if (!usable(result)) {
        retryLater();
        return false;
    }
    clearFailures();
    return true;
}

void ImportJob::onFirstPage(const FetchResult& result) {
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

    qint64 rows = 0;
    {
        db::RecordSet rs = db_.OpenRecordSet(QStringLiteral("select count(ID) from 找链接"));
        if (!rs.IsEof()) rows = rs.ReadColumn(0).toLongLong();
    }
    if (rows > 0) {
        const platform::Answer answer = MessageBox::show(
            QStringLiteral("选择“是”追加新记录（软件数据库数据不会被删除）\r\n\r\n"
                           "选择“否”全新导入（软件数据库数据将被全部删除）"),
            MessageBox::defaultCaption(), platform::Icon::Question, platform::Buttons::YesNo);
        if (state_ != State::FirstPage) return;  // stopped while the question was open
        if (answer == platform::Answer::No) {
            fresh_ = true;
            db::Transaction transaction(db_);
            db_.ExecuteSql(QStringLiteral("delete from 找链接"));
            db_.ExecuteSql(QStringLiteral("delete from 找链接历史"));
            transaction.commit();
        }
    }

    Q_EMIT totalAnnounced(total_);
    Q_EMIT progressChanged(0);
    db_.ExecuteSql(QStringLiteral("update 设置 set 网店名称=?"), {shopName_});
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
    fetch_ = FetchPageXmlHttp(pageUrl(pageNumber_), [this](const FetchResult& r) { onPage(r); });
}

void ImportJob::onPage(const FetchResult& result) {
    if (!accept(result, State::Pages)) return;
    const std::optional<std::vector<ShopItem>> items = reader_.ReadItems(result.text);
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
    const StoredPage stored = StorePageItems(db_, *items, fresh_, runLinks_);
    position_ += stored.seen;
    Q_EMIT progressChanged(position_);
    nextPage();
}

void ImportJob::end(Outcome outcome) {
    stop();
    Q_EMIT finished(outcome);
    showClosingBox(outcome);
}

void ImportJob::showClosingBox(Outcome outcome) {
    switch (outcome) {
        case Outcome::Imported:
            MessageBox::show(u"成功导入商品数量：" % QString::number(total_),
                             QStringLiteral("恭喜，导入成功！"), platform::Icon::Information);
            break;
        case Outcome::NoProducts:
            MessageBox::information(QStringLiteral("无任何商品，请检查网店网址是否输入正确！"));
            break;
        case Outcome::Unreadable: {
            QString text = unreadableText() % u"，导入已中止！";
            if (position_ > 0) text += u"\r\n\r\n已读取商品数量：" % QString::number(position_);
            MessageBox::show(text, MessageBox::defaultCaption(), platform::Icon::Warning);
            break;
        }
        case Outcome::NothingRead:
            MessageBox::show(unreadableText() % u"，未导入任何商品！", MessageBox::defaultCaption(),
                             platform::Icon::Warning);
            break;
    }
}

}  // namespace importer
