#include "platform/SystemProxy.h"

#include <QNetworkProxyFactory>

namespace platform {

namespace {

// no_proxy is a comma-separated list of host name suffixes ("*" for every host), the rule Qt
// applies to it on Linux: ".shop.test", "shop.test" and "*.shop.test" all take shop.test and
// every name under it, never "myshop.test".
bool bypassed(const QString& host) {
    const QString list = qEnvironmentVariable("no_proxy").trimmed();
    if (list.isEmpty() || host.isEmpty()) return false;
    QString peer = host.toLower();
    if (!peer.startsWith(u'.')) peer.prepend(u'.');
    if (!peer.endsWith(u'.')) peer.append(u'.');
    for (QString token : list.split(u',')) {
        token = token.trimmed().toLower();
        if (token.isEmpty()) continue;
        if (token == u"*") return true;
        if (token.startsWith(u'*')) token.remove(0, 1);
        if (!token.endsWith(u'.')) token.append(u'.');
        if (!token.startsWith(u'.')) token.prepend(u'.');
        if (peer.endsWith(token)) return true;
    }
    return false;
}

}  // namespace

QNetworkProxy systemProxyFor(const QUrl& url) {
    if (bypassed(url.host())) return QNetworkProxy(QNetworkProxy::NoProxy);
    // Windows keeps one environment without regard to case: HTTP_PROXY is http_proxy.
    QString setting;
    if (url.scheme() == u"https") setting = qEnvironmentVariable("https_proxy").trimmed();
    if (setting.isEmpty()) setting = qEnvironmentVariable("http_proxy").trimmed();
    if (!setting.isEmpty()) {
        const QUrl proxy(setting.contains(u"://") ? setting : u"http://" + setting);
        // Only an HTTP proxy carries these requests; anything else is not a usable setting.
        if (proxy.isValid() && proxy.scheme() == u"http" && !proxy.host().isEmpty())
            return QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port(8080)),
                                 proxy.userName(), proxy.password());
    }
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

}  // namespace platform
