/*
 * Asks the configured servers for the network time one after another and puts the outcome into
 * Chinese sentences for the user. askNext() sends one request at a time and moves next_ past the
 * server it asks, so the handlers find that server at next_ - 1. SNTP answers arrive in onSntp(),
 * web answers in onHeaders(), onFinished() or onWebTimeout(). They lead to candidate() with a time
 * or to failed() with a reason, and failed() goes on to the next server while there is one. Both
 * end in finish(), which clears the state before it emits the result.
 */
#include "deskclock/NetworkTime.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdlib>

#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include "deskclock/BuildDay.h"
#include "platform/Services.h"
#include "text/DateText.h"

Q_LOGGING_CATEGORY(lcNetworkTime, "lanzhou.clock.networktime")

namespace deskclock {

namespace {

constexpr int kMaxRedirects = 5;

QString SntpSubject(const TimeServer& server) {
    return QStringLiteral("时间服务器 ") + server.name();
}
QString WebSubject(const TimeServer& server) { return QStringLiteral("网站 ") + server.name(); }

// Rounds up to whole seconds, so that a short time-out does not read as 0: 2500 ms gives 3, 3000
// ms gives 3, 1 ms gives 1.
QString Seconds(int ms) { return QString::number((ms + 999) / 1000); }

// The reason in words the user reads; Qt's own texts are English (they go to the log).
QString NetworkErrorText(QNetworkReply::NetworkError error, const TimeServer& server) {
    const QString who = WebSubject(server);
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return who + QStringLiteral(" 拒绝连接");
        case QNetworkReply::RemoteHostClosedError:
            return who + QStringLiteral(" 断开了连接");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("找不到") + who + QStringLiteral("，请检查网络连接");
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return who + QStringLiteral(" 没有回答");
        case QNetworkReply::SslHandshakeFailedError:
            return who + QStringLiteral(" 的安全证书无法验证");
        case QNetworkReply::TooManyRedirectsError:
            return who + QStringLiteral(" 的跳转太多");
        case QNetworkReply::InsecureRedirectError:
            return who + QStringLiteral(" 跳转到了不安全的网址");
        // These errors concern the connection as a whole, so the text does not name the server.
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return QStringLiteral("网络不通，请检查网络连接");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QStringLiteral("无法通过代理服务器连接网络");
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
            return who + QStringLiteral(" 的网址不能使用");
        // Any other error shows Qt's number for it, which can be looked up in the NetworkError
        // enumeration.
        default:
            return QStringLiteral("网络错误（代码 %1）").arg(static_cast<int>(error));
    }
}

}  // namespace

QString DateTimeText(const QDateTime& t) {
    return text::FormatDateText(t) + u' ' + text::FormatTimeText(t);
}

// Midnight UTC at the start of the build day, so the whole of that day counts as possible.
QDateTime EarliestNetworkTime() { return QDateTime(BuildDay(), QTime(0, 0), Qt::UTC); }

QDateTime LatestNetworkTime() {
    return QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
}

// Both ends belong to the range. Validity is tested first, because an invalid QDateTime has no
// meaningful order against the two bounds.
bool PlausibleNetworkTime(const QDateTime& utc) {
    return utc.isValid() && utc >= EarliestNetworkTime() && utc <= LatestNetworkTime();
}

qint64 ClockAheadMs(const QDateTime& serverUtc, qint64 roundTripMs, const QDateTime& localNow) {
    // With a server time of 08:30:15 and a round trip of 200 ms the network time now is
    // 08:30:15.600; a local clock at 08:30:17.600 is then 2000 ms ahead.
    const QDateTime networkNow = serverUtc.addMSecs(500 + roundTripMs / 2);
    return networkNow.msecsTo(localNow);
}

QString ClockOffsetText(qint64 aheadMs, bool toTheMillisecond) {
    // The amount is written without its sign; the words for fast or slow carry the direction.
    const qint64 ms = std::llabs(aheadMs);
    QString amount;
    if (toTheMillisecond) {
        if (ms == 0) return QStringLiteral("本机时间与网络时间一致");
        // The remainder is padded to three digits: 1005 ms must read 1.005, not 1.5.
        amount = QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QChar(u'0'));
    } else {
        // Rounds half up: 499 ms becomes 0 and counts as agreement, 500 ms becomes 1, 3400 ms
        // becomes 3.
        const qint64 seconds = (ms + 500) / 1000;
        if (seconds == 0) return QStringLiteral("本机时间与网络时间一致");
        amount = QString::number(seconds);
    }
    // Zero has already returned above, so whatever is not positive here is a clock that is behind.
    return (aheadMs > 0 ? QStringLiteral("本机时间快 ") : QStringLiteral("本机时间慢 ")) + amount +
           QStringLiteral(" 秒");
}

