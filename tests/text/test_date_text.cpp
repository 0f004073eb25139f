#include <QtTest>
#include <ctime>

#include "text/DateText.h"

using namespace Qt::StringLiterals;
using text::DateTimeFromText;
using text::FormatDateText;
using text::FormatTimeText;
using text::InvalidDateTime;
using text::WeekDayName;

namespace {

// Local time is read through the C library; the zone is switched for a test and put back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone) : had_(qEnvironmentVariableIsSet("TZ")) {
        old_ = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_;
    QByteArray old_;
};

}  // namespace

class TestDateText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsDateTime_data();
    void formatsDateTime();
    void namesEveryWeekDay_data();
    void namesEveryWeekDay();
    void invalidValueFormatsInEveryZone_data();
    void invalidValueFormatsInEveryZone();
    void nullValuesFormatAsTheInvalidValue();
    void readsDateTimeText_data();
    void readsDateTimeText();
    void readsBackItsOwnDateText();
    void skippedLocalTimeIsNotADate();
};

void TestDateText::formatsDateTime_data() {
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("weekDay");

    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    QTest::newRow("5 January 2011, a morning")
        << at(2011, 1, 5, 9, 5, 3) << u"2011年01月05日"_s << u"09:05:03"_s << u"星期三"_s;
    QTest::newRow("1 October 2011")
        << at(2011, 10, 1, 0, 30, 15) << u"2011年10月01日"_s << u"00:30:15"_s << u"星期六"_s;
    QTest::newRow("31 December 2011, one second before midnight")
        << at(2011, 12, 31, 23, 59, 59) << u"2011年12月31日"_s << u"23:59:59"_s << u"星期六"_s;
    QTest::newRow("midnight") << at(2012, 2, 29, 0, 0, 0) << u"2012年02月29日"_s << u"00:00:00"_s
                              << u"星期三"_s;
    QTest::newRow("noon") << at(2012, 3, 1, 12, 0, 0) << u"2012年03月01日"_s << u"12:00:00"_s
                          << u"星期四"_s;
    QTest::newRow("one in the afternoon is 13, never 01")
        << at(2011, 10, 9, 13, 0, 0) << u"2011年10月09日"_s << u"13:00:00"_s << u"星期日"_s;
    QTest::newRow("ten of everything")
        << at(2010, 10, 10, 10, 10, 10) << u"2010年10月10日"_s << u"10:10:10"_s << u"星期日"_s;
    QTest::newRow("nine of everything")
        << at(2009, 9, 9, 9, 9, 9) << u"2009年09月09日"_s << u"09:09:09"_s << u"星期三"_s;
    QTest::newRow("the invalid value")
        << InvalidDateTime() << u"100年01月01日"_s << u"00:00:00"_s << u"星期五"_s;
    QTest::newRow("the invalid value plus eight hours")
        << InvalidDateTime().addSecs(8 * 3600) << u"100年01月01日"_s << u"08:00:00"_s
        << u"星期五"_s;
    QTest::newRow("milliseconds are not shown")
        << QDateTime(QDate(2011, 10, 1), QTime(8, 30, 15, 999)) << u"2011年10月01日"_s
        << u"08:30:15"_s << u"星期六"_s;
    QTest::newRow("five-digit year, no separator")
        << at(10000, 1, 1, 0, 0, 0) << u"10000年01月01日"_s << u"00:00:00"_s << u"星期六"_s;
}

void TestDateText::formatsDateTime() {
    QFETCH(QDateTime, value);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, weekDay);
    QCOMPARE(FormatDateText(value), date);
    QCOMPARE(FormatTimeText(value), time);
    QCOMPARE(WeekDayName(value), weekDay);
    // The QDate and QTime forms agree with the QDateTime ones.
    QCOMPARE(FormatDateText(value.date()), date);
    QCOMPARE(FormatTimeText(value.time()), time);
    QCOMPARE(WeekDayName(value.date()), weekDay);
}

void TestDateText::namesEveryWeekDay_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    // 2 October 2011 was a Sunday.
    const QStringList names = {u"星期日"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                               u"星期四"_s, u"星期五"_s, u"星期六"_s};
    for (int i = 0; i < 7; ++i) {
        const QDate date = QDate(2011, 10, 2).addDays(i);
        QTest::newRow(qPrintable(date.toString(Qt::ISODate))) << date << names[i];
    }
}

