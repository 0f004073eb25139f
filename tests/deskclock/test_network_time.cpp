/*
 * Sends network-time queries to a time server and a web server on this computer and checks the
 * measured offset, the choice of server and the Chinese texts made from the result. answerAs()
 * decides how the time server replies, and ask() runs one query to its end and returns its single
 * result. The servers start once and stay open, while init() resets their answers and the clock
 * before each test. The replies are computed from the same fake clock that the query reads, so
 * offsets come out exact to the millisecond. A positive offset means that this computer is ahead
 * of the network, a negative one that it is behind. The conversions and texts that need no server
 * are tested by direct calls.
 */
#include <QtTest>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include "deskclock/ClockSync.h"
#include "deskclock/NetworkTime.h"
#include "net/NtpPacket.h"
#include "platform/Services.h"
#include "support/Fakes.h"
#include "support/HttpServer.h"
#include "support/SntpServer.h"
#include "text/DateText.h"

using namespace Qt::StringLiterals;
using deskclock::NetworkTimeOptions;
using deskclock::NetworkTimeQuery;
using deskclock::NetworkTimeResult;
using deskclock::TimeServer;
using testsupport::HttpServer;
using testsupport::SntpServer;
using Status = platform::ClockSetResult::Status;

namespace {

// The time-out where one server never answers and the next must: long enough that a busy
// machine's answer from 127.0.0.1 is never taken for silence.
constexpr int kNeverMs = 2000;

// Builds a small page with the given status and, if wanted, a Date header.
HttpServer::Response withDate(const QByteArray& date, int status = 200) {
    HttpServer::Response r = HttpServer::Response::html("<html>hello</html>");
    r.status = status;
    // Null and empty differ here: a null array sends no Date header at all, an empty one sends the
    // header without a value. Both cases are tested.
    if (!date.isNull()) r.headers.push_back({"Date", date});
    return r;
}

// A Date header for a UTC time.
QByteArray dateHeader(const QDateTime& utc) {
    // The C locale gives English names of days and months whatever the system speaks. GMT is only
    // written behind the time and nothing is converted, so the argument must already be in UTC.
    return QLocale::c().toString(utc, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
}

qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

// How a test time server answers a request, against the test's clock.
enum class Reply {
    Right,            // 0.734 s ahead of this computer's clock, no time on the way
    Late,             // the same, the reply 0.4 s on the way (the clock moves on meanwhile)
    WrongOrigin,      // an origin time that is not the request's
    ForgedThenRight,  // first one with a wrong origin, then the right one
    OtherSender,      // the right reply, from another port
    KissOfDeath,      // stratum 0, RATE
    NotSynchronised,  // leap bits 3
    // In NTP a stratum of 16 marks a server that is not synchronised.
    Stratum16,
    FarFuture,   // 2103
    FarPast,     // 1990
    ClientMode,  // its own request sent back (mode 3)
    // No packet is sent back, so the query can end only by its time-out.
    Never,
};

}  // namespace

// Lets a Reply travel in a test data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(Reply)

// The network-time request against a local time server and a local web server that answer as
// each case wants, or never; and what the user is told of its result. Local time is China's
// (TZ=Asia/Shanghai), and the clock stands where a network time can be right.
class TestNetworkTime : public QObject {
    Q_OBJECT
private:
    HttpServer web_;
    SntpServer sntp_;
    // Shared by the query and the test server's handler. A handler that moves it on makes the
    // reply seem to have been on its way for that long.
    platform::FakeClock clock_;

    // The port is known only once initTestCase() has made the server listen.
    TimeServer sntpServer() const { return TimeServer::sntp(u"127.0.0.1"_s, sntp_.port()); }
    TimeServer webServer(const QByteArray& path) const {
        return TimeServer::web(web_.baseUrl() + QString::fromLatin1(path));
    }

