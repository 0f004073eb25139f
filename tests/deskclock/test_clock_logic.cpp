/*
 * Checks the desk clock's pure functions and its one-second timer by comparing their results with
 * fixed expected values. Qt Test calls the private slots; a slot whose name ends in _data fills a
 * table first, and the slot of the same name then runs once for each row, reading the columns with
 * QFETCH. No state passes between the tests: dates and texts go in as arguments. The ticker test
 * is the one that runs an event loop, with a fake clock supplying the time of day.
 */
#include <QtTest>

#include "deskclock/ClockLook.h"
#include "deskclock/ClockTexts.h"
#include "deskclock/SecondTicker.h"
#include "platform/Services.h"
#include "support/Fakes.h"

using namespace Qt::StringLiterals;
using deskclock::LookPart;
using deskclock::TextEffect;

Q_DECLARE_METATYPE(LookPart)
Q_DECLARE_METATYPE(std::optional<LookPart>)
Q_DECLARE_METATYPE(std::optional<TextEffect>)

// The clock's texts and the rules of its look, without a window.
class TestClockLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a table with its test by name alone, so renaming one slot of a pair means
    // renaming the other.
    void clockTexts_data();
    void clockTexts();
    void sizeFromText_data();
    void sizeFromText();
    void drawnSizes();
    void effectsByNameAndNumber();
    void selectorsMatchExactly_data();
    void selectorsMatchExactly();
    void boldOnlyForYes();
    void coloursKeepRedInTheLowByte();
    void tickComesAtTheStartOfTheSecond_data();
    void tickComesAtTheStartOfTheSecond();
    void tickerReArmsFromTheClock();
};

void TestClockLogic::clockTexts_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("lunar");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    QTest::newRow("1 October 2011") << at(2011, 10, 1, 9, 5, 3) << u"09:05:03"_s
                                    << u"星期六 2011年10月01日"_s << u"农 历：2011年09月05日"_s;
    // The lunar year starts here, at month 1 day 1, while the Gregorian date is already in
    // February.
    QTest::newRow("lunar new year") << at(2011, 2, 3, 0, 0, 0) << u"00:00:00"_s
                                    << u"星期四 2011年02月03日"_s << u"农 历：2011年01月01日"_s;
    QTest::newRow("day 29 of a short month")
        << at(2010, 1, 13, 23, 59, 59) << u"23:59:59"_s << u"星期三 2010年01月13日"_s
        << u"农 历：2009年11月29日"_s;
    // Month 2 runs 30 days, from 20 February to 21 March; the next day starts the leap month,
    // which repeats the number 02 with 闰 in front.
    QTest::newRow("day 30 of month 2") << at(2023, 3, 21, 13, 0, 0) << u"13:00:00"_s
                                       << u"星期二 2023年03月21日"_s << u"农 历：2023年02月30日"_s;
    // 2023 repeats its month 2: the first day of each reads apart.
    QTest::newRow("month 2") << at(2023, 2, 20, 12, 0, 0) << u"12:00:00"_s
                             << u"星期一 2023年02月20日"_s << u"农 历：2023年02月01日"_s;
    QTest::newRow("the leap month 2 after it")
        << at(2023, 3, 22, 12, 0, 0) << u"12:00:00"_s << u"星期三 2023年03月22日"_s
        << u"农 历：2023年闰02月01日"_s;
    QTest::newRow("the last day of the leap month")
        << at(2023, 4, 19, 12, 0, 0) << u"12:00:00"_s << u"星期三 2023年04月19日"_s
        << u"农 历：2023年闰02月29日"_s;
    QTest::newRow("month 3 after the leap month")
        << at(2023, 4, 20, 12, 0, 0) << u"12:00:00"_s << u"星期四 2023年04月20日"_s
        << u"农 历：2023年03月01日"_s;
    QTest::newRow("day 30 of month 12 falls in the next Gregorian year")
        << at(2010, 2, 13, 8, 0, 0) << u"08:00:00"_s << u"星期六 2010年02月13日"_s
        << u"农 历：2009年12月30日"_s;
    // Outside the lunar table just the lunar line changes to the out-of-range text; the time and
    // week lines are still built from the date.
    QTest::newRow("before the lunar table") << at(1900, 12, 31, 8, 0, 0) << u"08:00:00"_s
                                            << u"星期一 1900年12月31日"_s << u"农 历：超出范围"_s;
    QTest::newRow("after the lunar table") << at(2101, 1, 1, 8, 0, 0) << u"08:00:00"_s
                                           << u"星期六 2101年01月01日"_s << u"农 历：超出范围"_s;
}

