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

// The contents of tests/fixtures/<relativePath> (the folder LANZHOU_FIXTURES names, else the
// source tree's), or empty when it is missing.
QByteArray fixture(const QString& relativePath);

// A result page on which the item expression, left unbounded, would take time growing with the
// cube of its length: every item start, but never the permalink that would end one.
QByteArray hostileShopPage(qsizetype bytes);

// A result page of `count` products with ids from `firstId`, in UTF-8 as it says.
QByteArray generatedShopPage(int firstId, int count);

// `page` with `tailBytes` of ordinary markup after its last item: footer blocks full of "</div>"
// but no item, the way a long shop footer looks.
QByteArray longTailShopPage(const QByteArray& page, qsizetype tailBytes);

// Its front page, three result pages, and the last page again for every higher page number, as
// the marketplace does. `pages`, when given, answers every result page instead.
HttpServer::Handler fakeShopHandler(const QString& front = QStringLiteral("shop/front.html"),
                                    const QString& pages = QString());

}  // namespace testsupport
