#include <QtTest>

#include "deskclock/DateHeader.h"
#include "text/DateText.h"

using namespace Qt::StringLiterals;
using deskclock::DateHeaderStatus;
using deskclock::TimeFromDateHeader;

Q_DECLARE_METATYPE(DateHeaderStatus)

// The Date header as the clock reads it, in China's time zone (where a fixed eight hours from
// UTC would also be right), in a zone with summer time (where it would not), and in the system's
// zone, which the test run sets (TZ=Asia/Shanghai, and once TZ=Europe/Berlin).
class TestDateHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsHeader_data();
    void readsHeader();
    void usesTheSystemZone_data();
    void usesTheSystemZone();
    void failuresShowNothingInEveryZone();
};

void TestDateHeader::readsHeader_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<DateHeaderStatus>("status");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    const QByteArray china = "Asia/Shanghai", berlin = "Europe/Berlin";
    const auto ok = DateHeaderStatus::Ok;
    const auto none = DateHeaderStatus::NoDate;
    const auto bad = DateHeaderStatus::Unreadable;
    // The examples the clock has always been checked with.
    QTest::newRow("RFC 1123 example") << u"Sun, 06 Nov 1994 08:49:37 GMT"_s << china << ok
                                      << u"1994年11月06日"_s << u"16:49:37"_s;
    QTest::newRow("eight hours cross the day and the year")
        << u"Fri, 31 Dec 2010 20:00:00 GMT"_s << china << ok << u"2011年01月01日"_s
        << u"04:00:00"_s;
    QTest::newRow("half past midnight GMT") << u"Sat, 01 Oct 2011 00:30:15 GMT"_s << china << ok
                                            << u"2011年10月01日"_s << u"08:30:15"_s;
    QTest::newRow("month in small letters")
        << u"Sat, 01 oct 2011 00:30:15 GMT"_s << china << bad << QString() << QString();
    QTest::newRow("empty header") << QString() << china << none << QString() << QString();
    QTest::newRow("no comma") << u"Sat 01 Oct 2011 00:30:15 GMT"_s << china << none << QString()
                              << QString();
    QTest::newRow("too few pieces")
        << u"Sat, 01 Oct 2011"_s << china << none << QString() << QString();
    QTest::newRow("RFC 850 form has too few pieces")
        << u"Sunday, 06-Nov-94 08:49:37 GMT"_s << china << none << QString() << QString();
    QTest::newRow("unknown month")
        << u"Sat, 01 Okt 2011 00:30:15 GMT"_s << china << bad << QString() << QString();
    QTest::newRow("no such day") << u"Tue, 30 Feb 2011 10:00:00 GMT"_s << china << bad << QString()
                                 << QString();
    QTest::newRow("hour 24") << u"Sat, 01 Oct 2011 24:00:00 GMT"_s << china << bad << QString()
                             << QString();
    QTest::newRow("letters in the time")
        << u"Sat, 01 Oct 2011 0a:30:15 GMT"_s << china << bad << QString() << QString();
    QTest::newRow("two spaces shift the pieces")
        << u"Sat,  01 Oct 2011 00:30:15 GMT"_s << china << bad << QString() << QString();
    QTest::newRow("a time of day is needed")
        << u"Sat, 01 Oct 2011  GMT"_s << china << bad << QString() << QString();
    QTest::newRow("a second comma changes nothing")
        << u"Sat, 01 Oct 2011 00:30:15 GMT, later"_s << china << ok << u"2011年10月01日"_s
        << u"08:30:15"_s;
    QTest::newRow("without GMT") << u"Sat, 01 Oct 2011 00:30:15"_s << china << ok
                                 << u"2011年10月01日"_s << u"08:30:15"_s;
    // The zone the header names: a numeric one is the time's own offset from GMT, not GMT.
    QTest::newRow("+1400") << u"Sat, 01 Oct 2011 14:30:15 +1400"_s << china << ok
                           << u"2011年10月01日"_s << u"08:30:15"_s;
    QTest::newRow("-0930") << u"Fri, 30 Sep 2011 15:00:15 -0930"_s << china << ok
                           << u"2011年10月01日"_s << u"08:30:15"_s;
    QTest::newRow("GMT+0800") << u"Sat, 01 Oct 2011 08:30:15 GMT+0800"_s << china << ok
                              << u"2011年10月01日"_s << u"08:30:15"_s;
    QTest::newRow("-0000") << u"Sat, 01 Oct 2011 00:30:15 -0000"_s << china << ok
                           << u"2011年10月01日"_s << u"08:30:15"_s;
    QTest::newRow("UTC") << u"Sat, 01 Oct 2011 00:30:15 UTC"_s << china << ok << u"2011年10月01日"_s
                         << u"08:30:15"_s;
    QTest::newRow("UT") << u"Sat, 01 Oct 2011 00:30:15 UT"_s << china << ok << u"2011年10月01日"_s
                        << u"08:30:15"_s;
    // A zone by name could mean anything; an offset that is none is no time.
    QTest::newRow("PST") << u"Sat, 01 Oct 2011 00:30:15 PST"_s << china << bad << QString()
                         << QString();
    QTest::newRow("+2400") << u"Sat, 01 Oct 2011 00:30:15 +2400"_s << china << bad << QString()
                           << QString();
    QTest::newRow("+0860") << u"Sat, 01 Oct 2011 00:30:15 +0860"_s << china << bad << QString()
                           << QString();
    QTest::newRow("+800") << u"Sat, 01 Oct 2011 00:30:15 +800"_s << china << bad << QString()
                          << QString();
    QTest::newRow("leap day") << u"Wed, 29 Feb 2012 23:59:59 GMT"_s << china << ok
                              << u"2012年03月01日"_s << u"07:59:59"_s;
    // Summer time: one hour ahead of GMT in winter, two in summer.
    QTest::newRow("Berlin winter") << u"Fri, 31 Dec 2010 20:00:00 GMT"_s << berlin << ok
                                   << u"2010年12月31日"_s << u"21:00:00"_s;
    QTest::newRow("Berlin summer") << u"Sat, 01 Oct 2011 00:30:15 GMT"_s << berlin << ok
                                   << u"2011年10月01日"_s << u"02:30:15"_s;
    // 01:30 GMT on 31 March 2024 is 02:30 in Berlin by the winter rule, an hour the local clock
    // skips: still a time, 03:30 summer time.
    QTest::newRow("Berlin, the hour the clocks skip")
        << u"Sun, 31 Mar 2024 01:30:00 GMT"_s << berlin << ok << u"2024年03月31日"_s
        << u"03:30:00"_s;
    QTest::newRow("GMT text that is a skipped Berlin hour")
        << u"Sun, 31 Mar 2024 02:30:00 GMT"_s << berlin << ok << u"2024年03月31日"_s
        << u"04:30:00"_s;
    QTest::newRow("Berlin, a failure shows nothing")
        << u"Sat, 01 oct 2011 00:30:15 GMT"_s << berlin << bad << QString() << QString();
}