    NetworkTimeResult ask(const QList<TimeServer>& servers, int timeoutMs = 60000) {
        NetworkTimeQuery query(clock_);
        // Connected before start(), so no result can slip past it.
        QSignalSpy done(&query, &NetworkTimeQuery::finished);
        NetworkTimeOptions options;
        options.servers = servers;
        // Both kinds of server get the same limit. It holds for one server, so a query over
        // several that stay silent takes the sum.
        options.sntpTimeoutMs = timeoutMs;
        options.webTimeoutMs = timeoutMs;
        query.start(options);
        // Never from inside start().
        if (!done.isEmpty()) qFatal("finished inside start()");
        // Twice the default limit for one server, so a query that keeps its own time-out always
        // ends first.
        if (!done.wait(120000)) qFatal("no answer from the network-time query");
        if (done.size() != 1) qFatal("more than one answer");
        return done.takeFirst().at(0).value<NetworkTimeResult>();
    }
    void answerAs(Reply how);

private Q_SLOTS:
    void initTestCase();
    void init();
    void ntpTimestamps_data();
    void ntpTimestamps();
    void theRequestIsAClientPacketWithRandomLowBits();
    void sntpAnswers_data();
    void sntpAnswers();
    void aReplyAfterTheTimeOutIsNotTaken();
    void serversAreAskedInTurn();
    void theDateHeaderIsTheFallback();
    void webAnswers_data();
    void webAnswers();
    void aServerThatNeverAnswersTimesOut();
    void aClosedPortIsNoNetworkTime();
    void readsTheHeadersOnly();
    void offsetFromTheDateHeader();
    void offsetTexts_data();
    void offsetTexts();
    void aMoveOfMoreThanAnHourIsAsked();
    void clockSetTextsAreChinese_data();
    void clockSetTextsAreChinese();
    void onlyCertificateDatesAreForgiven();
    void destroyingTheQueryCancelsIt();
};

// Runs before the data functions, which already need the port for their expected texts.
void TestNetworkTime::initTestCase() {
    QVERIFY(web_.listen());
    QVERIFY(sntp_.listen());
}

void TestNetworkTime::init() {
    // Local time in China, so 00:30:10 in UTC. The web answers below mostly give 00:30:15 GMT,
    // five seconds later.
    clock_.time = QDateTime(QDate(2099, 10, 1), QTime(8, 30, 10));
    web_.clearRoutes();
    web_.clearRequests();
    sntp_.clearRequests();
    // Some tests install handlers that hold references to their own local variables. Such a
    // handler must not be called once its test has returned.
    sntp_.setHandler({});
}

void TestNetworkTime::ntpTimestamps_data() {
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<quint64>("seconds");  // the high 32 bits
    QTest::newRow("1970") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                          << quint64(2208988800u);
    // The seconds count from the start of 1900 in 32 bits. This is the highest value they can
    // hold.
    QTest::newRow("the last second of era 0")
        << QDateTime(QDate(2036, 2, 7), QTime(6, 28, 15), Qt::UTC) << quint64(0xFFFFFFFFu);
    // One second later the count has wrapped to 0, so a reader must work out which era is meant.
    QTest::newRow("era 1 begins") << QDateTime(QDate(2036, 2, 7), QTime(6, 28, 16), Qt::UTC)
                                  << quint64(0);
    // The count in era 1 is the full number of seconds less 2^32: 4094497815 + 2208988800 -
    // 4294967296 = 2008519319. The 734 ms belong to the low half and do not show here.
    QTest::newRow("2099") << QDateTime(QDate(2099, 10, 1), QTime(0, 30, 15, 734), Qt::UTC)
                          << quint64(2008519319u);
}

void TestNetworkTime::ntpTimestamps() {
    QFETCH(QDateTime, utc);
    QFETCH(quint64, seconds);
    const net::NtpTimestamp ts = net::NtpFromUnixMs(ms(utc));
    // The high half holds whole seconds, the low half the fraction of a second.
    QCOMPARE(ts >> 32, seconds);
    // Microseconds divided by 1000 must give back the very millisecond, in era 1 too. One
    // millisecond is about 4294967 steps of the low half, and the 0x3FFFFF tried next is 4194303,
    // so added low bits stay below a full millisecond.
    QCOMPARE(net::UnixUsFromNtp(ts) / 1000, ms(utc));
    // The bits below the millisecond carry no time.
    QCOMPARE(net::UnixUsFromNtp(net::NtpFromUnixMs(ms(utc), 0x3FFFFF)) / 1000, ms(utc));
}

void TestNetworkTime::theRequestIsAClientPacketWithRandomLowBits() {
    // Without an answer the query is still waiting when the request is looked at, and is then
    // destroyed at the end of the round.
    answerAs(Reply::Never);
    QList<net::NtpTimestamp> stamps;
    for (int i = 0; i < 2; ++i) {
        NetworkTimeQuery query(clock_);
        NetworkTimeOptions options;
        options.servers = {sntpServer()};
        query.start(options);
        QSignalSpy received(&sntp_, &SntpServer::requestReceived);
        QVERIFY(received.wait(60000));
        const net::NtpPacket p = sntp_.requests().last().packet;
        // Version 4, mode 3 for a client and no leap warning. The origin is 0 because a first
        // request answers nothing.
        QCOMPARE(p.version, quint8(4));
        QCOMPARE(p.mode, quint8(3));
        QCOMPARE(p.leap, quint8(0));
        QCOMPARE(p.origin, net::NtpTimestamp(0));
        // The transmit time carries the clock's time to the millisecond. The server sends it back
        // as the origin, by which the query knows its own reply.
        QCOMPARE(net::UnixUsFromNtp(p.transmit) / 1000, ms(clock_.time));
        stamps << p.transmit;
    }
    // The same millisecond, two requests told apart.
    QVERIFY(stamps[0] != stamps[1]);
}

void TestNetworkTime::answerAs(Reply how) {
    // Runs for each request and reads the clock at that moment. The reply kind is copied, so the
    // handler outlives this call.
    sntp_.setHandler([this, how](const SntpServer::Request& r) -> std::optional<net::NtpPacket> {
        const qint64 now = ms(clock_.time);
        // The receive and transmit times are the same, so the server itself takes no time. A case
        // that needs something else changes this packet or builds its own.
        net::NtpPacket p = SntpServer::answer(r, now + 734, now + 734);
        switch (how) {
            case Reply::Right:
                return p;
            case Reply::Late:
                // 0.4 s on the way: the request reaches the server after 0.2 s.
                p = SntpServer::answer(r, now + 934, now + 934);
                // With the request sent at 0, the server's times at 934 and the arrival at 400,
                // the offset is ((934 - 0) + (934 - 400)) / 2 = 734 ms and the round trip is 400
                // ms.
                clock_.time = clock_.time.addMSecs(400);
                return p;
            case Reply::WrongOrigin:
                // One flipped bit is the smallest possible difference; the origin must match
                // exactly.
                p.origin ^= 1;
                return p;
            case Reply::ForgedThenRight: {
                // A whole day off, so the result would show at once if this packet were taken.
                net::NtpPacket forged = SntpServer::answer(r, now + 86400000, now + 86400000);
                forged.origin += 1000;
                // Sent by hand before the handler returns the right packet, so the wrong one goes
                // out first. The query must drop it and go on listening.
                sntp_.reply(r, forged);
                return p;
            }
            case Reply::OtherSender: {
                // The content is right and only the sending port differs, so the query must also
                // look at where a packet came from.
                QUdpSocket other;
                other.bind(QHostAddress::LocalHost, 0);
                other.writeDatagram(p.encode(), r.from, r.port);
                return std::nullopt;
            }
            case Reply::KissOfDeath:
                // Stratum 0 marks a refusal, and the reference id then holds its reason as four
                // ASCII letters instead of naming a time source.
                p.stratum = 0;
                p.referenceId = 0x52415445;  // RATE
                return p;
            case Reply::NotSynchronised:
                // The value 3 says that the server's own clock is not synchronised, whatever time
                // it sends.
                p.leap = 3;
                return p;
            case Reply::Stratum16:
                p.stratum = 16;
                return p;
            case Reply::FarFuture: {
                // A fixed time, not one relative to the clock: it is the time itself that is
                // judged, not its distance from this computer's.
                const qint64 t = ms(QDateTime(QDate(2103, 1, 1), QTime(0, 0), Qt::UTC));
                return SntpServer::answer(r, t, t);
            }
            case Reply::FarPast: {
                const qint64 t = ms(QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC));
                return SntpServer::answer(r, t, t);
            }
            case Reply::ClientMode:
                // A server answers with mode 4. Mode 3 is that of a request, so this packet is no
                // answer even though its origin matches.
                p.mode = 3;
                return p;
            case Reply::Never:
                return std::nullopt;
        }
        return std::nullopt;
    });
}