void TestClockLogic::clockTexts() {
    QFETCH(QDateTime, now);
    QFETCH(QString, time);
    QFETCH(QString, week);
    QFETCH(QString, lunar);
    // The parentheses around the braced value keep QCOMPARE, a macro, from taking its commas as
    // argument separators.
    QCOMPARE(deskclock::MakeClockTexts(now), (deskclock::ClockTexts{time, week, lunar}));
}

void TestClockLogic::sizeFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    // 30.7 typed one character at a time.
    QTest::newRow("3") << u"3"_s << 3;
    QTest::newRow("30") << u"30"_s << 30;
    QTest::newRow("30.") << u"30."_s << 30;
    QTest::newRow("30.7") << u"30.7"_s << 30;
    // Text with no leading number reads as 0, which DrawnPointSize then replaces with the part's
    // default size.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("letters") << u"大"_s << 0;
    // The fraction is cut off, not floored: -3.9 gives -3, where flooring would give -4.
    QTest::newRow("negative, toward zero") << u"-3.9"_s << -3;
    QTest::newRow("digits then letters") << u"12pt"_s << 12;
    // Fourteen digits do not fit an int, so the result stops at the largest int instead of
    // wrapping.
    QTest::newRow("beyond int") << u"99999999999999"_s << std::numeric_limits<int>::max();
}

void TestClockLogic::sizeFromText() {
    QFETCH(QString, text);
    QFETCH(int, size);
    QCOMPARE(deskclock::SizeFromText(text), size);
}

void TestClockLogic::drawnSizes() {
    // 0 or less draws at the size a new database has for the part.
    QCOMPARE(deskclock::DrawnPointSize(0, LookPart::Time), 24);
    QCOMPARE(deskclock::DrawnPointSize(-5, LookPart::Other), 9);
    // A small positive size is kept as it is; the fallback starts at 0, not at some smallest
    // readable size.
    QCOMPARE(deskclock::DrawnPointSize(3, LookPart::Time), 3);
    QCOMPARE(deskclock::DrawnPointSize(30, LookPart::Other), 30);
    // Comparing with the constant lets the limit change without touching this line, as long as it
    // lies between 30, which must pass unchanged above, and 5000.
    QCOMPARE(deskclock::DrawnPointSize(5000, LookPart::Time), deskclock::kLargestPointSize);
}

void TestClockLogic::effectsByNameAndNumber() {
    QCOMPARE(deskclock::EffectNames(), (QStringList{u"通常"_s, u"凹入"_s, u"凸出"_s, u"阴影"_s}));
    // A name's place in the list is also its effect's number, so reordering the names without the
    // enum breaks this loop.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(deskclock::EffectFromName(deskclock::EffectNames()[i]),
                 std::optional(static_cast<TextEffect>(i)));
        QCOMPARE(static_cast<int>(deskclock::EffectFromNumber(i)), i);
    }
    QCOMPARE(deskclock::EffectFromName(u"阴影 "_s), std::nullopt);
    QCOMPARE(deskclock::EffectFromName(QString()), std::nullopt);
    // An unknown number falls back to Plain, whereas an unknown name gives nullopt, so a caller
    // can tell that nothing matched.
    QCOMPARE(deskclock::EffectFromNumber(4), TextEffect::Plain);
    QCOMPARE(deskclock::EffectFromNumber(-1), TextEffect::Plain);
}

void TestClockLogic::selectorsMatchExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<LookPart>>("font");
    QTest::addColumn<std::optional<LookPart>>("background");
    // Qt Test checks each value against its column's exact type, so the empty case needs a typed
    // optional; a bare std::nullopt would not fit.
    const std::optional<LookPart> none;
    QTest::newRow("time font") << u"时间部分字体"_s << std::optional(LookPart::Time) << none;
    QTest::newRow("other font") << u"星期及农历字体"_s << std::optional(LookPart::Other) << none;
    QTest::newRow("time background") << u"时间部分背景"_s << none << std::optional(LookPart::Time);
    QTest::newRow("other background")
        << u"星期及农历背景"_s << none << std::optional(LookPart::Other);
    // This beginning is shared by the font and background texts, so a prefix match could not tell
    // them apart.
    QTest::newRow("a beginning is not enough") << u"时间部分"_s << none << none;
    QTest::newRow("trailing space") << u"时间部分字体 "_s << none << none;
    QTest::newRow("empty") << QString() << none << none;
}

