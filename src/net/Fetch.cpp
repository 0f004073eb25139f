#include "net/Fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <utility>

#include "net/PageText.h"
#include "platform/SystemProxy.h"
#include "text/Encoding.h"

namespace net {

namespace {

// "host[:port]" of an address: after an optional "http://", up to the first "/".
QString hostAndPort(const QString& url) {
    QStringView rest(url);
    if (rest.startsWith(u"http://", Qt::CaseInsensitive)) rest = rest.sliced(7);
    const qsizetype slash = rest.indexOf(u'/');
    return (slash < 0 ? rest : rest.first(slash)).toString();
}

int leadingPort(QStringView text) {
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 99999) break;  // no port has more digits; stop before overflowing
    }
    return value;
}

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

}  // namespace

bool IsPermanent(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::None:
        case FetchFailure::NoAnswer:
        case FetchFailure::BrokenTransfer:
            return false;
        case FetchFailure::TooLarge:
        case FetchFailure::RedirectRefused:
        case FetchFailure::RedirectLoop:
        case FetchFailure::ProxyAuthentication:
        case FetchFailure::BadAddress:
            break;
    }
    return true;
}

QString UrlHost(const QString& url) {
    const QString hp = hostAndPort(url);
    const qsizetype colon = hp.indexOf(u':');
    return (colon < 0 ? hp : hp.left(colon)).toLower();
}

int UrlPort(const QString& url) {
    const QString hp = hostAndPort(url);
    const qsizetype colon = hp.indexOf(u':');
    return colon < 0 ? 80 : leadingPort(QStringView(hp).sliced(colon + 1));
}

QString UrlPath(const QString& url) {
    QStringView rest(url);
    if (rest.startsWith(u"http://", Qt::CaseInsensitive)) rest = rest.sliced(7);
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? QStringLiteral("/") : rest.sliced(slash).toString();
}

QString UrlEncodeText(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text::EncodeGbk(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += QChar(b);
        } else {
            out += u'%';
            out += QChar(hex[b >> 4]);
            out += QChar(hex[b & 0x0F]);
        }
    }
    return out;
}

QString RequestMethod(const QString& method) {
    return method.compare(u"POST", Qt::CaseInsensitive) == 0 ? QStringLiteral("POST")
                                                             : QStringLiteral("GET");
}

QString CompleteRequestHeaders(const QString& extraHeaders, const QString& url,
                               const QString& method, const QByteArray& postData) {
    QString headers = extraHeaders;
    // A caller's last line without its CR LF would otherwise run into the first added one.
    if (!headers.isEmpty() && !headers.endsWith(u'\n')) headers += u"\r\n";
    auto has = [&](QStringView name) { return headers.contains(name, Qt::CaseInsensitive); };
    if (!has(u"Accept: ")) headers += u"Accept: " % QLatin1StringView(kDefaultAccept) % u"\r\n";
    if (!has(u"Referer: ")) headers += u"Referer: " % url % u"\r\n";
    if (!has(u"Accept-Language: ")) headers += u"Accept-Language: zh-cn\r\n";
    if (RequestMethod(method) == u"POST" && !postData.isEmpty()) {
        if (!has(u"Content-Type: "))
            headers += u"Content-Type: application/x-www-form-urlencoded\r\n";
        headers += u"Content-Length: " % QString::number(postData.size()) % u"\r\n";
    }
    return headers;
}

namespace detail {

// One request and everything it holds; deletes itself once it has answered or was cancelled.
// Each request gets an access manager of its own, so that one request's proxy never reaches
// another request.
class FetchTask : public QObject {
public:
    FetchTask(FetchCallback done, QString method, bool wantHeaders)
        : done_(std::move(done)), method_(std::move(method)), wantHeaders_(wantHeaders) {
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this,
                [this] { fail(FetchFailure::NoAnswer, QStringLiteral("time-out")); });
    }
    ~FetchTask() override { detachReply(); }

