#include "support/FakeShop.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QByteArray fixture(const QString& relativePath) {
    QString root = qEnvironmentVariable("LANZHOU_FIXTURES");
    if (root.isEmpty()) root = QStringLiteral(LANZHOU_SOURCE_DIR "/tests/fixtures");
    QFile file(QDir(root).filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hostileShopPage(qsizetype bytes) {
    const QByteArray unit = "</div><div class=\"desc\"><a target=\"_blank\" href=\"x";
    QByteArray page = "<html><head><title>宝贝列表页-店 - 淘宝网</title></head><body>";
    page.reserve(bytes + unit.size());
    while (page.size() < bytes) page += unit;
    return page;
}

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
