/*
 * Checks how a network time is read from an HTTP Date header, how it is compared with the local
 * clock, and how the outcome is worded in Chinese. The request tests start a query against a local
 * HTTP server and wait for its one finished signal, which carries the whole result by value. The
 * arithmetic and wording tests need no connection and feed fixed values straight to the deskclock
 * functions. The server and the fake clock are shared by the tests: both are set up before the
 * first one runs, and each request test then installs the route it needs.
 */
#include <QtTest>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include "clock/ClockSync.h"
#include "clock/NetworkTime.h"
#include "platform/Services.h"
#include "support/Fakes.h"
#include "support/HttpServer.h"
#include "text/DateText.h"

using namespace Qt::StringLiterals;
using deskclock::DateHeaderStatus;
using deskclock::NetworkTimeQuery;
using deskclock::NetworkTimeResult;
using testsupport::HttpServer;
using Status = platform::ClockSetResult::Status;

// Lets the enum be a column of a data table, since addColumn and QFETCH go through Qt's meta-type
// system. The macro specialises a Qt template, so it stays outside the namespaces.
Q_DECLARE_METATYPE(DateHeaderStatus)

namespace {

HttpServer::Response withDate(const QByteArray& date, int status = 200) {
    HttpServer::Response r = HttpServer::Response::html("<html>hello</html>");
    r.status = status;
    // Null and empty differ here: QByteArray() sends no Date header from this function, while
    // QByteArray("") is not null and sends one without a value. Testing isEmpty() instead would
    // turn the "empty header" row into a second "no header" row.
    if (!date.isNull()) r.headers.push_back({"Date", date});
    return r;
}

}  // namespace

// The network-time request against a local server that sends chosen Date headers, or never
// answers; and what the user is told of its result. Local time is China's (TZ=Asia/Shanghai).
class TestNetworkTime : public QObject {
    Q_OBJECT
private:
    HttpServer server_;
    platform::FakeClock clock_;

    // Runs one query to its end and returns a copy of the result, which outlives the query.
    // Failures go to qFatal, ending the whole program, because QVERIFY's bare return does not fit
    // a function that returns a value.
    NetworkTimeResult fetch(const QByteArray& path, int timeoutMs = 60000) {
        NetworkTimeQuery query(clock_);
        QSignalSpy done(&query, &NetworkTimeQuery::finished);
        query.start(server_.baseUrl() + QString::fromLatin1(path), timeoutMs);
        // Never from inside start().
        if (!done.isEmpty()) qFatal("finished inside start()");
        // The spy's wait() looks for a signal emitted after it begins, so an earlier one would be
        // missed here. Its 120 s exceed the default 60 s request timeout, so a silent server shows
        // up as a timeout result first.
        if (!done.wait(120000)) qFatal("no answer from the network-time query");
        if (done.size() != 1) qFatal("more than one answer");
        return done.takeFirst().at(0).value<NetworkTimeResult>();
    }

private Q_SLOTS:
    void initTestCase();
    void readsTheDateHeader_data();
    void readsTheDateHeader();
    void aServerThatNeverAnswersTimesOut();
    void aClosedPortIsNoNetworkTime();
    void readsTheHeadersOnly();
    void offsetFromTheNetworkTime();
    void offsetTexts_data();
    void offsetTexts();
    void syncMovesByHalfTheRoundTripAndHalfASecond();
    void clockSetTexts_data();
    void clockSetTexts();
    void onlyCertificateDatesAreForgiven();
    void destroyingTheQueryCancelsIt();
};

void TestNetworkTime::initTestCase() {
    QVERIFY(server_.listen());
    // Five seconds before the 08:30:15 that several rows expect, so a local time passed off as the
    // network time would be noticed.
    clock_.time = QDateTime(QDate(2011, 10, 1), QTime(8, 30, 10));
}