void TestNetworkTime::sntpAnswers_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<qint64>("roundTrip");
    QTest::addColumn<QString>("text");  // what the user reads
    const QString who = u"时间服务器 127.0.0.1:%1"_s.arg(sntp_.port());
    const QString lead = u"未能获取网络时间："_s + who;
    // The server is 734 ms ahead, so this computer is 734 ms behind and the offset is negative;
    // the text gives the direction as a word instead of a sign.
    QTest::newRow("right") << Reply::Right << true << qint64(-734) << qint64(0)
                           << u"本机时间慢 0.734 秒（"_s + who + u"，往返 0.000 秒）"_s;
    QTest::newRow("late: half the round trip each way")
        << Reply::Late << true << qint64(-734) << qint64(400)
        << u"本机时间慢 0.734 秒（"_s + who + u"，往返 0.400 秒）"_s;
    QTest::newRow("a forged reply first, then the right one")
        << Reply::ForgedThenRight << true << qint64(-734) << qint64(0)
        << u"本机时间慢 0.734 秒（"_s + who + u"，往返 0.000 秒）"_s;
    // This row and the next two share one text: a reply with a wrong origin, sender or mode is not
    // taken, and the user learns that one came but did not fit.
    QTest::newRow("wrong origin") << Reply::WrongOrigin << false << qint64(0) << qint64(0)
                                  << lead + u" 的回答与请求不符，没有采用"_s;
    QTest::newRow("from another port") << Reply::OtherSender << false << qint64(0) << qint64(0)
                                       << lead + u" 的回答与请求不符，没有采用"_s;
    QTest::newRow("a client's packet") << Reply::ClientMode << false << qint64(0) << qint64(0)
                                       << lead + u" 的回答与请求不符，没有采用"_s;
    QTest::newRow("kiss-of-death") << Reply::KissOfDeath << false << qint64(0) << qint64(0)
                                   << lead + u" 拒绝提供时间（RATE）"_s;
    QTest::newRow("leap bits 3") << Reply::NotSynchronised << false << qint64(0) << qint64(0)
                                 << lead + u" 自己的时间还没有校准"_s;
    QTest::newRow("stratum 16") << Reply::Stratum16 << false << qint64(0) << qint64(0)
                                << lead + u" 自己的时间还没有校准"_s;
    // Midnight in UTC is shown as 08:00 because the text gives local time.
    QTest::newRow("far future") << Reply::FarFuture << false << qint64(0) << qint64(0)
                                << lead +
                                       u" 给出的时间（2103年01月01日 08:00:00）不可信，没有采用"_s;
    QTest::newRow("far past") << Reply::FarPast << false << qint64(0) << qint64(0)
                              << lead + u" 给出的时间（1990年01月01日 08:00:00）不可信，没有采用"_s;
    // The limit for this row is 300 ms, told as 1 second; the text speaks in whole seconds and
    // does not say 0.
    QTest::newRow("never") << Reply::Never << false << qint64(0) << qint64(0)
                           << lead + u" 1 秒内没有回答"_s;
}