void TestDateText::namesEveryWeekDay() {
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(WeekDayName(date), name);
    QCOMPARE(WeekDayName(date.addDays(7 * 1000)), name);
}

void TestDateText::invalidValueFormatsInEveryZone_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("offsetIn2011");  // seconds east of UTC on 1 October 2011
    // Windows' C library takes TZ as a POSIX zone only, and none with summer time: there the
    // zones without it are given so, and New York is left out.
    const bool posixOnly =
        QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
    const struct {
        const char* name;
        QByteArray zone, posixZone;
        int offset;
    } zones[] = {
        {"Shanghai", "Asia/Shanghai", "CST-8", 8 * 3600},
        {"UTC", "UTC", "UTC0", 0},
        {"New York", "America/New_York", {}, -4 * 3600},
        {"Kathmandu", "Asia/Kathmandu", "NPT-5:45", 5 * 3600 + 45 * 60},
        {"Kiritimati", "Pacific/Kiritimati", "LIN-14", 14 * 3600},
    };
    for (const auto& z : zones) {
        const QByteArray zone = posixOnly ? z.posixZone : z.zone;
        if (!zone.isEmpty()) QTest::newRow(z.name) << zone << z.offset;
    }
}

// Year 100 lies far before any time zone rule; the value must still come out as written.
void TestDateText::invalidValueFormatsInEveryZone() {
    QFETCH(QByteArray, zone);
    QFETCH(int, offsetIn2011);
    const ScopedTimeZone scoped(zone);
    QCOMPARE(QDateTime(QDate(2011, 10, 1), QTime(0, 30, 15)).offsetFromUtc(), offsetIn2011);
    const QDateTime invalid = InvalidDateTime();
    QVERIFY(invalid.isValid());
    QCOMPARE(invalid.date(), QDate(100, 1, 1));
    QCOMPARE(invalid.time(), QTime(0, 0));
    QCOMPARE(FormatDateText(invalid), u"100年01月01日"_s);
    QCOMPARE(FormatTimeText(invalid), u"00:00:00"_s);
    QCOMPARE(FormatTimeText(invalid.addSecs(8 * 3600)), u"08:00:00"_s);
    QCOMPARE(DateTimeFromText(u"bad"_s), invalid);
    QCOMPARE(DateTimeFromText(u"2011/10/01 00:30:15"_s),
             QDateTime(QDate(2011, 10, 1), QTime(0, 30, 15)));
}

void TestDateText::nullValuesFormatAsTheInvalidValue() {
    QCOMPARE(FormatDateText(QDateTime()), u"100年01月01日"_s);
    QCOMPARE(FormatTimeText(QDateTime()), u"00:00:00"_s);
    QCOMPARE(WeekDayName(QDateTime()), WeekDayName(InvalidDateTime()));
    QCOMPARE(FormatDateText(QDate()), u"100年01月01日"_s);
    QCOMPARE(FormatTimeText(QTime()), u"00:00:00"_s);
    QCOMPARE(WeekDayName(QDate()), WeekDayName(InvalidDateTime()));
}

