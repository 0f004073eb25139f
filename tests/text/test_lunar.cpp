#include <QtTest>
#include <optional>

#include "text/LunarDate.h"

using text::FirstLunarTableDate;
using text::LastLunarTableDate;
using text::LunarDate;
using text::LunarDay;

Q_DECLARE_METATYPE(LunarDay)

namespace {

QByteArray Describe(const QDate& date, const std::optional<LunarDay>& lunar) {
    QByteArray text = date.toString(Qt::ISODate).toLatin1() + " -> ";
    if (!lunar) return text + "no value";
    return text + QByteArray::number(lunar->year) + (lunar->leap ? " leap " : " ") +
           QByteArray::number(lunar->month) + '/' + QByteArray::number(lunar->day);
}

}  // namespace

class TestLunar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownDates_data();
    void knownDates();
    void everyDayFollowsTheCalendarRules();
    void datesOutsideTheTableHaveNoValue_data();
    void datesOutsideTheTableHaveNoValue();
    void dateTimeUsesItsLocalDay();
};

void TestLunar::knownDates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<LunarDay>("lunar");

    const auto row = [](const char* name, QDate date, int year, int month, int day,
                        bool leap = false) {
        QTest::newRow(name) << date << LunarDay{year, month, day, leap};
    };
    // The example of the clock: 农 历：2011年09月05日.
    row("2011-10-01", QDate(2011, 10, 1), 2011, 9, 5);
    row("1949-10-01", QDate(1949, 10, 1), 1949, 8, 10);
    row("2008-08-08", QDate(2008, 8, 8), 2008, 7, 8);

    // New years that a computation in UTC+8 with a rougher ephemeris puts a day off (ICU 72 has
    // 2027-02-07 and 2030-02-02).
    row("2027 new year", QDate(2027, 2, 6), 2027, 1, 1);
    row("2027 new year's eve", QDate(2027, 2, 5), 2026, 12, 29);
    row("2030 new year", QDate(2030, 2, 3), 2030, 1, 1);
    row("2030 new year's eve", QDate(2030, 2, 2), 2029, 12, 30);
    row("2024 new year", QDate(2024, 2, 10), 2024, 1, 1);
    row("2025 new year", QDate(2025, 1, 29), 2025, 1, 1);

    // 2033: the leap month follows month 11 (the rule counts from one winter-solstice month to
    // the next), not month 7.
    row("2033 month 11", QDate(2033, 11, 22), 2033, 11, 1);
    row("2033 month 11 ends", QDate(2033, 12, 21), 2033, 11, 30);
    row("2033 leap month 11", QDate(2033, 12, 22), 2033, 11, 1, true);
    row("2033 month 12", QDate(2034, 1, 20), 2033, 12, 1);
    row("2034 new year", QDate(2034, 2, 19), 2034, 1, 1);

    // Recent leap months.
    row("2023 month 2 has 30 days", QDate(2023, 3, 21), 2023, 2, 30);
    row("2023 leap month 2", QDate(2023, 3, 22), 2023, 2, 1, true);
    row("2023 month 3", QDate(2023, 4, 20), 2023, 3, 1);
    row("2025 leap month 6", QDate(2025, 7, 25), 2025, 6, 1, true);
    row("2025 month 6 ends", QDate(2025, 7, 24), 2025, 6, 30);
    row("2025 month 7", QDate(2025, 8, 23), 2025, 7, 1);
    row("2020 leap month 4", QDate(2020, 5, 23), 2020, 4, 1, true);
    row("2017 leap month 6", QDate(2017, 7, 23), 2017, 6, 1, true);
    row("2014 leap month 9", QDate(2014, 10, 24), 2014, 9, 1, true);
    row("1984 leap month 10", QDate(1984, 11, 23), 1984, 10, 1, true);

    // Before 1929 the day was Beijing's mean time: these new moons fall just before its
    // midnight and just after UTC+8's.
    row("1914-11-17 begins month 10", QDate(1914, 11, 17), 1914, 10, 1);
    row("1914-11-16", QDate(1914, 11, 16), 1914, 9, 29);
    row("1916-02-03 is new year", QDate(1916, 2, 3), 1916, 1, 1);
    row("1916-02-02", QDate(1916, 2, 2), 1915, 12, 29);
    row("1920-11-10 begins month 10", QDate(1920, 11, 10), 1920, 10, 1);
    row("1920-11-09", QDate(1920, 11, 9), 1920, 9, 29);
    // The Qing calendar, in force until 1912, began month 4 of 1906 a day after the computation.
    row("1906-04-23", QDate(1906, 4, 23), 1906, 3, 30);
    row("1906-04-24 begins month 4", QDate(1906, 4, 24), 1906, 4, 1);
    // Where Debian's packaged tables are a day off.
    row("1933 leap month 5 has 30 days", QDate(1933, 7, 22), 1933, 5, 30, true);
    row("1933 month 6", QDate(1933, 7, 23), 1933, 6, 1);
    row("1954 month 11", QDate(1954, 11, 25), 1954, 11, 1);
    row("1978 month 8", QDate(1978, 9, 3), 1978, 8, 1);
    // New moons within a minute of midnight, on the days the Hong Kong Observatory gives.
    row("2057 month 9", QDate(2057, 9, 28), 2057, 9, 1);
    row("2089 month 8", QDate(2089, 9, 4), 2089, 8, 1);
    row("2097 month 7", QDate(2097, 8, 7), 2097, 7, 1);

    // The ends of the table.
    row("first day", QDate(1901, 1, 1), 1900, 11, 11);
    row("1901 new year", QDate(1901, 2, 19), 1901, 1, 1);
    row("2100 new year", QDate(2100, 2, 9), 2100, 1, 1);
    row("last day", QDate(2100, 12, 31), 2100, 12, 1);
}