void TestClockLogic::selectorsMatchExactly() {
    QFETCH(QString, text);
    QFETCH(std::optional<LookPart>, font);
    QFETCH(std::optional<LookPart>, background);
    QCOMPARE(deskclock::PartFromSelector(text, deskclock::kFontSelector), font);
    QCOMPARE(deskclock::PartFromSelector(text, deskclock::kBackgroundSelector), background);
}

void TestClockLogic::boldOnlyForYes() {
    QVERIFY(deskclock::BoldFromChoice(u"是"_s));
    QVERIFY(!deskclock::BoldFromChoice(u"否"_s));
    QVERIFY(!deskclock::BoldFromChoice(u"是 "_s));
    QVERIFY(!deskclock::BoldFromChoice(QString()));
}

void TestClockLogic::coloursKeepRedInTheLowByte() {
    QCOMPARE(deskclock::ColourFromStored(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(deskclock::ColourFromStored(0xFF0000), QColor(0, 0, 255));
    // The template's time background, 6447714 = 0x626262.
    QCOMPARE(deskclock::ColourFromStored(6447714), QColor(0x62, 0x62, 0x62));
    // Red 0x12 goes in the low byte, green 0x34 is shifted by 8 bits and blue 0x56 by 16, giving
    // 0x563412.
    QCOMPARE(deskclock::StoredColour(QColor(0x12, 0x34, 0x56)), 0x563412u);
    // The top byte is ignored: 0xFF here and 0x00 above both give an opaque colour.
    QCOMPARE(deskclock::ColourFromStored(0xFF563412), QColor(0x12, 0x34, 0x56));
    // The round trip is exact for values whose top byte is zero, as these are.
    for (quint32 v : {0u, 16736866u, 15527148u, 12632256u, 0xFFFFFFu})
        QCOMPARE(deskclock::StoredColour(deskclock::ColourFromStored(v)), v);
}

void TestClockLogic::tickComesAtTheStartOfTheSecond_data() {
    QTest::addColumn<int>("msec");
    QTest::addColumn<int>("wait");
    // The wait is 1000 minus the milliseconds, so it runs from 1 to 1000 and is never 0; a tick
    // exactly on the second waits a full second.
    QTest::newRow("on the second") << 0 << 1000;
    QTest::newRow("a third in") << 300 << 700;
    QTest::newRow("at the end") << 999 << 1;
}

void TestClockLogic::tickComesAtTheStartOfTheSecond() {
    QFETCH(int, msec);
    QFETCH(int, wait);
    QCOMPARE(deskclock::MsecsToNextSecond(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 5, msec))),
             wait);
}

void TestClockLogic::tickerReArmsFromTheClock() {
    platform::FakeClock clock;
    clock.time = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0, 990));
    deskclock::SecondTicker ticker(clock, u"时钟"_s);
    // The spy is connected before start() so that it cannot miss the first tick.
    QSignalSpy ticks(&ticker, &deskclock::SecondTicker::tick);
    ticker.start();
    QCOMPARE(ticker.timer().objectName(), u"时钟"_s);
    QVERIFY(ticker.timer().isSingleShot());
    // From .990 to the next second is 10 ms.
    QCOMPARE(ticker.timer().interval(), 10);
    // The timer can fire only once wait() runs the event loop, so the new time is in place before
    // the tick.
    clock.time = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 1, 2));
    // Returns at the first tick, normally after about 10 ms of real time; the minute is just an
    // upper limit.
    QVERIFY(ticks.wait(60000));
    // Set again from the clock as it stood at the tick.
    QCOMPARE(ticker.timer().interval(), 998);
    QVERIFY(ticker.isActive());
}

// A QCoreApplication is enough here: it gives the timer its event loop, and QColor needs no GUI
// application.
QTEST_GUILESS_MAIN(TestClockLogic)
#include "test_clock_logic.moc"