void TestDateHeader::readsHeader() {
    QFETCH(QString, header);
    QFETCH(QByteArray, zone);
    QFETCH(DateHeaderStatus, status);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const QTimeZone tz(zone);
    QVERIFY(tz.isValid());
    const deskclock::DateHeaderTime t = TimeFromDateHeader(header, tz);
    QCOMPARE(t.status, status);
    // A header that gives no time gives nothing to show, not a made-up time.
    QCOMPARE(t.shown.isValid(), status == DateHeaderStatus::Ok);
    if (t.shown.isValid()) {
        QCOMPARE(text::FormatDateText(t.shown), date);
        QCOMPARE(text::FormatTimeText(t.shown), time);
    }
    QCOMPARE(t.utc.isValid(), status == DateHeaderStatus::Ok);
    if (status == DateHeaderStatus::Ok) QCOMPARE(t.utc.timeSpec(), Qt::UTC);
}

void TestDateHeader::usesTheSystemZone_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // The zone the test run gave the system, known by its offsets: TZ on Linux, and under Wine
    // the Windows zone made from it, which may bear another city's name for the same rules.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto offset = [&zone](QDate day) {
        return zone.offsetFromUtc(QDateTime(day, QTime(12, 0), Qt::UTC));
    };
    const int winter = offset(QDate(2010, 12, 31)), summer = offset(QDate(2011, 7, 1));
    if (winter == 8 * 3600 && summer == 8 * 3600) {
        QTest::newRow("example") << u"Sun, 06 Nov 1994 08:49:37 GMT"_s << u"1994年11月06日"_s
                                 << u"16:49:37"_s;
        QTest::newRow("new year") << u"Fri, 31 Dec 2010 20:00:00 GMT"_s << u"2011年01月01日"_s
                                  << u"04:00:00"_s;
    } else if (winter == 3600 && summer == 2 * 3600) {
        QTest::newRow("example") << u"Sun, 06 Nov 1994 08:49:37 GMT"_s << u"1994年11月06日"_s
                                 << u"09:49:37"_s;
        QTest::newRow("new year's eve")
            << u"Fri, 31 Dec 2010 20:00:00 GMT"_s << u"2010年12月31日"_s << u"21:00:00"_s;
        QTest::newRow("summer") << u"Sun, 31 Mar 2024 02:30:00 GMT"_s << u"2024年03月31日"_s
                                << u"04:30:00"_s;
    } else {
        QSKIP("the test run sets TZ to Asia/Shanghai or Europe/Berlin");
    }
}

void TestDateHeader::usesTheSystemZone() {
    QFETCH(QString, header);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const deskclock::DateHeaderTime t = TimeFromDateHeader(header);
    QCOMPARE(t.status, DateHeaderStatus::Ok);
    QCOMPARE(text::FormatDateText(t.shown), date);
    QCOMPARE(text::FormatTimeText(t.shown), time);
}

void TestDateHeader::failuresShowNothingInEveryZone() {
    for (const QString& header : {u"Sat, 01 oct 2011 00:30:15 GMT"_s, QString()}) {
        const deskclock::DateHeaderTime t = TimeFromDateHeader(header);
        QVERIFY(t.status != DateHeaderStatus::Ok);
        QVERIFY(!t.shown.isValid());
        QVERIFY(!t.utc.isValid());
    }
}

QTEST_GUILESS_MAIN(TestDateHeader)
#include "test_date_header.moc"