void TestNetworkTime::sntpAnswers() {
    QFETCH(Reply, reply);
    QFETCH(bool, ok);
    QFETCH(qint64, ahead);
    QFETCH(qint64, roundTrip);
    QFETCH(QString, text);
    answerAs(reply);
    // Kept before the query runs, because the late reply moves the clock on.
    const QDateTime sent = clock_.time;
    // A query that takes no reply waits out all its time: short where none comes, and as long as
    // a dropped reply needs to arrive first where only such come; an answer has all the time a
    // busy machine needs.
    int timeoutMs = 60000;
    if (reply == Reply::Never)
        timeoutMs = 300;
    else if (reply == Reply::WrongOrigin || reply == Reply::OtherSender ||
             reply == Reply::ClientMode)
        timeoutMs = kNeverMs;
    const NetworkTimeResult r = ask({sntpServer()}, timeoutMs);
    QCOMPARE(r.ok, ok);
    // One request for one server: the query does not ask again, not even after a packet it
    // dropped.
    QCOMPARE(sntp_.requests().size(), 1);
    QCOMPARE(r.server, sntpServer());
    QCOMPARE(r.othersFailed, 0);
    if (ok) {
        QCOMPARE(r.aheadMs, ahead);
        QCOMPARE(r.roundTripMs, roundTrip);
        QVERIFY(r.toTheMillisecond);
        QCOMPARE(r.localAtAnswer, clock_.time);
        // The network time is the local time less the offset: minus -734 ms gives 734 ms later.
        QCOMPARE(r.networkAtAnswer(), clock_.time.addMSecs(734));
        QCOMPARE(deskclock::NetworkTimeText(r), text);
        // The local time belongs to the arrival of the reply, not to the sending. For the late
        // reply that is 400 ms after the start.
        QCOMPARE(r.localAtAnswer, sent.addMSecs(roundTrip));
    } else {
        QCOMPARE(deskclock::NetworkTimeFailureText(r), text);
    }
}

void TestNetworkTime::aReplyAfterTheTimeOutIsNotTaken() {
    QList<SntpServer::Request> held;
    sntp_.setHandler([&held](const SntpServer::Request& r) {
        // The request is kept because it holds the address and the origin that a later reply
        // needs.
        held << r;
        return std::nullopt;
    });
    NetworkTimeQuery query(clock_);
    QSignalSpy done(&query, &NetworkTimeQuery::finished);
    NetworkTimeOptions options;
    options.servers = {sntpServer()};
    options.sntpTimeoutMs = 200;
    query.start(options);
    QVERIFY(done.wait(60000));
    QVERIFY(!done[0][0].value<NetworkTimeResult>().ok);
    // The answer comes now, to a port that no longer listens; a second query is unaffected.
    const qint64 now = ms(clock_.time);
    // Sent only now, after the first query has reported its time-out. The packet itself would be a
    // valid answer.
    sntp_.reply(held[0], SntpServer::answer(held[0], now + 734, now + 734));
    // Replaces the handler that only collects requests, so the second query gets its answer.
    answerAs(Reply::Right);
    const NetworkTimeResult next = ask({sntpServer()});
    QVERIFY(next.ok);
    QCOMPARE(next.aheadMs, -734);
    // The second query ran the event loop with the first one still alive, and the late packet
    // brought no further result from it.
    QCOMPARE(done.size(), 1);
}

void TestNetworkTime::serversAreAskedInTurn() {
    // Three servers of one test server, told apart by the order of their requests.
    int asked = 0;
    sntp_.setHandler([this, &asked](const SntpServer::Request& r) -> std::optional<net::NtpPacket> {
        const qint64 now = ms(clock_.time);
        // The server is 250 ms behind this computer, so the offset is positive here.
        net::NtpPacket p = SntpServer::answer(r, now - 250, now - 250);
        // Counts after choosing, so the first request falls into case 0, the second into case 1
        // and the third into the default.
        switch (asked++) {
            case 0:
                return std::nullopt;  // never
            case 1:
                p.stratum = 0;
                p.referenceId = 0x44454E59;  // DENY
                return p;
            default:
                return p;
        }
    });
    const NetworkTimeResult r =
        ask({sntpServer(), sntpServer(), sntpServer(), webServer("/time")}, kNeverMs);
    QVERIFY(r.ok);
    QCOMPARE(asked, 3);
    // The silent server and the one that refused. The third gives the time, so the web server
    // behind it gets no request.
    QCOMPARE(r.othersFailed, 2);
    QCOMPARE(r.aheadMs, 250);
    QCOMPARE(deskclock::ClockOffsetText(r.aheadMs, r.toTheMillisecond), u"本机时间快 0.250 秒"_s);
    QVERIFY(web_.requests().isEmpty());
    // The built-in order.
    const QList<TimeServer> builtIn = deskclock::BuiltInTimeServers();
    QCOMPARE(builtIn, (QList<TimeServer>{TimeServer::sntp(u"ntp.aliyun.com"_s),
                                         TimeServer::sntp(u"ntp.tencent.com"_s),
                                         TimeServer::sntp(u"cn.pool.ntp.org"_s),
                                         TimeServer::web(u"https://www.baidu.com/"_s)}));
}