void TestLunar::knownDates() {
    QFETCH(QDate, date);
    QFETCH(LunarDay, lunar);
    const std::optional<LunarDay> got = LunarDate(date);
    QVERIFY2(got == lunar, Describe(date, got).constData());
}

// Walks the whole table day by day: days count up to 29 or 30 and start again at 1; months
// follow in order, a leap month right after the month it repeats; a year has 12 months, or 13
// with exactly one leap month; every new year falls between 21 January and 20 February.
void TestLunar::everyDayFollowsTheCalendarRules() {
    const QDate first = FirstLunarTableDate();
    const QDate last = LastLunarTableDate();
    QCOMPARE(first, QDate(1901, 1, 1));
    QCOMPARE(last, QDate(2100, 12, 31));

    std::optional<LunarDay> previous = LunarDate(first);
    QVERIFY(previous);
    int monthsInYear = 0;  // of the lunar year under way, once its new year has been seen
    int leapsInYear = 0;
    int newYears = 0;
    for (QDate date = first.addDays(1); date <= last; date = date.addDays(1)) {
        const std::optional<LunarDay> now = LunarDate(date);
        const QByteArray where =
            Describe(date, now) + " after " + Describe(date.addDays(-1), previous);
        QVERIFY2(now, where.constData());
        if (now->day != 1) {
            QVERIFY2(now->year == previous->year && now->month == previous->month &&
                         now->leap == previous->leap && now->day == previous->day + 1,
                     where.constData());
            previous = now;
            continue;
        }

        QVERIFY2(previous->day == 29 || previous->day == 30, where.constData());
        if (now->leap) {
            QVERIFY2(
                !previous->leap && now->month == previous->month && now->year == previous->year,
                where.constData());
            ++leapsInYear;
        } else if (now->month == 1) {
            QVERIFY2(previous->month == 12 && now->year == previous->year + 1, where.constData());
            if (newYears > 0) {
                QVERIFY2(monthsInYear == 12 + leapsInYear, where.constData());
                QVERIFY2(leapsInYear <= 1, where.constData());
            }
            QVERIFY2(date >= QDate(date.year(), 1, 21) && date <= QDate(date.year(), 2, 20),
                     where.constData());
            ++newYears;
            monthsInYear = 0;
            leapsInYear = 0;
        } else {
            QVERIFY2(now->month == previous->month + 1 && now->year == previous->year,
                     where.constData());
        }
        ++monthsInYear;
        previous = now;
    }
    QCOMPARE(newYears, 200);  // 1901 .. 2100
}

void TestLunar::datesOutsideTheTableHaveNoValue_data() {
    QTest::addColumn<QDate>("date");
    QTest::newRow("the day before") << QDate(1900, 12, 31);
    QTest::newRow("the day after") << QDate(2101, 1, 1);
    QTest::newRow("the invalid date value") << QDate(100, 1, 1);
    QTest::newRow("far future") << QDate(9999, 12, 31);
    QTest::newRow("before the common era") << QDate(-1, 1, 1);
    QTest::newRow("null date") << QDate();
}

void TestLunar::datesOutsideTheTableHaveNoValue() {
    QFETCH(QDate, date);
    QVERIFY(!LunarDate(date).has_value());
    QVERIFY(!LunarDate(QDateTime(date, QTime(12, 0))).has_value());
}

void TestLunar::dateTimeUsesItsLocalDay() {
    const std::optional<LunarDay> expected = LunarDay{2011, 9, 5, false};
    QVERIFY(LunarDate(QDateTime(QDate(2011, 10, 1), QTime(0, 0))) == expected);
    QVERIFY(LunarDate(QDateTime(QDate(2011, 10, 1), QTime(23, 59, 59))) == expected);
    QVERIFY(!LunarDate(QDateTime()).has_value());
}

QTEST_GUILESS_MAIN(TestLunar)
#include "test_lunar.moc"