// Expected texts are in local time, eight hours ahead of GMT: 08:49:37 becomes 16:49:37, and
// 20:00:00 on 31 December becomes 04:00:00 on 1 January. Both failures fall back to a date in year
// 100, but an unreadable header shows 08:00:00 and a missing date 00:00:00.
void TestNetworkTime::readsTheDateHeader_data() {
    QTest::addColumn<QByteArray>("header");  // null: none at all
    QTest::addColumn<int>("status");
    QTest::addColumn<DateHeaderStatus>("result");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("failure");
    QTest::newRow("example") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << 200
                             << DateHeaderStatus::Ok << u"1994年11月06日"_s << u"16:49:37"_s
                             << QString();
    QTest::newRow("across the year")
        << QByteArray("Fri, 31 Dec 2010 20:00:00 GMT") << 200 << DateHeaderStatus::Ok
        << u"2011年01月01日"_s << u"04:00:00"_s << QString();
    QTest::newRow("an error page's date is a date")
        << QByteArray("Sat, 01 Oct 2011 00:30:15 GMT") << 404 << DateHeaderStatus::Ok
        << u"2011年10月01日"_s << u"08:30:15"_s << QString();
    QTest::newRow("a redirect's date is a date")
        << QByteArray("Sat, 01 Oct 2011 00:30:15 GMT") << 302 << DateHeaderStatus::Ok
        << u"2011年10月01日"_s << u"08:30:15"_s << QString();
    QTest::newRow("small letters")
        << QByteArray("Sat, 01 oct 2011 00:30:15 GMT") << 200 << DateHeaderStatus::Unreadable
        << u"100年01月01日"_s << u"08:00:00"_s << u"未能获取网络时间：服务器给出的日期无法识别"_s;
    QTest::newRow("empty header") << QByteArray("") << 200 << DateHeaderStatus::NoDate
                                  << u"100年01月01日"_s << u"00:00:00"_s
                                  << u"未能获取网络时间：服务器的回答里没有日期"_s;
    QTest::newRow("no header") << QByteArray() << 200 << DateHeaderStatus::NoDate
                               << u"100年01月01日"_s << u"00:00:00"_s
                               << u"未能获取网络时间：服务器的回答里没有日期"_s;
}

void TestNetworkTime::readsTheDateHeader() {
    QFETCH(QByteArray, header);
    QFETCH(int, status);
    QFETCH(DateHeaderStatus, result);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, failure);
    HttpServer::Response response = withDate(header, status);
    // Gives the client a target it could follow; if it did, the request count below would no
    // longer be one.
    if (status == 302) response.headers.push_back({"Location", "/elsewhere"});
    server_.route("/time", response);
    // The server is shared by the rows, so requests left from the previous row would spoil the
    // count.
    server_.clearRequests();
    const NetworkTimeResult r = fetch("/time");
    QCOMPARE(r.time.status, result);
    // Stays empty even for a missing or unreadable date: the server did answer, and the failure
    // text then comes from the status.
    QCOMPARE(r.error, QString());
    QCOMPARE(texts::FormatDateText(r.time.shown), date);
    QCOMPARE(texts::FormatTimeText(r.time.shown), time);
    QCOMPARE(deskclock::NetworkTimeFailureText(r), failure);
    QCOMPARE(r.localAtAnswer, clock_.time);
    // A plain GET, and the redirect not followed.
    QCOMPARE(server_.requests().size(), 1);
    QCOMPARE(server_.requests()[0].method, QByteArray("GET"));
    QCOMPARE(server_.requests()[0].path, QByteArray("/time"));
}

void TestNetworkTime::aServerThatNeverAnswersTimesOut() {
    server_.route("/never", HttpServer::Response::never());
    QElapsedTimer t;
    t.start();
    const NetworkTimeResult r = fetch("/never", 300);
    QVERIFY(t.elapsed() >= 250);  // a coarse timer may come 5 % early
    QCOMPARE(r.time.status, DateHeaderStatus::NoDate);
    QCOMPARE(texts::FormatTimeText(r.time.shown), u"00:00:00"_s);
    QCOMPARE(texts::FormatDateText(r.time.shown), u"100年01月01日"_s);
    // The 300 ms limit is worded as 1 second, where plain integer division by 1000 would give 0.
    QCOMPARE(r.error, u"网络时间服务器 1 秒内没有回答"_s);
    QCOMPARE(deskclock::NetworkTimeFailureText(r),
             u"未能获取网络时间：网络时间服务器 1 秒内没有回答"_s);
}