QString NetworkTimeText(const NetworkTimeResult& r) {
    const QString offset = ClockOffsetText(r.aheadMs, r.toTheMillisecond);
    // Only an SNTP result shows its round trip, in seconds with three decimals: 42 ms reads 0.042.
    if (r.server.kind == TimeServer::Kind::Sntp) {
        return offset + QStringLiteral("（") + SntpSubject(r.server) +
               QStringLiteral("，往返 %1 秒）")
                   .arg(static_cast<double>(r.roundTripMs) / 1000.0, 0, 'f', 3);
    }
    return offset + QStringLiteral("（") + WebSubject(r.server) + QStringLiteral("，只精确到秒）");
}

QString NetworkTimeFailureText(const NetworkTimeResult& result) {
    QString text = QStringLiteral("未能获取网络时间：") + result.error;
    // The count leaves out the server whose reason is already in the text, hence the word for
    // "other" in the sentence.
    if (result.othersFailed > 0)
        text += QStringLiteral("（另外 %1 个服务器也没有给出时间）").arg(result.othersFailed);
    return text;
}

QString SntpFailureText(const net::SntpAnswer& answer, const TimeServer& server, int timeoutMs) {
    using Status = net::SntpAnswer::Status;
    const QString who = SntpSubject(server);
    switch (answer.status) {
        case Status::Ok:
            return {};
        case Status::NoAddress:
            return QStringLiteral("找不到") + who + QStringLiteral("，请检查网络连接");
        case Status::NoAnswer:
            return who + u' ' + Seconds(timeoutMs) + QStringLiteral(" 秒内没有回答");
        case Status::KissOfDeath:
            // The brackets appear only when the server sent a code, so there is never an empty
            // pair.
            return who + QStringLiteral(" 拒绝提供时间") +
                   (answer.kissCode.isEmpty() ? QString()
                                              : QStringLiteral("（%1）").arg(answer.kissCode));
        case Status::Unsynchronised:
            return who + QStringLiteral(" 自己的时间还没有校准");
        case Status::Mismatched:
            return who + QStringLiteral(" 的回答与请求不符，没有采用");
        case Status::NetworkError:
            return QStringLiteral("无法向") + who + QStringLiteral("发出请求，请检查网络连接");
    }
    // Reached only when the status is none of the values above; the sentence is then just the
    // server's name.
    return who;
}

bool OnlyDateErrors(const QList<QSslError>& errors) {
#if QT_CONFIG(ssl)
    // Without this test an empty list would pass the loop and count as date errors only.
    if (errors.isEmpty()) return false;
    for (const QSslError& e : errors) {
        // One error of another kind decides for the whole list: an expired certificate that also
        // belongs to another host gives false.
        if (e.error() != QSslError::CertificateNotYetValid &&
            e.error() != QSslError::CertificateExpired)
            return false;
    }
    return true;
#else
    // Without TLS support QSslError is only a declared name here, so the list cannot be looked
    // into.
    Q_UNUSED(errors);
    return false;
#endif
}

// The clock is kept by reference, in clock_ and in the function handed to sntp_, so it must
// outlive the query. Both kinds of server are measured against this one clock.
NetworkTimeQuery::NetworkTimeQuery(const platform::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), sntp_([&clock] { return clock.now().toMSecsSinceEpoch(); }) {
    // This timer covers web requests only; an SNTP request gets its own time-out when it is
    // started.
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &NetworkTimeQuery::onWebTimeout);
    connect(&sntp_, &net::SntpQuery::finished, this, &NetworkTimeQuery::onSntp);
}

// Cancels while the members still exist, so that no reply calls a handler of a half-destroyed
// query.
NetworkTimeQuery::~NetworkTimeQuery() { abort(); }

void NetworkTimeQuery::start(const NetworkTimeOptions& options) {
    // A request still under way is dropped without a finished() of its own; only the new one
    // reports.
    abort();
    options_ = options;
    next_ = 0;
    failures_ = 0;
    pending_ = true;
    if (options_.servers.isEmpty()) {
        // Never from inside start().
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The query may have been aborted, or started again with servers, before this
                // queued call runs; it then does nothing. With the query as context object, Qt
                // drops the call if the query is destroyed.
                if (pending_ && options_.servers.isEmpty()) failed({});
            },
            Qt::QueuedConnection);
        return;
    }
    askNext();
}

