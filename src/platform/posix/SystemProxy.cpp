#include "platform/SystemProxy.h"

#include <QNetworkProxyFactory>

namespace platform {

QNetworkProxy systemProxyFor(const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

}  // namespace platform