// Listening first yields a real local port, and closing it leaves nobody there to accept. The
// address is taken while the server still listens. The query is built by hand because fetch()
// prefixes the shared server's address.
void TestNetworkTime::aClosedPortIsNoNetworkTime() {
    HttpServer closed;
    QVERIFY(closed.listen());
    const QString url = closed.baseUrl() + u"/time"_s;
    closed.close();
    NetworkTimeQuery query(clock_);
    QSignalSpy done(&query, &NetworkTimeQuery::finished);
    query.start(url, 60000);
    QVERIFY(done.wait(120000));
    const auto r = done.takeFirst().at(0).value<NetworkTimeResult>();
    QVERIFY(!r.ok());
    QCOMPARE(r.error, u"网络时间服务器拒绝连接"_s);
    QCOMPARE(texts::FormatTimeText(r.time.shown), u"00:00:00"_s);
}

void TestNetworkTime::readsTheHeadersOnly() {
    // A body that never ends: the time is there as soon as the headers are.
    HttpServer::Response r = withDate("Sat, 01 Oct 2011 00:30:15 GMT");
    r.body = QByteArray(64 * 1024, 'x');
    r.cutAfter = 10;  // the rest of the body never comes
    server_.route("/slow", r);
    const NetworkTimeResult result = fetch("/slow");
    QVERIFY(result.ok());
    QCOMPARE(texts::FormatTimeText(result.time.shown), u"08:30:15"_s);
}

void TestNetworkTime::offsetFromTheNetworkTime() {
    // This time is in UTC and the other in local time; the comparison must be of instants, or the
    // eight hours between them would count as offset.
    const QDateTime server(QDate(2011, 10, 1), QTime(0, 30, 15), QTimeZone::utc());
    // Local 08:30:20 against the server's 08:30:15.5 plus 100 ms: 4.4 s ahead.
    const QDateTime local(QDate(2011, 10, 1), QTime(8, 30, 20));
    QCOMPARE(deskclock::ClockAheadMs(server, 200, local), 4400);
    // Local 08:30:10 against 08:30:15.5, with no round trip to add: 5.5 s behind, hence negative.
    QCOMPARE(deskclock::ClockAheadMs(server, 0, local.addSecs(-10)), -5500);
}

void TestNetworkTime::offsetTexts_data() {
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<QString>("text");
    // Rounds to the nearest second, with halves away from zero: 4400 gives 4, -5500 gives 6 and
    // 500 gives 1, while -499 counts as agreement. The sign only picks the word for fast or slow.
    QTest::newRow("ahead") << qint64(4400) << u"本机时间快 4 秒"_s;
    QTest::newRow("behind") << qint64(-5500) << u"本机时间慢 6 秒"_s;
    // 365 days of 86400 s in milliseconds, too large for 32 bits, so the offset must stay a qint64
    // throughout.
    QTest::newRow("a year behind") << qint64(-31536000000) << u"本机时间慢 31536000 秒"_s;
    QTest::newRow("just under half a second") << qint64(-499) << u"本机时间与网络时间一致"_s;
    QTest::newRow("half a second") << qint64(500) << u"本机时间快 1 秒"_s;
}

void TestNetworkTime::offsetTexts() {
    QFETCH(qint64, ahead);
    QFETCH(QString, text);
    QCOMPARE(deskclock::ClockOffsetText(ahead), text);
}