void TestDateText::readsDateTimeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");

    const QDateTime invalid = InvalidDateTime();
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    // The texts the network time builds from a Date header.
    QTest::newRow("Sat, 01 Oct 2011 00:30:15")
        << u"2011/10/01 00:30:15"_s << at(2011, 10, 1, 0, 30, 15);
    QTest::newRow("Sun, 06 Nov 1994 08:49:37")
        << u"1994/11/06 08:49:37"_s << at(1994, 11, 6, 8, 49, 37);
    QTest::newRow("Fri, 31 Dec 2010 20:00:00")
        << u"2010/12/31 20:00:00"_s << at(2010, 12, 31, 20, 0, 0);
    QTest::newRow("unknown month name gives no month") << u"2011//01 00:30:15"_s << invalid;
    QTest::newRow("no year") << u"/10/01 00:30:15"_s << invalid;
    QTest::newRow("time missing its seconds") << u"2011/10/01 00:30"_s << at(2011, 10, 1, 0, 30, 0);
    QTest::newRow("date alone is midnight") << u"2011/10/01"_s << at(2011, 10, 1, 0, 0, 0);
    QTest::newRow("single digits") << u"2011/1/5 9:05:03"_s << at(2011, 1, 5, 9, 5, 3);
    QTest::newRow("blanks around") << u"  2011/10/01 00:30:15 "_s << at(2011, 10, 1, 0, 30, 15);
    QTest::newRow("29 February of a leap year")
        << u"2012/02/29 12:00:00"_s << at(2012, 2, 29, 12, 0, 0);
    QTest::newRow("29 February of a common year") << u"2011/02/29 12:00:00"_s << invalid;
    QTest::newRow("31 April") << u"2011/04/31 00:00:00"_s << invalid;
    QTest::newRow("month 13") << u"2011/13/01 00:00:00"_s << invalid;
    QTest::newRow("day 0") << u"2011/10/00 00:00:00"_s << invalid;
    QTest::newRow("hour 24") << u"2011/10/01 24:00:00"_s << invalid;
    QTest::newRow("minute 60") << u"2011/10/01 00:60:00"_s << invalid;
    QTest::newRow("leap second") << u"2016/12/31 23:59:60"_s << invalid;
    QTest::newRow("year before 100") << u"99/10/01 00:00:00"_s << invalid;
    QTest::newRow("year 100 is the invalid value itself") << u"100/01/01 00:00:00"_s << invalid;
    QTest::newRow("five-digit year") << u"20111/10/01 00:00:00"_s << invalid;
    QTest::newRow("text after the time") << u"2011/10/01 00:30:15 GMT"_s << invalid;
    QTest::newRow("letters") << u"2011/Oct/01 00:30:15"_s << invalid;
    QTest::newRow("signed number") << u"2011/+10/01 00:30:15"_s << invalid;
    QTest::newRow("full-width digits") << u"２０１１/10/01 00:30:15"_s << invalid;
    QTest::newRow("empty") << QString() << invalid;
    QTest::newRow("blank") << u"   "_s << invalid;
    // The date text the program shows and stores, and the text the invalid value is made from.
    QTest::newRow("date text") << u"2011年10月01日"_s << at(2011, 10, 1, 0, 0, 0);
    QTest::newRow("date text without leading zeros")
        << u"2011年1月5日"_s << at(2011, 1, 5, 0, 0, 0);
    QTest::newRow("the invalid value's own text") << u"100年1月1日"_s << invalid;
    QTest::newRow("date text of a day that does not exist") << u"2011年02月30日"_s << invalid;
    QTest::newRow("date text with a time") << u"2011年10月01日 08:00:00"_s << invalid;
}

void TestDateText::readsDateTimeText() {
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QCOMPARE(DateTimeFromText(text), value);
}

// Every date text of the range the program shows reads back as its own day.
void TestDateText::readsBackItsOwnDateText() {
    for (QDate day(1901, 1, 1); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
        const QDateTime read = DateTimeFromText(FormatDateText(day));
        if (read.date() != day || read.time() != QTime(0, 0))
            QFAIL(qPrintable(FormatDateText(day) + u" reads as "_s + read.toString(Qt::ISODate)));
    }
}

// China kept summer time from 1986 to 1991: 1986-05-04 went from 01:59:59 to 03:00:00.
void TestDateText::skippedLocalTimeIsNotADate() {
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        QSKIP("Windows keeps no past summer time rules: there 1986 had no skipped hour");
    const ScopedTimeZone scoped("Asia/Shanghai");
    QCOMPARE(DateTimeFromText(u"1986/05/04 02:30:00"_s), InvalidDateTime());
    QCOMPARE(DateTimeFromText(u"1986/05/04 03:00:00"_s), QDateTime(QDate(1986, 5, 4), QTime(3, 0)));
    QCOMPARE(DateTimeFromText(u"1986/05/04"_s), QDateTime(QDate(1986, 5, 4), QTime(0, 0)));
}

QTEST_GUILESS_MAIN(TestDateText)
#include "test_date_text.moc"
