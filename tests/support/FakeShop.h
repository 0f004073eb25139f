#pragma once

#include <QByteArray>
#include <QString>

#include "support/HttpServer.h"

namespace testsupport {

// The fake shop of tests/fixtures/shop, served for host "lanzhou" + kFakeShopSuffix.
inline constexpr char16_t kFakeShopSuffix[] = u".shop.test";
inline const QByteArray kFakeShopFront = "/?search=y";
inline QByteArray fakeShopPagePath(int n) {
    return kFakeShopFront + "&pageNum=" + QByteArray::number(n);
}
inline QString fakeShopSuffix() { return QString::fromUtf16(kFakeShopSuffix); }

// Its front page, three result pages, and the last page again for every higher page number, as
// the marketplace does. `pages`, when given, answers every result page instead.
HttpServer::Handler fakeShopHandler(const QString& front = QStringLiteral("shop/front.html"),
                                    const QString& pages = QString());

}  // namespace testsupport
