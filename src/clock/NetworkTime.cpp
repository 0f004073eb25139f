#include "clock/NetworkTime.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdlib>

#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include "platform/Services.h"

namespace deskclock {

namespace {

// The reason in words the user reads; Qt's own texts are English.
QString NetworkErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("网络时间服务器拒绝连接");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("网络时间服务器断开了连接");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("找不到网络时间服务器，请检查网络连接");
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return QStringLiteral("网络时间服务器没有回答");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("网络时间服务器的安全证书无法验证");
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
            return QStringLiteral("网络时间服务器的网址不能使用");
        default:
            return QStringLiteral("网络错误（代码 %1）").arg(static_cast<int>(error));
    }
}

}  // namespace

qint64 ClockAheadMs(const QDateTime& serverUtc, qint64 roundTripMs, const QDateTime& localNow) {
    const QDateTime networkNow = serverUtc.addMSecs(500 + roundTripMs / 2);
    return networkNow.msecsTo(localNow);
}

qint64 NetworkTimeResult::clockAheadMs() const {
    return ok() ? ClockAheadMs(time.utc, roundTripMs, localAtAnswer) : 0;
}

QString ClockOffsetText(qint64 aheadMs) {
    const qint64 seconds = (std::llabs(aheadMs) + 500) / 1000;
    if (seconds == 0) return QStringLiteral("本机时间与网络时间一致");
    return (aheadMs > 0 ? QStringLiteral("本机时间快 ") : QStringLiteral("本机时间慢 ")) +
           QString::number(seconds) + QStringLiteral(" 秒");
}

QString NetworkTimeFailureText(const NetworkTimeResult& result) {
    const QString lead = QStringLiteral("未能获取网络时间：");
    if (!result.error.isEmpty()) return lead + result.error;
    switch (result.time.status) {
        case DateHeaderStatus::Ok:
            return {};
        case DateHeaderStatus::NoDate:
            return lead + QStringLiteral("服务器的回答里没有日期");
        case DateHeaderStatus::Unreadable:
            return lead + QStringLiteral("服务器给出的日期无法识别");
    }
    return lead;
}

bool OnlyDateErrors(const QList<QSslError>& errors) {
#if QT_CONFIG(ssl)
    if (errors.isEmpty()) return false;
    for (const QSslError& e : errors) {
        if (e.error() != QSslError::CertificateNotYetValid &&
            e.error() != QSslError::CertificateExpired)
            return false;
    }
    return true;
#else
    Q_UNUSED(errors);
    return false;
#endif
}

NetworkTimeQuery::NetworkTimeQuery(const platform::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &NetworkTimeQuery::onTimeout);
}

NetworkTimeQuery::~NetworkTimeQuery() { abort(); }

void NetworkTimeQuery::start(const QString& url, int timeoutMs) {
    abort();
    QNetworkRequest request{QUrl(url)};
    // The time must come from the server now, never from a cache, and from the server asked:
    // a redirect's own Date header is as good as any.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    timeoutMs_ = timeoutMs;
    elapsed_.start();
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    // The round trip counts from the moment the request has gone out, not from before the
    // connection was made.
    connect(reply, &QNetworkReply::requestSent, this, [this] { elapsed_.restart(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkTimeQuery::onHeaders);
    connect(reply, &QNetworkReply::finished, this, &NetworkTimeQuery::onFinished);
#if QT_CONFIG(ssl)
    connect(reply, &QNetworkReply::sslErrors, this, [reply](const QList<QSslError>& errors) {
        if (OnlyDateErrors(errors)) reply->ignoreSslErrors(errors);
    });
#endif
    deadline_.start(timeoutMs);
}

void NetworkTimeQuery::abort() {
    deadline_.stop();
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        reply->disconnect(this);
        // A reply that is over, or already failed (an error status), has nothing to stop; an
        // abort then reports a second error.
        if (!reply->isFinished() && reply->error() == QNetworkReply::NoError) reply->abort();
        reply->deleteLater();
    }
}

void NetworkTimeQuery::onHeaders() {
    if (!reply_ || !reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    NetworkTimeResult result;
    result.roundTripMs = elapsed_.elapsed();
    result.localAtAnswer = clock_.now();
    result.time = TimeFromDateHeader(QString::fromLatin1(reply_->rawHeader("Date")));
    finish(std::move(result));
}

void NetworkTimeQuery::onFinished() {
    if (!reply_) return;
    // An answer whose headers came with the end of it.
    if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        onHeaders();
        return;
    }
    NetworkTimeResult result;
    result.error = NetworkErrorText(reply_->error());
    result.time = TimeFromDateHeader(QString());
    finish(std::move(result));
}

void NetworkTimeQuery::onTimeout() {
    NetworkTimeResult result;
    result.error = QStringLiteral("网络时间服务器 %1 秒内没有回答").arg((timeoutMs_ + 999) / 1000);
    result.time = TimeFromDateHeader(QString());
    finish(std::move(result));
}

void NetworkTimeQuery::finish(NetworkTimeResult result) {
    // Tidy up first, so that whoever hears of the result may start the next request at once.
    abort();
    Q_EMIT finished(result);
}

}  // namespace deskclock
