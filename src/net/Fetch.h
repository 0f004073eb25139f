#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>

namespace net {

inline constexpr char kAgentString[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr char kDefaultAccept[] =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
inline constexpr int kFetchTimeoutMs = 18000;
// A shop page is a few hundred kilobytes; anything past this is not a page we can use.
inline constexpr qint64 kMaxPageBytes = 32 * 1024 * 1024;
// Redirects followed for one request; a chain longer than this is taken for a loop.
inline constexpr int kMaxRedirects = 8;

// Parts of an "http://host[:port][/path]" address; the scheme is optional and matched without
// regard to case. The host comes back in lower case; the port is 80 without ":", else the
// leading number after it (0 when there is none); the path is "/" when the address has none.
QString UrlHost(const QString& url);
int UrlPort(const QString& url);
QString UrlPath(const QString& url);

// Percent-encodes the GBK bytes of `text` for a query string: digits and ASCII letters stay,
// every other byte becomes "%" and two upper-case hex digits.
QString UrlEncodeText(const QString& text);

// "POST" for any spelling of post, "GET" for every other method.
QString RequestMethod(const QString& method);

// The header block sent with a request: `extraHeaders` (CR LF separated "Name: value" lines)
// completed with the default Accept, a Referer of `url` and Accept-Language zh-cn, each unless
// a case-insensitive search finds it already; a POST with data also gets a form Content-Type
// (unless one is there) and its Content-Length in bytes.
QString CompleteRequestHeaders(const QString& extraHeaders, const QString& url,
                               const QString& method, const QByteArray& postData);

struct FetchRequest {
    QString url;
    QString method;        // GET unless POST, in any letter case
    QByteArray postData;   // sent only with POST
    QString extraHeaders;  // CR LF separated "Name: value" lines
    QString proxy;         // "host:port" of an HTTP proxy; empty: the system's proxy settings
    bool wantResponseHeaders = false;
    // The whole request, redirects included, gives up after this, however slowly the bytes
    // keep coming; so does a transfer that stalls for this long.
    int timeoutMs = kFetchTimeoutMs;
};

// Why a fetch gave no answer. The first two may mend by themselves; asking again cannot mend
// the others.
enum class FetchFailure {
    None,
    NoAnswer,             // no connection, or no whole answer within the time-out
    BrokenTransfer,       // the answer began and was broken off
    TooLarge,             // the body is over kMaxPageBytes
    RedirectRefused,      // a redirect to anything but http or https
    RedirectLoop,         // more than kMaxRedirects redirects
    ProxyAuthentication,  // the proxy wants a user name and password (407)
    BadAddress,           // the address cannot be asked for
};
bool IsPermanent(FetchFailure failure);

struct FetchResult {
    // An answer came back whole, whatever its status. False for every failure: no connection,
    // time-out, broken transfer, a body over kMaxPageBytes, an unusable address.
    bool ok = false;
    FetchFailure failure = FetchFailure::None;  // why not, when not ok
    int status = 0;
    QByteArray body;
    QString text;             // the body decoded by its declared charset (GBK when none)
    QString responseHeaders;  // status line and headers, CR LF separated; only when asked for
    QString method;           // the method that was sent
    QString error;
};

using FetchCallback = std::function<void(const FetchResult&)>;

namespace detail {
class FetchTask;
}

// A request in flight. The callback runs once, from the event loop, never from inside the call
// that started the request. Destroying or aborting the handle cancels the request; its callback
// then never runs. Safe to destroy from inside the callback.
class FetchHandle {
public:
    FetchHandle() = default;
    explicit FetchHandle(detail::FetchTask* task);
    ~FetchHandle() { abort(); }
    FetchHandle(FetchHandle&& other) noexcept;
    FetchHandle& operator=(FetchHandle&& other) noexcept;
    FetchHandle(const FetchHandle&) = delete;
    FetchHandle& operator=(const FetchHandle&) = delete;

    void abort();
    bool pending() const;

private:
    QPointer<detail::FetchTask> task_;
};

// The general request: method, data, headers, proxy and response headers as FetchRequest says.
// Always fetched from the server, never from a cache.
[[nodiscard]] FetchHandle FetchPageWinInet(const FetchRequest& request, FetchCallback done);

// A plain GET of `url` through the system's proxy settings, never from a cache. Redirects are
// followed as for the general request: to http and https only, at most kMaxRedirects.
[[nodiscard]] FetchHandle FetchPageXmlHttp(const QString& url, FetchCallback done,
                                           int timeoutMs = kFetchTimeoutMs);

}  // namespace net