void TestNetworkTime::syncMovesByHalfTheRoundTripAndHalfASecond() {
    NetworkTimeResult r;
    r.time = deskclock::TimeFromDateHeader(u"Sat, 01 Oct 2011 00:30:15 GMT"_s);
    r.roundTripMs = 300;
    r.localAtAnswer = QDateTime(QDate(2011, 10, 1), QTime(8, 30, 0));
    // The network time stands at 08:30:15 + 0.5 s + 0.15 s when the answer comes.
    QCOMPARE(deskclock::SyncDeltaMs(r), 15650);
    // The same distance with the opposite sign: the delta is what to add to the local clock, this
    // is how far that clock runs ahead.
    QCOMPARE(r.clockAheadMs(), -15650);
}

void TestNetworkTime::clockSetTexts_data() {
    // The status travels as an int and is cast back in the test, so this enum needs no meta-type
    // declaration.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::newRow("done") << int(Status::Done) << QString() << u"本机时间已按网络时间校正。"_s;
    // The system's detail is left out of this text, whereas the "failed" row quotes it in
    // brackets.
    QTest::newRow("refused") << int(Status::Refused) << u"Permission denied"_s
                             << u"系统没有允许修改本机时间，本机时间没有修改。"_s;
    QTest::newRow("automatic") << int(Status::AutomaticSync) << QString()
                               << u"系统已开启自动同步时间，不接受手动修改，本机时间没有修改。"
                                  u"如要手动修改，请先在系统的日期和时间设置中关闭自动同步。"_s;
    QTest::newRow("unavailable") << int(Status::Unavailable) << QString()
                                 << u"无法使用系统的时间服务，本机时间没有修改。"_s;
    QTest::newRow("failed") << int(Status::Failed) << u"Invalid argument"_s
                            << u"修改本机时间失败（Invalid argument），本机时间没有修改。"_s;
}

void TestNetworkTime::clockSetTexts() {
    QFETCH(int, status);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QCOMPARE(deskclock::ClockSetText({static_cast<Status>(status), detail}), text);
    // Does not depend on the row: a result with just an error must give the reason and also say
    // that the clock was left alone.
    NetworkTimeResult none;
    none.error = u"网络时间服务器拒绝连接"_s;
    QCOMPARE(deskclock::NoNetworkTimeSyncText(none),
             u"未能获取网络时间：网络时间服务器拒绝连接。本机时间没有修改。"_s);
}

void TestNetworkTime::onlyCertificateDatesAreForgiven() {
#if QT_CONFIG(ssl)
    using E = QSslError;
    QVERIFY(deskclock::OnlyDateErrors({E(E::CertificateExpired)}));
    QVERIFY(deskclock::OnlyDateErrors({E(E::CertificateNotYetValid), E(E::CertificateExpired)}));
    // An empty list must be refused, though a bare "every error is a date error" test would hold
    // for it.
    QVERIFY(!deskclock::OnlyDateErrors({}));
    // One error of another kind is enough to refuse the whole list, even beside a forgivable one.
    QVERIFY(!deskclock::OnlyDateErrors({E(E::CertificateExpired), E(E::HostNameMismatch)}));
    QVERIFY(!deskclock::OnlyDateErrors({E(E::SelfSignedCertificate)}));
    QVERIFY(!deskclock::OnlyDateErrors({E(E::UnableToGetLocalIssuerCertificate)}));
#else
    QSKIP("built without TLS");
#endif
}

void TestNetworkTime::destroyingTheQueryCancelsIt() {
    server_.route("/never2", HttpServer::Response::never());
    // Created outside the block so that it is already listening when the query is destroyed at the
    // closing brace.
    QSignalSpy closed(&server_, &HttpServer::connectionClosed);
    {
        NetworkTimeQuery query(clock_);
        query.start(server_.baseUrl() + u"/never2"_s, 60000);
        QSignalSpy received(&server_, &HttpServer::requestReceived);
        // Waits until the server has the request, so the query is destroyed with an exchange under
        // way and not before it connects.
        QVERIFY(received.wait(60000));
        QVERIFY(query.pending());
    }
    QVERIFY(closed.wait(60000));
}

// Runs on a core application without a GUI: the event loop that signals and timers need is there,
// but no display is required.
QTEST_GUILESS_MAIN(TestNetworkTime)
#include "test_network_time.moc"