void TestNetworkTime::theDateHeaderIsTheFallback() {
    answerAs(Reply::Never);
    // The header knows whole seconds only, so half a second is added: 08:30:15.5 against 08:30:10
    // is 5.5 s behind, which is told as 6 seconds.
    web_.route("/time", withDate("Thu, 01 Oct 2099 00:30:15 GMT"));
    const NetworkTimeResult r = ask({sntpServer(), webServer("/time")}, kNeverMs);
    QVERIFY(r.ok);
    QCOMPARE(r.server, webServer("/time"));
    // Tells the text to leave out the milliseconds, which a Date header cannot give.
    QVERIFY(!r.toTheMillisecond);
    QCOMPARE(r.othersFailed, 1);
    QCOMPARE(sntp_.requests().size(), 1);
    QCOMPARE(web_.requests().size(), 1);
    // Twelve characters reach just to the word for a website; the rest of the text is not
    // compared.
    QCOMPARE(deskclock::NetworkTimeText(r).left(12), u"本机时间慢 6 秒（网站"_s);
    // And when nothing answers, the last reason, and how many others failed.
    web_.route("/time", HttpServer::Response::never());
    // Each of the three gets 300 ms. The text names only the last failure and counts the two
    // before it.
    const NetworkTimeResult none = ask({sntpServer(), sntpServer(), webServer("/time")}, 300);
    QVERIFY(!none.ok);
    QCOMPARE(deskclock::NetworkTimeFailureText(none),
             u"未能获取网络时间：网站 127.0.0.1 1 秒内没有回答（另外 2 个服务器也没有给出时间）"_s);
}

void TestNetworkTime::webAnswers_data() {
    QTest::addColumn<QByteArray>("header");  // null: none at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("finalHeader");  // a 302's target answers 200 with this
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("date");  // the network time shown, or why not
    QTest::addColumn<QString>("time");
    const QByteArray right = "Thu, 01 Oct 2099 00:30:15 GMT";
    const QString ok = u"2099年10月01日"_s;
    const QString lead = u"未能获取网络时间：网站 127.0.0.1"_s;
    QTest::newRow("200") << right << 200 << QByteArray() << true << ok << u"08:30:15"_s;
    QTest::newRow("204") << right << 204 << QByteArray() << true << ok << u"08:30:15"_s;
    QTest::newRow("a 404's date is no time")
        << right << 404 << QByteArray() << false << lead + u" 没有给出成功的回答（HTTP 404）"_s
        << QString();
    QTest::newRow("a 500's date is no time")
        << right << 500 << QByteArray() << false << lead + u" 没有给出成功的回答（HTTP 500）"_s
        << QString();
    // The redirect carries another date than the page it leads to, so taking the wrong one would
    // show.
    QTest::newRow("a 302's date is not the final answer's")
        << QByteArray("Fri, 01 Jan 2100 00:00:00 GMT") << 302 << right << true << ok
        << u"08:30:15"_s;
    // The empty final header makes the target answer 404; the redirect's own date must not stand
    // in for it.
    QTest::newRow("a 302 to an error") << right << 302 << QByteArray() << false
                                       << lead + u" 没有给出成功的回答（HTTP 404）"_s << QString();
    // 14:30:15 less 14 hours is 00:30:15 GMT, which is 08:30:15 in China.
    QTest::newRow("+1400 is not GMT") << QByteArray("Thu, 01 Oct 2099 14:30:15 +1400") << 200
                                      << QByteArray() << true << ok << u"08:30:15"_s;
    // The offset lies behind GMT, so it is added: 19:30:15 plus 5 hours is 00:30:15 on the next
    // day.
    QTest::newRow("-0500") << QByteArray("Wed, 30 Sep 2099 19:30:15 -0500") << 200 << QByteArray()
                           << true << ok << u"08:30:15"_s;
    QTest::newRow("a zone by name")
        << QByteArray("Thu, 01 Oct 2099 00:30:15 PST") << 200 << QByteArray() << false
        << lead + u" 给出的日期无法识别"_s << QString();
    // Eight hours more carry the last second of the year 9999 into the year 10000, and the text
    // must be able to show five digits.
    QTest::newRow("far future") << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT") << 200
                                << QByteArray() << false
                                << lead +
                                       u" 给出的时间（10000年01月01日 07:59:59）不可信，没有采用"_s
                                << QString();
    QTest::newRow("2101") << QByteArray("Sat, 01 Jan 2101 00:00:00 GMT") << 200 << QByteArray()
                          << false
                          << lead + u" 给出的时间（2101年01月01日 08:00:00）不可信，没有采用"_s
                          << QString();
    // 15:59:59 GMT is the last second of 2100 in China and is still accepted, while the row above,
    // eight hours into the next local year, is not.
    QTest::newRow("the end of 2100")
        << QByteArray("Fri, 31 Dec 2100 15:59:59 GMT") << 200 << QByteArray() << true
        << u"2100年12月31日"_s << u"23:59:59"_s;
    // Shanghai's local time in the year 100 as each system's zone data have it: tzdata's local
    // mean time; Windows' zones know no history before their own rules.
#if defined(Q_OS_WIN)
    const QString year100 = u"08:00:00"_s;
#else
    const QString year100 = u"08:05:43"_s;
#endif
    QTest::newRow("year 100") << QByteArray("Fri, 01 Jan 0100 00:00:00 GMT") << 200 << QByteArray()
                              << false
                              << lead + u" 给出的时间（100年01月01日 "_s + year100 +
                                     u"）不可信，没有采用"_s
                              << QString();
    // The lower limit itself is still accepted and the second before it is not. The expected texts
    // are computed from it, so they follow when it moves.
    const QDateTime built = deskclock::EarliestNetworkTime();
    QTest::newRow("the day this program was built")
        << dateHeader(built) << 200 << QByteArray() << true
        << text::FormatDateText(built.toLocalTime()) << text::FormatTimeText(built.toLocalTime());
    QTest::newRow("a second before")
        << dateHeader(built.addSecs(-1)) << 200 << QByteArray() << false
        << lead + u" 给出的时间（"_s + text::FormatDateText(built.addSecs(-1).toLocalTime()) +
               u' ' + text::FormatTimeText(built.addSecs(-1).toLocalTime()) +
               u"）不可信，没有采用"_s
        << QString();
    QTest::newRow("small letters")
        << QByteArray("Thu, 01 oct 2099 00:30:15 GMT") << 200 << QByteArray() << false
        << lead + u" 给出的日期无法识别"_s << QString();
    // A header without a value and no header at all give the user the same text.
    QTest::newRow("empty header") << QByteArray("") << 200 << QByteArray() << false
                                  << lead + u" 的回答里没有日期"_s << QString();
    QTest::newRow("no header") << QByteArray() << 200 << QByteArray() << false
                               << lead + u" 的回答里没有日期"_s << QString();
}

