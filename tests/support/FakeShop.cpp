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

QByteArray generatedShopPage(int firstId, int count) {
    QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"list\">\r\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(firstId + i);
        page += "<div class=\"item\"><div class=\"pic\"><img src=\"/i/" + id +
                ".jpg\"></div>\r\n<div class=\"desc\"><a target=\"_blank\" "
                "href=\"http://item.taobao.com/item.htm?id=" +
                id + "&\" class=\"permalink\"> 测试商品" + id +
                "号 长款羽绒服（新品） </a></div></div>\r\n";
    }
    return page + "</div></body></html>\r\n";
}

QByteArray longTailShopPage(const QByteArray& page, qsizetype tailBytes) {
    const QByteArray unit =
        "<div class=\"attr\"><span class=\"k\">size</span><span class=\"v\">free</span></div>\r\n";
    QByteArray tail;
    tail.reserve(tailBytes + unit.size());
    while (tail.size() < tailBytes) tail += unit;
    const qsizetype footer = page.lastIndexOf("<div id=\"footer\">");
    QByteArray out = page;
    return out.insert(footer < 0 ? out.size() : footer, tail);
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
