// Windows takes the proxy from http_proxy / https_proxy and no_proxy where they are set, as
// curl and git there do, and from its Internet settings otherwise.
#include <QTest>

#include "platform/SystemProxy.h"

Q_DECLARE_METATYPE(QNetworkProxy::ProxyType)

class TestWinSystemProxy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so a row that sets no no_proxy
    // can't inherit the list of an earlier one, nor any setting of the machine.
    void init() {
        for (const char* name : {"http_proxy", "https_proxy", "no_proxy"}) qunsetenv(name);
    }
    // init() runs only ahead of a test, so what the last one set is cleared here.
    void cleanupTestCase() { init(); }

    void theVariablesRule_data() {
        QTest::addColumn<QByteArray>("httpProxy");
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxyHost");  // empty: straight to the host
        QTest::addColumn<int>("proxyPort");
        const QString shop = QStringLiteral("http://shop.test/a");
        QTest::newRow("with scheme") << QByteArray("http://127.0.0.1:3128") << QByteArray() << shop
                                     << QStringLiteral("127.0.0.1") << 3128;
        QTest::newRow("host and port only") << QByteArray("127.0.0.1:3128") << QByteArray() << shop
                                            << QStringLiteral("127.0.0.1") << 3128;
        // A proxy given without a port is expected on 8080, not on 80, the usual port of an http
        // URL.
        QTest::newRow("no port") << QByteArray("http://proxy.test") << QByteArray() << shop
                                 << QStringLiteral("proxy.test") << 8080;
        // https_proxy is unset here, so the https URL has to take its proxy from http_proxy.
        QTest::newRow("https falls back to http_proxy")
            << QByteArray("http://127.0.0.1:3128") << QByteArray()
            << QStringLiteral("https://shop.test/") << QStringLiteral("127.0.0.1") << 3128;
        // Each list must exempt a.shop.test: a bare name covers its subdomains, a leading dot or
        // star changes nothing, and the last list needs the space after the comma dropped and case
        // ignored.
        for (const char* list : {"shop.test", ".shop.test", "*.shop.test", "other.test, SHOP.test"})
            QTest::addRow("no_proxy %s", list)
                << QByteArray("http://127.0.0.1:3128") << QByteArray(list)
                << QStringLiteral("http://a.shop.test/x") << QString() << 0;
        // "myshop.test" ends in the text "shop.test", but a "y" and not a dot stands before it, so
        // the proxy still applies.
        QTest::newRow("no_proxy is a suffix of names, not of text")
            << QByteArray("http://127.0.0.1:3128") << QByteArray("shop.test")
            << QStringLiteral("http://myshop.test/") << QStringLiteral("127.0.0.1") << 3128;
        QTest::newRow("no_proxy everything")
            << QByteArray("http://127.0.0.1:3128") << QByteArray("*") << shop << QString() << 0;
        // Split at its commas this list holds only blanks; an empty entry taken as a suffix would
        // match every host and switch the proxy off.
        QTest::newRow("empty entries match nothing")
            << QByteArray("http://127.0.0.1:3128") << QByteArray(" , ,") << shop
            << QStringLiteral("127.0.0.1") << 3128;
        // The entry names no port, yet exempts the host on port 8000.
        QTest::newRow("no_proxy by address")
            << QByteArray("http://127.0.0.1:3128") << QByteArray("127.0.0.1")
            << QStringLiteral("http://127.0.0.1:8000/") << QString() << 0;
    }
    void theVariablesRule() {
        QFETCH(QByteArray, httpProxy);
        QFETCH(QByteArray, noProxy);
        QFETCH(QString, url);
        QFETCH(QString, proxyHost);
        QFETCH(int, proxyPort);
        qputenv("http_proxy", httpProxy);
        if (!noProxy.isEmpty()) qputenv("no_proxy", noProxy);
        const QNetworkProxy proxy = platform::systemProxyFor(QUrl(url));
        // The port column counts only when a proxy is expected; its 0 in the direct rows is not
        // compared.
        if (proxyHost.isEmpty()) {
            QCOMPARE(proxy.type(), QNetworkProxy::NoProxy);
        } else {
            QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
            QCOMPARE(proxy.hostName(), proxyHost);
            QCOMPARE(int(proxy.port()), proxyPort);
        }
    }

    // Windows' names are case-blind: HTTP_PROXY is the same variable.
    void upperCaseIsTheSame() {
        qputenv("HTTP_PROXY", "http://127.0.0.1:3128");
        const QNetworkProxy proxy =
            platform::systemProxyFor(QUrl(QStringLiteral("http://a.test/")));
        QCOMPARE(proxy.hostName(), QStringLiteral("127.0.0.1"));
    }

    // Anything but an HTTP proxy in the variable is no setting: the system's settings hold.
    void aSocksSettingIsNotTaken() {
        qputenv("http_proxy", "socks5://127.0.0.1:1080");
        const QNetworkProxy proxy =
            platform::systemProxyFor(QUrl(QStringLiteral("http://a.test/")));
        // The machine's own settings are unknown, so no fixed result can be expected: a different
        // host or a different port is enough to show the SOCKS address was not used.
        QVERIFY(proxy.hostName() != QStringLiteral("127.0.0.1") || proxy.port() != 1080);
    }
};

QTEST_GUILESS_MAIN(TestWinSystemProxy)
#include "test_system_proxy.moc"
