#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "net/Fetch.h"
#include "support/HttpServer.h"

using net::FetchHandle;
using net::FetchRequest;
using net::FetchResult;
using testsupport::HttpServer;

namespace {

// The current row's value of a column, where declaring a local for it would add nothing.
template <typename T>
T fetched(const char* column) {
    return *static_cast<T*>(QTest::qData(column, qMetaTypeId<T>()));
}

// Runs one fetch to its end through the event loop.
class Outcome {
public:
    net::FetchCallback callback() {
        return [this](const FetchResult& r) {
            result = r;
            ++calls;
        };
    }
    std::optional<FetchResult> result;
    int calls = 0;
};

}  // namespace

class TestFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.listen());
        // Every host name a test asks for goes to the server on 127.0.0.1; names under
        // .test never resolve, so nothing can leave this machine either way.
        server_.proxyEverything();
    }

    void init() {
        server_.clearRoutes();
        server_.clearRequests();
    }

    void urlParts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("host, port and path") << "http://Shop:8080/a/b?x=1"
                                             << "shop" << 8080 << "/a/b?x=1";
        QTest::newRow("host alone") << "http://shop.test"
                                    << "shop.test" << 80 << "/";
        QTest::newRow("scheme in capitals") << "HTTP://Big.Shop.Test/p"
                                            << "big.shop.test" << 80 << "/p";
        QTest::newRow("no scheme") << "shop.test:81/q?a=b"
                                   << "shop.test" << 81 << "/q?a=b";
        QTest::newRow("colon without number") << "http://shop:/x"
                                              << "shop" << 0 << "/x";
        QTest::newRow("search page") << "http://lanzhou.taobao.com/?search=y&pageNum=3"
                                     << "lanzhou.taobao.com" << 80 << "/?search=y&pageNum=3";
    }
    void urlParts() {
        QFETCH(QString, url);
        QCOMPARE(net::UrlHost(url), fetched<QString>("host"));
        QCOMPARE(net::UrlPort(url), fetched<int>("port"));
        QCOMPARE(net::UrlPath(url), fetched<QString>("path"));
    }

    void urlEncodeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << "a b"
                               << "a%20b";
        QTest::newRow("letters and digits stay") << "AZaz09"
                                                 << "AZaz09";
        QTest::newRow("line feed has two digits") << "\n"
                                                  << "%0A";
        QTest::newRow("punctuation") << "-_.~&="
                                     << "%2D%5F%2E%7E%26%3D";
        QTest::newRow("hanzi as GBK bytes") << "中国"
                                            << "%D6%D0%B9%FA";
        QTest::newRow("full-width letter") << "Ｔ"
                                           << "%A3%D4";
        QTest::newRow("empty") << ""
                               << "";
    }
    void urlEncodeText() {
        QFETCH(QString, text);
        QCOMPARE(net::UrlEncodeText(text), fetched<QString>("encoded"));
    }

    void headerCompletion_data() {
        const QString accept = QString::fromLatin1(net::kDefaultAccept);
        const QString url = QStringLiteral("http://s.test/");
        const QString standard =
            u"Accept: " % accept % u"\r\nReferer: " % url % u"\r\nAccept-Language: zh-cn\r\n";
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing given") << ""
                                       << "" << QByteArray() << standard;
        QTest::newRow("accept in other letter case")
            << "aCCEPT: text/html\r\n"
            << "GET" << QByteArray()
            << u"aCCEPT: text/html\r\nReferer: " % url % u"\r\nAccept-Language: zh-cn\r\n";
        QTest::newRow("referer and language given")
            << "REFERER: http://r.test/\r\naccept-language: en\r\n"
            << "" << QByteArray()
            << u"REFERER: http://r.test/\r\naccept-language: en\r\nAccept: " % accept % u"\r\n";
        QTest::newRow("last line without CR LF")
            << "X-Shop: 1"
            << "" << QByteArray() << u"X-Shop: 1\r\n" % standard;
        QTest::newRow("post with data")
            << ""
            << "post" << QByteArray("a=1&b=\xD6\xD0")
            << standard %
                   u"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8\r\n";
        QTest::newRow("post keeps its content type")
            << "Content-Type: text/plain\r\n"
            << "POST" << QByteArray("abc")
            << u"Content-Type: text/plain\r\nAccept: " % accept % u"\r\nReferer: " % url %
                   u"\r\nAccept-Language: zh-cn\r\nContent-Length: 3\r\n";
        QTest::newRow("post without data") << ""
                                           << "POST" << QByteArray() << standard;
        QTest::newRow("put carries no data") << ""
                                             << "put" << QByteArray("x=1") << standard;
    }
    void headerCompletion() {
        QFETCH(QString, extra);
        QFETCH(QString, method);
        QFETCH(QByteArray, data);
        QCOMPARE(net::CompleteRequestHeaders(extra, QStringLiteral("http://s.test/"), method, data),
                 fetched<QString>("expected"));
    }

    // What the general fetch puts on the wire, seen by the server at the proxy's place.
    void requestOnTheWire_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QByteArray>("sentMethod");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("accept");
        const QByteArray accept(net::kDefaultAccept);
        QTest::newRow("plain get")
            << "" << QByteArray() << "" << QByteArray("GET") << QByteArray() << accept;
        QTest::newRow("post in lower case")
            << "post" << QByteArray("q=\xD6\xD0\xB9\xFA&n=1") << "" << QByteArray("POST")
            << QByteArray("application/x-www-form-urlencoded") << accept;
        QTest::newRow("post with its own type")
            << "Post" << QByteArray("{\"a\":1}") << "content-type: application/json\r\n"
            << QByteArray("POST") << QByteArray("application/json") << accept;
        QTest::newRow("put is sent as get")
            << "put" << QByteArray("x=1") << "" << QByteArray("GET") << QByteArray() << accept;
        QTest::newRow("own accept line")
            << "" << QByteArray() << "ACCEPT: text/html\r\n"
            << QByteArray("GET") << QByteArray() << QByteArray("text/html");
    }
    void requestOnTheWire() {
        QFETCH(QString, method);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, sentMethod);
        server_.route("/wire?x=1", HttpServer::Response::html("ok"));
        Outcome outcome;
        FetchRequest request;
        request.url = QStringLiteral("http://Wire.Shop.Test:8080/wire?x=1");
        request.method = method;
        request.postData = data;
        request.extraHeaders = fetched<QString>("extra");
        FetchHandle handle = net::FetchPageWinInet(request, outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        QVERIFY2(outcome.result->ok, qPrintable(outcome.result->error));
        QCOMPARE(outcome.result->method, QString::fromLatin1(sentMethod));
        QCOMPARE(outcome.result->text, QStringLiteral("ok"));

        QCOMPARE(server_.requests().size(), 1);
        const HttpServer::Request& seen = server_.requests().first();
        QVERIFY(seen.absoluteForm);
        QCOMPARE(seen.host, QStringLiteral("wire.shop.test"));
        QCOMPARE(seen.target, QByteArray("http://wire.shop.test:8080/wire?x=1"));
        QCOMPARE(seen.method, sentMethod);
        QCOMPARE(seen.header("User-Agent"), QByteArray(net::kAgentString));
        QCOMPARE(seen.header("Accept"), fetched<QByteArray>("accept"));
        QCOMPARE(seen.header("Referer"), QByteArray("http://Wire.Shop.Test:8080/wire?x=1"));
        QCOMPARE(seen.header("Accept-Language"), QByteArray("zh-cn"));
        QCOMPARE(seen.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(seen.header("Content-Type"), fetched<QByteArray>("contentType"));
        if (sentMethod == "POST") {
            QCOMPARE(seen.headerCount("Content-Length"), 1);
            QCOMPARE(seen.header("Content-Length"), QByteArray::number(data.size()));
            QCOMPARE(seen.body, data);
        } else {
            QVERIFY(seen.body.isEmpty());
        }
    }

    void xmlHttpIsAPlainGetNeverCached() {
        server_.route("/p?n=1", HttpServer::Response::html("page"));
        for (int i = 0; i < 2; ++i) {
            Outcome outcome;
            FetchHandle handle = net::FetchPageXmlHttp(QStringLiteral("http://x.shop.test/p?n=1"),
                                                       outcome.callback());
            QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
            QVERIFY(outcome.result->ok);
            QCOMPARE(outcome.result->text, QStringLiteral("page"));
        }
        QCOMPARE(server_.requests().size(), 2);
        for (const HttpServer::Request& seen : server_.requests()) {
            QCOMPARE(seen.method, QByteArray("GET"));
            QCOMPARE(seen.host, QStringLiteral("x.shop.test"));
            QCOMPARE(seen.header("User-Agent"), QByteArray(net::kAgentString));
            QCOMPARE(seen.header("Referer"), QByteArray());
            QCOMPARE(seen.header("Cache-Control"), QByteArray("no-cache"));
        }
    }

    void explicitProxyOverridesTheSystem() {
        server_.route("/via", HttpServer::Response::html("proxied"));
        qputenv("http_proxy", "http://127.0.0.1:9");  // would be refused
        FetchRequest request;
        request.url = QStringLiteral("http://far.shop.test/via");
        request.proxy = QStringLiteral("127.0.0.1:%1").arg(server_.port());
        Outcome outcome;
        FetchHandle handle = net::FetchPageWinInet(request, outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        qputenv("http_proxy", server_.proxyUrl().toLatin1());
        QVERIFY(outcome.result->ok);
        QCOMPARE(server_.requests().value(0).host, QStringLiteral("far.shop.test"));
        QVERIFY(server_.requests().value(0).absoluteForm);
    }

    void noProxyListGoesDirect() {
        server_.route("/direct", HttpServer::Response::html("direct"));
        qputenv("no_proxy", "127.0.0.1");
        Outcome outcome;
        FetchHandle handle =
            net::FetchPageXmlHttp(server_.baseUrl() + u"/direct", outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        qunsetenv("no_proxy");
        QVERIFY(outcome.result->ok);
        QCOMPARE(server_.requests().size(), 1);
        QVERIFY(!server_.requests().first().absoluteForm);
        QCOMPARE(server_.requests().first().target, QByteArray("/direct"));
    }

    void responseHeadersWhenAsked() {
        HttpServer::Response response = HttpServer::Response::html("x");
        response.headers.push_back({"X-Shop", "lanzhou"});
        server_.route("/h", response);
        for (const bool want : {true, false}) {
            FetchRequest request;
            request.url = QStringLiteral("http://h.shop.test/h");
            request.wantResponseHeaders = want;
            Outcome outcome;
            FetchHandle handle = net::FetchPageWinInet(request, outcome.callback());
            QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
            const QString headers = outcome.result->responseHeaders;
            if (want) {
                QVERIFY2(headers.startsWith(u"HTTP/1.1 200 OK\r\n"), qPrintable(headers));
                QVERIFY(headers.contains(u"\r\nX-Shop: lanzhou\r\n", Qt::CaseInsensitive) ||
                        headers.contains(u"X-Shop: lanzhou\r\n", Qt::CaseInsensitive));
                QVERIFY(headers.endsWith(u"\r\n\r\n"));
            } else {
                QVERIFY(headers.isEmpty());
            }
        }
    }

    void decodesByDeclaredCharset_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing declared is GBK")
            << QByteArray("\xD6\xD0\xB9\xFA") << QByteArray("text/html") << "中国";
        QTest::newRow("header says utf-8")
            << QByteArray("中国") << QByteArray("text/html; charset=UTF-8") << "中国";
        QTest::newRow("quoted header charset")
            << QByteArray("\xA4\xA4\xB0\xEA") << QByteArray("text/html; charset=\"big5\"")
            << "中國";
        const QByteArray metaUtf8 = "<html><head><meta charset=\"utf-8\"></head>中国";
        QTest::newRow("meta charset") << metaUtf8 << QByteArray() << QString::fromUtf8(metaUtf8);
        const QByteArray metaEquiv =
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=gb2312\">\xD6\xD0";
        QTest::newRow("meta http-equiv")
            << metaEquiv << QByteArray()
            << QString::fromLatin1(metaEquiv.left(metaEquiv.size() - 2)) + u"中";
        const QByteArray lying = "<meta charset=\"utf-8\">\xD6\xD0";
        QTest::newRow("header wins over meta") << lying << QByteArray("text/html;charset=gbk")
                                               << QStringLiteral("<meta charset=\"utf-8\">中");
        QTest::newRow("unknown charset is read as GBK")
            << QByteArray("\xD6\xD0") << QByteArray("text/html; charset=x-nonsense") << "中";
        QTest::newRow("zero bytes are kept")
            << QByteArray("a\0b", 3) << QByteArray("text/plain") << QString::fromLatin1("a\0b", 3);
        // Servers have been seen to label GBK pages utf-8: what the label cannot decode is read
        // by the page's own <meta>, then as GBK.
        QTest::newRow("GBK page labelled utf-8")
            << QByteArray("\xD6\xD0\xB9\xFA") << QByteArray("text/html; charset=utf-8") << "中国";
        const QByteArray big5Meta = "<meta charset=\"big5\">\xA4\xA4\xB0\xEA";
        QTest::newRow("page labelled utf-8, its meta says big5")
            << big5Meta << QByteArray("text/html; charset=utf-8")
            << QStringLiteral("<meta charset=\"big5\">中國");
        QTest::newRow("GBK page whose meta says utf-8")
            << QByteArray("<meta charset=\"utf-8\">\xD6\xD0") << QByteArray("text/html")
            << QStringLiteral("<meta charset=\"utf-8\">中");
        QTest::newRow("broken bytes nothing decodes are read as declared")
            << QByteArray("\xE4\xB8\xAD\xFF") << QByteArray("text/html; charset=utf-8")
            << QStringLiteral("中\uFFFD");
    }
    void decodesByDeclaredCharset() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        HttpServer::Response response;
        if (!contentType.isEmpty()) response.headers.push_back({"Content-Type", contentType});
        response.body = body;
        server_.route("/d", response);
        Outcome outcome;
        FetchHandle handle =
            net::FetchPageXmlHttp(QStringLiteral("http://d.shop.test/d"), outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        QVERIFY(outcome.result->ok);
        QCOMPARE(outcome.result->body, body);
        QCOMPARE(outcome.result->text, fetched<QString>("text"));
    }

    void errorPageIsStillAnAnswer() {
        HttpServer::Response response = HttpServer::Response::html("\xC3\xBB\xD3\xD0");  // 没有
        response.status = 404;
        server_.route("/gone", response);
        FetchRequest request;
        request.url = QStringLiteral("http://e.shop.test/gone");
        Outcome outcome;
        FetchHandle handle = net::FetchPageWinInet(request, outcome.callback());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        QVERIFY(outcome.result->ok);
        QCOMPARE(outcome.result->status, 404);
        QCOMPARE(outcome.result->text, QStringLiteral("没有"));
    }

    void failures_data() {
        using F = net::FetchFailure;
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("failure");
        QTest::newRow("body over 32 MiB, length announced")
            << "http://f.shop.test/big" << 18000 << int(F::TooLarge);
        QTest::newRow("body over 32 MiB, length not announced")
            << "http://f.shop.test/big-stream" << 18000 << int(F::TooLarge);
        QTest::newRow("transfer broken off")
            << "http://f.shop.test/cut" << 18000 << int(F::BrokenTransfer);
        QTest::newRow("no answer within the time-out")
            << "http://f.shop.test/hang" << 300 << int(F::NoAnswer);
        // Every byte restarts Qt's own transfer time-out; the fetch's deadline does not move.
        QTest::newRow("a byte every 100 ms, past the time-out")
            << "http://f.shop.test/trickle" << 300 << int(F::NoAnswer);
        QTest::newRow("connection refused") << "http://127.0.0.1:%1/" << 18000 << int(F::NoAnswer);
        QTest::newRow("unusable address") << "http://bad host.test/" << 18000 << int(F::BadAddress);
        QTest::newRow("redirect to a file")
            << "http://f.shop.test/to-file" << 18000 << int(F::RedirectRefused);
        QTest::newRow("redirect loop")
            << "http://f.shop.test/loop" << 18000 << int(F::RedirectLoop);
        QTest::newRow("proxy wants a password")
            << "http://f.shop.test/proxy-auth" << 18000 << int(F::ProxyAuthentication);
    }
    void failures() {
        QFETCH(QString, url);
        const QByteArray big(net::kMaxPageBytes + 1, 'x');
        server_.route("/big", HttpServer::Response::html(big));
        HttpServer::Response stream = HttpServer::Response::html(big);
        stream.closeToEnd = true;
        server_.route("/big-stream", stream);
        HttpServer::Response cut = HttpServer::Response::html(QByteArray(100, 'y'));
        cut.cutAfter = 10;
        server_.route("/cut", cut);
        server_.route("/hang", HttpServer::Response::never());
        HttpServer::Response trickle = HttpServer::Response::html(QByteArray(1000, 't'));
        trickle.trickleEveryMs = 100;
        server_.route("/trickle", trickle);
        server_.route("/to-file", HttpServer::Response::redirect("file:///etc/passwd"));
        server_.route("/loop", HttpServer::Response::redirect("http://f.shop.test/loop"));
        server_.route("/proxy-auth", HttpServer::Response::proxyAuthenticationRequired());

        std::optional<HttpServer> closed;
        if (url.contains(u"%1")) {
            closed.emplace();
            QVERIFY(closed->listen());
            url = url.arg(closed->port());
            closed->close();
            qputenv("no_proxy", "127.0.0.1");
        }
        Outcome outcome;
        FetchRequest request;
        request.url = url;
        request.timeoutMs = fetched<int>("timeoutMs");
        FetchHandle handle = net::FetchPageWinInet(request, outcome.callback());
        QCOMPARE(outcome.calls, 0);  // never answered from inside the call
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
        qunsetenv("no_proxy");
        QVERIFY(!outcome.result->ok);
        QCOMPARE(int(outcome.result->failure), fetched<int>("failure"));
        QVERIFY(outcome.result->text.isEmpty());
        QVERIFY(outcome.result->body.isEmpty());
        QCOMPARE(outcome.calls, 1);
    }

    void redirectsToWebAddressesAreFollowed_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("absolute") << QByteArray("http://other.shop.test/new");
        QTest::newRow("relative") << QByteArray("/new");
    }
    void redirectsToWebAddressesAreFollowed() {
        QFETCH(QByteArray, location);
        server_.route("/old", HttpServer::Response::redirect(location, 301));
        server_.route("/new", HttpServer::Response::html("\xD0\xC2"));  // 新
        for (const bool general : {true, false}) {
            Outcome outcome;
            FetchRequest request;
            request.url = QStringLiteral("http://r.shop.test/old");
            FetchHandle handle = general ? net::FetchPageWinInet(request, outcome.callback())
                                         : net::FetchPageXmlHttp(request.url, outcome.callback());
            QTRY_VERIFY_WITH_TIMEOUT(outcome.result, 60000);
            QVERIFY2(outcome.result->ok, qPrintable(outcome.result->error));
            QCOMPARE(outcome.result->status, 200);
            QCOMPARE(outcome.result->text, QStringLiteral("新"));
        }
        QCOMPARE(server_.requestedPaths(), (QList<QByteArray>{"/old", "/new", "/old", "/new"}));
    }

    void abortedRequestNeverCallsBack() {
        server_.route("/hang", HttpServer::Response::never());
        Outcome outcome;
        std::optional<FetchHandle> handle =
            net::FetchPageXmlHttp(QStringLiteral("http://a.shop.test/hang"), outcome.callback());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requests().size(), 1, 60000);
        QVERIFY(handle->pending());
        handle.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server_.openConnections(), 0, 60000);
        QCOMPARE(outcome.calls, 0);
    }

private:
    HttpServer server_;
};

QTEST_GUILESS_MAIN(TestFetch)
#include "test_fetch.moc"
