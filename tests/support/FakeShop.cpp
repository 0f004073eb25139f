#include "support/FakeShop.h"

namespace testsupport {

HttpServer::Handler fakeShopHandler(const QString& front, const QString& pages) {
    return [front, pages](const HttpServer::Request& r) {
        using Response = HttpServer::Response;
        if (r.host != u"lanzhou.shop.test") return Response::withStatus(404);
        if (r.path == kFakeShopFront) return Response::html(HttpServer::fixture(front));
        if (!r.path.startsWith(fakeShopPagePath(0).chopped(1))) return Response::withStatus(404);
        if (!pages.isEmpty()) return Response::html(HttpServer::fixture(pages));
        switch (r.path.mid(fakeShopPagePath(0).size() - 1).toInt()) {
            case 1:
                return Response::html(HttpServer::fixture(QStringLiteral("shop/page1.html")));
            case 2:
                return Response::html(HttpServer::fixture(QStringLiteral("shop/page2.html")));
            default:
                return Response::html(HttpServer::fixture(QStringLiteral("shop/page3.html")),
                                      "text/html; charset=GBK");
        }
    };
}

}  // namespace testsupport