// pending_ is cleared first, so that onSntp() ignores anything that still arrives. options_, next_
// and failures_ keep their old values until start() sets them again.
void NetworkTimeQuery::abort() {
    pending_ = false;
    sntp_.abort();
    stopWeb();
}

void NetworkTimeQuery::askNext() {
    // Needs next_ to be below the number of servers; start() and failed() check that before they
    // call.
    const TimeServer& server = options_.servers[next_++];
    if (server.kind == TimeServer::Kind::Sntp)
        sntp_.start({server.host, server.port}, options_.sntpTimeoutMs);
    else
        askWeb(server);
}

void NetworkTimeQuery::onSntp(const net::SntpAnswer& answer) {
    if (!pending_) return;
    const TimeServer& server = options_.servers[next_ - 1];
    if (!answer.ok()) {
        qCInfo(lcNetworkTime).noquote()
            << "time server" << server.name() << "gave no time:" << static_cast<int>(answer.status)
            << answer.kissCode << answer.detail;
        failed(SntpFailureText(answer, server, options_.sntpTimeoutMs));
        return;
    }
    NetworkTimeResult r;
    r.server = server;
    r.toTheMillisecond = true;
    // The signs are opposite: an SNTP offset of +734 ms means that this clock is behind, so
    // aheadMs becomes -734.
    r.aheadMs = -answer.offsetMs;
    r.roundTripMs = answer.roundTripMs;
    r.localAtAnswer = QDateTime::fromMSecsSinceEpoch(answer.receivedMs);
    // The UTC time goes along only for the plausibility check; the result itself keeps the local
    // time and the difference.
    candidate(std::move(r), QDateTime::fromMSecsSinceEpoch(answer.serverMsAtReply(), Qt::UTC));
}

