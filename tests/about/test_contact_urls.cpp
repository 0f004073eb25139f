#include <QTest>

#include "about/ContactUrls.h"

using about::Contact;

namespace {

// The escapes as the messaging client expects them, written out rather than derived from the
// set the code uses, so that a character dropped from or added to that set shows here.
struct Escape {
    char ch;
    const char* escaped;
};
constexpr Escape kEscapes[] = {
    {'`', "%60"}, {'~', "%7E"}, {'!', "%21"},  {'@', "%40"},  {'#', "%23"},  {'$', "%24"},
    {'%', "%25"}, {'^', "%5E"}, {'&', "%26"},  {'*', "%2A"},  {'(', "%28"},  {')', "%29"},
    {'-', "%2D"}, {'_', "%5F"}, {'=', "%3D"},  {'+', "%2B"},  {'[', "%5B"},  {']', "%5D"},
    {'{', "%7B"}, {'}', "%7D"}, {';', "%3B"},  {':', "%3A"},  {'\'', "%27"}, {'\\', "%5C"},
    {'|', "%7C"}, {',', "%2C"}, {'<', "%3C"},  {'.', "%2E"},  {'>', "%3E"},  {'/', "%2F"},
    {'?', "%3F"}, {'"', "%22"}, {'\r', "%0D"}, {'\n', "%0A"}, {'\t', "%09"},
};

const char* escapeOf(char ch) {
    for (const Escape& e : kEscapes)
        if (e.ch == ch) return e.escaped;
    return nullptr;
}

}  // namespace

class TestContactUrls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void percentEncodeUtf8_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("letters and digits") << u"abcXYZ0189"_qs << u"abcXYZ0189"_qs;
        QTest::newRow("underscore") << u"lan_zhou"_qs << u"lan%5Fzhou"_qs;
        QTest::newRow("Chinese") << u"澜舟"_qs << u"%E6%BE%9C%E8%88%9F"_qs;
        QTest::newRow("mixed") << u"店_A 1"_qs << u"%E5%BA%97%5FA 1"_qs;
        QTest::newRow("full-width") << u"Ａ，"_qs << u"%EF%BC%A1%EF%BC%8C"_qs;
        QTest::newRow("outside the BMP") << u"😀"_qs << u"%F0%9F%98%80"_qs;
        QTest::newRow("empty") << QString() << QString();
        QString all, allEscaped;
        for (const Escape& e : kEscapes) {
            const QString ch(QLatin1Char(e.ch));
            QTest::addRow("escape set %s", e.escaped) << ch << QString::fromLatin1(e.escaped);
            all += ch;
            allEscaped += QString::fromLatin1(e.escaped);
        }
        QTest::newRow("the whole escape set") << all << allEscaped;
    }
    void percentEncodeUtf8() {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(about::PercentEncodeUtf8(text), encoded);
    }

    // Every other ASCII character, the space and control characters included, is kept.
    void otherAsciiIsKept() {
        QCOMPARE(std::size(kEscapes), size_t(35));
        for (char16_t c = 0; c < 0x80; ++c) {
            const QString ch(QChar{c});
            const char* escaped = escapeOf(static_cast<char>(c));
            QCOMPARE(about::PercentEncodeUtf8(ch), escaped ? QString::fromLatin1(escaped) : ch);
        }
    }

    void chatUrl() {
        QCOMPARE(
            about::ChatUrl(u"abc123"_qs),
            u"aliim://sendmsg?&touid=cntaobaoabc123&siteid=cntaobao&status=2&portalId=&gid=&itemsId="_qs);
        QCOMPARE(
            about::ChatUrl(u"a_b"_qs),
            u"aliim://sendmsg?&touid=cntaobaoa%5Fb&siteid=cntaobao&status=2&portalId=&gid=&itemsId="_qs);
        QCOMPARE(
            about::ChatUrl(u"澜舟"_qs),
            u"aliim://sendmsg?&touid=cntaobao%E6%BE%9C%E8%88%9F&siteid=cntaobao&status=2&portalId=&gid=&itemsId="_qs);
    }

    void statusQueryUrl_data() {
        QTest::addColumn<QString>("statusUrl");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("query");
        const QString base = u"http://im.test/online?uid="_qs;
        QTest::newRow("letters and digits") << base << u"abc123"_qs << base + u"abc123";
        QTest::newRow("underscore") << base << u"a_b"_qs << base + u"a%5Fb";
        // The status service takes the account's GBK bytes.
        QTest::newRow("Chinese") << base << u"澜舟 1"_qs << base + u"%C0%BD%D6%DB%201";
        QTest::newRow("no status address") << QString() << u"abc"_qs << QString();
        QTest::newRow("no account") << base << QString() << QString();
        QTest::newRow("not plain http")
            << u"https://im.test/online?uid="_qs << u"abc"_qs << QString();
        QTest::newRow("scheme in capitals")
            << u"HTTP://im.test/q?u="_qs << u"x"_qs << u"HTTP://im.test/q?u=x"_qs;
    }
    void statusQueryUrl() {
        QFETCH(QString, statusUrl);
        QFETCH(QString, account);
        QFETCH(QString, query);
        Contact contact;
        contact.imStatusUrl = statusUrl;
        contact.authorImAccount = account;
        QCOMPARE(about::StatusQueryUrl(contact), query);
    }

    void answerSaysOnline_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("online");
        QTest::newRow("on line") << QByteArray("var online=new Array();online[0]=1;") << true;
        QTest::newRow("at the very start") << QByteArray("online[0]=1") << true;
        QTest::newRow("off line") << QByteArray("var online=new Array();online[0]=0;") << false;
        QTest::newRow("another account on line") << QByteArray("online[1]=1;online[0]=0;") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void answerSaysOnline() {
        QFETCH(QByteArray, body);
        QFETCH(bool, online);
        QCOMPARE(about::AnswerSaysOnline(body), online);
    }
};

QTEST_GUILESS_MAIN(TestContactUrls)
#include "test_contact_urls.moc"