void TestNetworkTime::webAnswers() {
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    QFETCH(QByteArray, finalHeader);
    QFETCH(bool, ok);
    QFETCH(QString, date);
    QFETCH(QString, time);
    HttpServer::Response response = withDate(header, status);
    // The target is set up only for a redirect, and answers 404 when the row names no final
    // header.
    if (status == 302) {
        response.headers.push_back({"Location", "/elsewhere"});
        web_.route("/elsewhere", finalHeader.isEmpty() ? HttpServer::Response::withStatus(404)
                                                       : withDate(finalHeader));
    }
    web_.route("/time", response);
    const NetworkTimeResult r = ask({webServer("/time")});
    QCOMPARE(r.ok, ok);
    QCOMPARE(web_.requests()[0].method, QByteArray("GET"));
    QCOMPARE(web_.requests()[0].path, QByteArray("/time"));
    // The query follows the redirect with one more request. In the other cases one request is all,
    // even after an error.
    QCOMPARE(web_.requests().size(), status == 302 ? 2 : 1);
    // For a failure the date column holds the text the user reads, and the time column is not
    // used.
    if (!ok) {
        QCOMPARE(deskclock::NetworkTimeFailureText(r), date);
        return;
    }
    QCOMPARE(text::FormatDateText(r.networkAtAnswer()), date);
    QCOMPARE(text::FormatTimeText(r.networkAtAnswer()), time);
    QCOMPARE(r.localAtAnswer, clock_.time);
}

void TestNetworkTime::aServerThatNeverAnswersTimesOut() {
    web_.route("/never", HttpServer::Response::never());
    // Measures real time, since the fake clock stands still during the wait.
    QElapsedTimer t;
    t.start();
    const NetworkTimeResult r = ask({webServer("/never")}, 300);
    QVERIFY(t.elapsed() >= 250);  // a coarse timer may come 5 % early
    QVERIFY(!r.ok);
    // The reason alone, without the opening words that NetworkTimeFailureText() puts before it.
    QCOMPARE(r.error, u"网站 127.0.0.1 1 秒内没有回答"_s);
    QCOMPARE(deskclock::NetworkTimeFailureText(r),
             u"未能获取网络时间：网站 127.0.0.1 1 秒内没有回答"_s);
}

void TestNetworkTime::aClosedPortIsNoNetworkTime() {
    HttpServer closed;
    // Listening first and closing again gives a port that was free a moment ago. The address is
    // taken in between, while the server still has one.
    QVERIFY(closed.listen());
    const TimeServer server = TimeServer::web(closed.baseUrl() + u"/time"_s);
    closed.close();
    const NetworkTimeResult r = ask({server});
    QVERIFY(!r.ok);
    QCOMPARE(r.error, u"网站 127.0.0.1 拒绝连接"_s);
    // A time server's port where nothing listens: the system's word of it (Windows reports the
    // ICMP "port unreachable" as a failed read) is no reply from the server, let alone a
    // mismatched one.
    quint16 port = 0;
    {
        // The socket gives up its port at the end of the block, so nothing listens there when the
        // query asks.
        QUdpSocket gone;
        QVERIFY(gone.bind(QHostAddress::LocalHost, 0));
        port = gone.localPort();
    }
    const NetworkTimeResult none = ask({TimeServer::sntp(u"127.0.0.1"_s, port)}, kNeverMs);
    QVERIFY(!none.ok);
    // The query waits out its full 2 s and reports silence, not a reply that did not match.
    QCOMPARE(none.error, u"时间服务器 127.0.0.1:%1 2 秒内没有回答"_s.arg(port));
}