void NetworkTimeQuery::askWeb(const TimeServer& server) {
    QNetworkRequest request{QUrl(server.url)};
    // The time must come from the server now, never from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Only the final answer's Date counts, and only a redirect that is no less safe is taken.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Started here as well, so that elapsed_ holds a valid time even if requestSent has not
    // restarted it when the headers are read.
    elapsed_.start();
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    // The round trip counts from the moment the request has gone out, not from before the
    // connection was made; a redirect's request counts anew.
    connect(reply, &QNetworkReply::requestSent, this, [this] { elapsed_.restart(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkTimeQuery::onHeaders);
    connect(reply, &QNetworkReply::finished, this, &NetworkTimeQuery::onFinished);
#if QT_CONFIG(ssl)
    connect(reply, &QNetworkReply::sslErrors, this, [reply](const QList<QSslError>& errors) {
        // Has to be called while the signal is being handled; otherwise Qt ends the request with a
        // failed handshake. Passing the list limits the exception to the errors just checked.
        if (OnlyDateErrors(errors)) reply->ignoreSslErrors(errors);
    });
#endif
    // One deadline for the whole request: redirects restart elapsed_ but not this timer, so a
    // chain of them cannot stretch the wait.
    deadline_.start(options_.webTimeoutMs);
}

// Does no harm when no web request is running, so abort() can call it for either kind of server.
void NetworkTimeQuery::stopWeb() {
    deadline_.stop();
    if (QNetworkReply* reply = reply_.data()) {
        // Forgetting the reply and disconnecting come before abort(), which emits finished at
        // once; onFinished() would otherwise take our own cancellation for a failure of the
        // server.
        reply_.clear();
        reply->disconnect(this);
        // A reply that is over, or already failed (an error status), has nothing to stop; an
        // abort then reports a second error.
        if (!reply->isFinished() && reply->error() == QNetworkReply::NoError) reply->abort();
        // Deleted later because this often runs inside one of the reply's own signals.
        reply->deleteLater();
    }
}

// May run several times for one request, at each change of the headers and from onFinished(). Once
// an answer has been taken, reply_ is empty and further calls return.
void NetworkTimeQuery::onHeaders() {
    if (!reply_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect being followed, or an answer that is no success: its Date counts for nothing.
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) return;
    const TimeServer server = options_.servers[next_ - 1];
    // Round trip and clock are read together before any other work, so that parsing and closing
    // the connection do not count towards them. The header too must be read before stopWeb()
    // clears reply_.
    const qint64 roundTrip = elapsed_.elapsed();
    const QDateTime local = clock_.now();
    const DateHeaderTime t = TimeFromDateHeader(QString::fromLatin1(reply_->rawHeader("Date")));
    stopWeb();
    if (t.status != DateHeaderStatus::Ok) {
        failed(WebSubject(server) + (t.status == DateHeaderStatus::NoDate
                                         ? QStringLiteral(" 的回答里没有日期")
                                         : QStringLiteral(" 给出的日期无法识别")));
        return;
    }
    NetworkTimeResult r;
    r.server = server;
    r.roundTripMs = roundTrip;
    r.localAtAnswer = local;
    // toTheMillisecond stays false for a web answer, so the user sees this difference rounded to
    // whole seconds.
    r.aheadMs = ClockAheadMs(t.utc, roundTrip, local);
    candidate(std::move(r), t.utc);
}

// Comes into play when onHeaders() has not already ended the request: no success status was seen,
// or the headers were not reported earlier.
void NetworkTimeQuery::onFinished() {
    if (!reply_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 200 && status.toInt() <= 299) {
        // An answer whose headers came with the end of it.
        onHeaders();
        return;
    }
    const TimeServer server = options_.servers[next_ - 1];
    // Error and log text are taken from the reply before stopWeb() lets go of it.
    const QNetworkReply::NetworkError error = reply_->error();
    qCInfo(lcNetworkTime).noquote()
        << "web server" << server.url << "gave no time:" << status.toInt() << reply_->errorString();
    stopWeb();
    // Any HTTP status means that a server did answer, so its number, such as 404, is shown instead
    // of Qt's error.
    if (status.isValid()) {
        failed(WebSubject(server) +
               QStringLiteral(" 没有给出成功的回答（HTTP %1）").arg(status.toInt()));
        return;
    }
    failed(NetworkErrorText(error, server));
}

void NetworkTimeQuery::onWebTimeout() {
    const TimeServer server = options_.servers[next_ - 1];
    // Must come before failed(), which may start the next web request; stopping afterwards would
    // cancel that new one.
    stopWeb();
    failed(WebSubject(server) + u' ' + Seconds(options_.webTimeoutMs) +
           QStringLiteral(" 秒内没有回答"));
}

// An implausible time is handled like no answer: it goes through failed(), so the next server is
// asked and this one is counted among the failures.
void NetworkTimeQuery::candidate(NetworkTimeResult result, const QDateTime& networkUtc) {
    if (!PlausibleNetworkTime(networkUtc)) {
        const QString who = result.server.kind == TimeServer::Kind::Sntp
                                ? SntpSubject(result.server)
                                : WebSubject(result.server);
        qCWarning(lcNetworkTime).noquote()
            << result.server.name()
            << "gave an impossible time:" << networkUtc.toString(Qt::ISODate);
        failed(who + QStringLiteral(" 给出的时间（%1）不可信，没有采用")
                         .arg(DateTimeText(networkUtc.toLocalTime())));
        return;
    }
    qCInfo(lcNetworkTime).noquote()
        << result.server.name() << "gave the time: this clock is" << result.aheadMs
        << "ms ahead, round trip" << result.roundTripMs << "ms";
    result.ok = true;
    // failures_ holds just the servers passed over before this one: if the third server answers,
    // it is 2.
    result.othersFailed = failures_;
    finish(std::move(result));
}

// Only a failure with a successor is counted. When three servers all fail, the first two raise
// failures_ to 2 and the third supplies the reason shown.
void NetworkTimeQuery::failed(const QString& why) {
    if (next_ < options_.servers.size()) {
        ++failures_;
        askNext();
        return;
    }
    NetworkTimeResult r;
    // With an empty list there is no last element to take, so the result keeps its default server.
    if (!options_.servers.isEmpty()) r.server = options_.servers.last();
    // start() passes an empty reason when the options hold no server.
    r.error = why.isEmpty() ? QStringLiteral("没有可用的服务器") : why;
    r.othersFailed = failures_;
    r.localAtAnswer = clock_.now();
    finish(std::move(r));
}

// Takes the result by value, so clearing the query cannot change it; pending() is already false
// for whoever receives the signal.
void NetworkTimeQuery::finish(NetworkTimeResult result) {
    // Tidy up first, so that whoever hears of the result may start the next request at once.
    abort();
    Q_EMIT finished(result);
}

}  // namespace deskclock