    void start(QUrl url, const HeaderList& headers, const QByteArray& body, int timeoutMs,
               const QNetworkProxy* proxy) {
        if (!url.isValid() || url.host().isEmpty() || url.port(80) <= 0 || url.port(80) > 65535) {
            QTimer::singleShot(0, this, [this] {
                fail(FetchFailure::BadAddress, QStringLiteral("unusable address"));
            });
            return;
        }
        nam_.setProxy(proxy ? *proxy : platform::systemProxyFor(url));

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kAgentString));
        // Asks every cache on the way, a proxy's too, for a fresh copy; nothing is kept.
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Qt's transfer time-out starts again with every byte, so a server that trickles a byte
        // now and then would hold the request for ever; the deadline bounds it as a whole.
        request.setTransferTimeout(timeoutMs);
        deadline_.start(timeoutMs);
        // A shop's pages move (http to https, an old address to a new one): redirects are
        // followed, but only to web addresses and never round in a loop. Qt refuses the rest
        // with an error that onFinished names.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);

        if (method_ == u"POST") {
            request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            reply_ = nam_.post(request, body);
        } else {
            reply_ = nam_.get(request);
        }
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            const qint64 announced =
                reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > kMaxPageBytes)
                fail(FetchFailure::TooLarge, QStringLiteral("page too large"));
        });
        // Only the last answer of a redirect chain is the page.
        connect(reply_, &QNetworkReply::redirected, this, [this] { body_.clear(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { take(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    }

    void cancel() {
        done_ = nullptr;
        deadline_.stop();
        detachReply();
        deleteLater();
    }

    bool pending() const { return static_cast<bool>(done_); }

private:
    void detachReply() {
        if (!reply_) return;
        reply_->disconnect(this);
        reply_->abort();
    }

    void take() {
        if (!reply_ || !reply_->isOpen()) return;  // closed by a time-out or an abort
        body_ += reply_->readAll();
        if (body_.size() > kMaxPageBytes)
            fail(FetchFailure::TooLarge, QStringLiteral("page too large"));
    }

    void onFinished() {
        take();
        if (!done_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply_->error();
        // An error page is still the server's answer, which the caller reads (a shop that is
        // gone says so on it); only a transfer that did not come back whole is a failure.
        const bool answered = status.isValid() && (error == QNetworkReply::NoError ||
                                                   (error >= QNetworkReply::ContentAccessDenied &&
                                                    error <= QNetworkReply::UnknownContentError) ||
                                                   (error >= QNetworkReply::InternalServerError &&
                                                    error <= QNetworkReply::UnknownServerError));
        if (!answered) {
            fail(failureOf(error, status), reply_->errorString());
            return;
        }
        FetchResult result;
        result.ok = true;
        result.status = status.toInt();
        result.method = method_;
        result.text = DecodePage(body_, reply_->rawHeader("Content-Type"));
        result.body = std::move(body_);
        if (wantHeaders_) {
            QString headers =
                u"HTTP/1.1 " % QString::number(result.status) % u' ' %
                reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() % u"\r\n";
            for (const auto& [name, value] : reply_->rawHeaderPairs())
                headers += QString::fromLatin1(name) % u": " % QString::fromLatin1(value) % u"\r\n";
            result.responseHeaders = headers + u"\r\n";
        }
        finish(std::move(result));
    }

    static FetchFailure failureOf(QNetworkReply::NetworkError error, const QVariant& status) {
        switch (error) {
            case QNetworkReply::ProxyAuthenticationRequiredError:
                return FetchFailure::ProxyAuthentication;
            case QNetworkReply::TooManyRedirectsError:
                return FetchFailure::RedirectLoop;
            case QNetworkReply::InsecureRedirectError:
                return FetchFailure::RedirectRefused;
            case QNetworkReply::ProtocolUnknownError: {
                // A redirect to file:, ftp: and the like; or an address of such a scheme.
                const int code = status.toInt();
                return code >= 300 && code < 400 ? FetchFailure::RedirectRefused
                                                 : FetchFailure::BadAddress;
            }
            case QNetworkReply::TimeoutError:
            case QNetworkReply::OperationCanceledError:
                return FetchFailure::NoAnswer;
            default:
                // Once the status line has come, the answer was there and got broken off.
                return status.isValid() ? FetchFailure::BrokenTransfer : FetchFailure::NoAnswer;
        }
    }

    void fail(FetchFailure failure, const QString& why) {
        FetchResult result;
        result.method = method_;
        result.failure = failure;
        result.error = why;
        finish(std::move(result));
    }

    void finish(FetchResult result) {
        if (!done_) return;
        FetchCallback done = std::move(done_);
        done_ = nullptr;
        deadline_.stop();
        detachReply();
        deleteLater();
        done(result);
    }

    QNetworkAccessManager nam_;
    QTimer deadline_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    FetchCallback done_;
    QString method_;
    bool wantHeaders_;
};

}  // namespace detail

FetchHandle::FetchHandle(detail::FetchTask* task) : task_(task) {}

FetchHandle::FetchHandle(FetchHandle&& other) noexcept
    : task_(std::exchange(other.task_, nullptr)) {}

FetchHandle& FetchHandle::operator=(FetchHandle&& other) noexcept {
    if (this != &other) {
        abort();
        task_ = std::exchange(other.task_, nullptr);
    }
    return *this;
}

void FetchHandle::abort() {
    if (task_) task_->cancel();
    task_ = nullptr;
}

bool FetchHandle::pending() const { return task_ && task_->pending(); }

FetchHandle FetchPageWinInet(const FetchRequest& request, FetchCallback done) {
    const QString method = RequestMethod(request.method);
    const QString headerBlock =
        CompleteRequestHeaders(request.extraHeaders, request.url, method, request.postData);

    HeaderList headers;
    for (const QString& line : headerBlock.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLatin1();
        // The real length of the data is set by the request itself.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) continue;
        headers.push_back({name, line.mid(colon + 1).trimmed().toUtf8()});
    }

    // The address is rebuilt from UrlHost, UrlPort and UrlPath, the parts the import names a shop
    // by, so that a typed "Shop:8080" (no scheme, any case) reaches that host and port. Port 0
    // is the default.
    QUrl url(u"http://placeholder" % UrlPath(request.url), QUrl::TolerantMode);
    url.setHost(UrlHost(request.url), QUrl::StrictMode);
    const int port = UrlPort(request.url);
    url.setPort(port == 0 ? 80 : port);

    std::optional<QNetworkProxy> proxy;
    if (!request.proxy.trimmed().isEmpty()) {
        const int proxyPort = UrlPort(request.proxy.trimmed());
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, UrlHost(request.proxy.trimmed()),
                              static_cast<quint16>(proxyPort == 0 ? 80 : proxyPort));
    }

    auto* task = new detail::FetchTask(std::move(done), method, request.wantResponseHeaders);
    task->start(url, headers, method == u"POST" ? request.postData : QByteArray(),
                request.timeoutMs, proxy ? &*proxy : nullptr);
    return FetchHandle(task);
}

FetchHandle FetchPageXmlHttp(const QString& url, FetchCallback done, int timeoutMs) {
    const HeaderList headers = {{"Accept", "*/*"}, {"Accept-Language", "zh-cn"}};
    auto* task = new detail::FetchTask(std::move(done), QStringLiteral("GET"), false);
    task->start(QUrl(url, QUrl::TolerantMode), headers, {}, timeoutMs, nullptr);
    return FetchHandle(task);
}

}  // namespace net