void TestNetworkTime::readsTheHeadersOnly() {
    // A body that never ends: the time is there as soon as the headers are.
    HttpServer::Response r = withDate("Thu, 01 Oct 2099 00:30:15 GMT");
    r.body = QByteArray(64 * 1024, 'x');
    // The body is announced as 64 KiB but stops after 10 bytes, so a query that waited for all of
    // it would run into its time-out.
    r.cutAfter = 10;  // the rest of the body never comes
    web_.route("/slow", r);
    const NetworkTimeResult result = ask({webServer("/slow")});
    QVERIFY(result.ok);
    QCOMPARE(text::FormatTimeText(result.networkAtAnswer()), u"08:30:15"_s);
}

void TestNetworkTime::offsetFromTheDateHeader() {
    const QDateTime server(QDate(2099, 10, 1), QTime(0, 30, 15), QTimeZone::utc());
    // Local 08:30:20 against the server's 08:30:15.5 plus 100 ms: 4.4 s ahead.
    const QDateTime local(QDate(2099, 10, 1), QTime(8, 30, 20));
    // Half of the 200 ms round trip counts as the way back: 15.5 + 0.1 = 15.6, and 20 - 15.6 = 4.4
    // s.
    QCOMPARE(deskclock::ClockAheadMs(server, 200, local), 4400);
    // Without a round trip only the half second is added: 10 - 15.5 = -5.5 s.
    QCOMPARE(deskclock::ClockAheadMs(server, 0, local.addSecs(-10)), -5500);
    NetworkTimeResult r;
    r.ok = true;
    r.aheadMs = deskclock::ClockAheadMs(server, 300, local.addSecs(-20));
    // The network time stands at 08:30:15 + 0.5 s + 0.15 s when the answer comes.
    QCOMPARE(deskclock::SyncDeltaMs(r), 15650);
}

void TestNetworkTime::offsetTexts_data() {
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<bool>("toTheMillisecond");
    QTest::addColumn<QString>("text");
    QTest::newRow("behind, ms") << qint64(-734) << true << u"本机时间慢 0.734 秒"_s;
    QTest::newRow("ahead, ms") << qint64(734) << true << u"本机时间快 0.734 秒"_s;
    QTest::newRow("one ms") << qint64(1) << true << u"本机时间快 0.001 秒"_s;
    // Seconds are not split into minutes.
    QTest::newRow("a minute, ms") << qint64(-61234) << true << u"本机时间慢 61.234 秒"_s;
    QTest::newRow("none, ms") << qint64(0) << true << u"本机时间与网络时间一致"_s;
    QTest::newRow("ahead") << qint64(4400) << false << u"本机时间快 4 秒"_s;
    // Without milliseconds the text rounds to whole seconds, and a half goes away from zero: 5.5
    // becomes 6.
    QTest::newRow("behind") << qint64(-5500) << false << u"本机时间慢 6 秒"_s;
    // A year in milliseconds does not fit into 32 bits, so the value must stay a qint64 all the
    // way.
    QTest::newRow("a year behind") << qint64(-31536000000) << false << u"本机时间慢 31536000 秒"_s;
    QTest::newRow("just under half a second")
        << qint64(-499) << false << u"本机时间与网络时间一致"_s;
    // Rounding decides what counts as agreement: 499 ms become 0 and the clocks agree, 500 ms
    // become 1 second.
    QTest::newRow("half a second") << qint64(500) << false << u"本机时间快 1 秒"_s;
}

void TestNetworkTime::offsetTexts() {
    QFETCH(qint64, ahead);
    QFETCH(bool, toTheMillisecond);
    QFETCH(QString, text);
    QCOMPARE(deskclock::ClockOffsetText(ahead, toTheMillisecond), text);
}

void TestNetworkTime::aMoveOfMoreThanAnHourIsAsked() {
    // Exactly one hour, forward or back, still passes without a question; one millisecond more
    // needs one.
    QVERIFY(!deskclock::MoveNeedsAsking(3600 * 1000));
    QVERIFY(!deskclock::MoveNeedsAsking(-3600 * 1000));
    QVERIFY(deskclock::MoveNeedsAsking(3600 * 1000 + 1));
    QVERIFY(deskclock::MoveNeedsAsking(-3600 * 1000 - 1));
    NetworkTimeResult r;
    r.ok = true;
    r.localAtAnswer = QDateTime(QDate(2099, 10, 1), QTime(8, 30, 10));
    // The network is 26 h 5 min ahead, so 08:30:10 becomes 10:35:10 on the next day. The text
    // names only the two largest units, 1 day and 2 hours, and drops the 5 minutes.
    r.aheadMs = -(26 * 3600 + 5 * 60) * qint64(1000);
    QCOMPARE(deskclock::MoveQuestionText(r),
             u"网络时间与本机时间相差 1 天 2 小时：\n本机时间：2099年10月01日 08:30:10\n"
             u"网络时间：2099年10月02日 10:35:10\n\n要把本机时间改为网络时间吗？"_s);
    // 3690 s are 1 h 1 min 30 s. Below a day the two units are hours and minutes, and the 30 s are
    // dropped.
    r.aheadMs = (3600 + 90) * qint64(1000);
    QVERIFY(deskclock::MoveQuestionText(r).startsWith(u"网络时间与本机时间相差 1 小时 1 分"_s));
}

void TestNetworkTime::clockSetTextsAreChinese_data() {
    // Carried as an int, so the status type needs no declaration as a metatype; the test casts it
    // back.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::newRow("done") << int(Status::Done) << QString() << u"本机时间已按网络时间校正。"_s;
    // The detail is the system's own English wording. It is passed in here to show that it does
    // not turn up in the text for the user.
    QTest::newRow("refused") << int(Status::Refused) << u"Permission denied"_s
                             << u"系统没有允许修改本机时间，本机时间没有修改。"_s;
    QTest::newRow("automatic") << int(Status::AutomaticSync) << QString()
                               << u"系统已开启自动同步时间，不接受手动修改，本机时间没有修改。"
                                  u"如要手动修改，请先在系统的日期和时间设置中关闭自动同步。"_s;
    QTest::newRow("unavailable") << int(Status::Unavailable)
                                 << u"The name org.freedesktop.timedate1 was not provided"_s
                                 << u"无法使用系统的时间服务，本机时间没有修改。"_s;
    QTest::newRow("failed") << int(Status::Failed) << u"Invalid argument"_s
                            << u"修改本机时间失败，本机时间没有修改。"_s;
}

void TestNetworkTime::clockSetTextsAreChinese() {
    QFETCH(int, status);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QCOMPARE(deskclock::ClockSetText({static_cast<Status>(status), detail}), text);
    NetworkTimeResult none;
    none.error = u"网站 www.baidu.com 拒绝连接"_s;
    // The reason is closed with a full stop and followed by the assurance that the clock was not
    // changed.
    QCOMPARE(deskclock::NoNetworkTimeSyncText(none),
             u"未能获取网络时间：网站 www.baidu.com 拒绝连接。本机时间没有修改。"_s);
}

void TestNetworkTime::onlyCertificateDatesAreForgiven() {
#if QT_CONFIG(ssl)
    using E = QSslError;
    QVERIFY(deskclock::OnlyDateErrors({E(E::CertificateExpired)}));
    QVERIFY(deskclock::OnlyDateErrors({E(E::CertificateNotYetValid), E(E::CertificateExpired)}));
    // No error at all is not the same as only date errors, so the answer is no.
    QVERIFY(!deskclock::OnlyDateErrors({}));
    // One error of another kind is enough to refuse, even beside an expired certificate.
    QVERIFY(!deskclock::OnlyDateErrors({E(E::CertificateExpired), E(E::HostNameMismatch)}));
    QVERIFY(!deskclock::OnlyDateErrors({E(E::SelfSignedCertificate)}));
    QVERIFY(!deskclock::OnlyDateErrors({E(E::UnableToGetLocalIssuerCertificate)}));
#else
    QSKIP("built without TLS");
#endif
}

void TestNetworkTime::destroyingTheQueryCancelsIt() {
    web_.route("/never2", HttpServer::Response::never());
    // Made before the query, so the end of the connection is seen whenever it comes.
    QSignalSpy closed(&web_, &HttpServer::connectionClosed);
    {
        NetworkTimeQuery query(clock_);
        NetworkTimeOptions options;
        options.servers = {webServer("/never2")};
        query.start(options);
        QSignalSpy received(&web_, &HttpServer::requestReceived);
        // The request must have reached the server first; otherwise the query might be destroyed
        // before there was a connection to close.
        QVERIFY(received.wait(60000));
        QVERIFY(query.pending());
    }
    // Nothing but the end of the query can close this connection, as the route never answers.
    QVERIFY(closed.wait(60000));
    // A time server's request likewise: nothing comes of a reply to it.
    answerAs(Reply::Never);
    {
        NetworkTimeQuery query(clock_);
        NetworkTimeOptions options;
        options.servers = {sntpServer()};
        query.start(options);
        QSignalSpy received(&sntp_, &SntpServer::requestReceived);
        QVERIFY(received.wait(60000));
    }
    // Kept by the server after the query is gone, so a fitting reply can still be sent to the port
    // it used.
    const SntpServer::Request r = sntp_.requests().last();
    sntp_.reply(r, SntpServer::answer(r, ms(clock_.time), ms(clock_.time)));
}

// No widgets are used, so the macro creates only a core application, which is enough for the event
// loop and the sockets.
QTEST_GUILESS_MAIN(TestNetworkTime)
#include "test_network_time.moc"
