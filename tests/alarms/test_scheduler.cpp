// The scheduler and the hourly chime under a fake clock: which alarms ring, when, how often,
// and what the user sees and hears when they do.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

#include "AlarmHarness.h"
#include "alarms/AlarmRules.h"
#include "alarms/AlarmTexts.h"
#include "alarms/ui/MissedAlarmsBox.h"
#include "db/Database.h"
#include "support/MessageLog.h"
#include "text/DateText.h"

using alarms::AlarmEntry;
using platform::SilentSound;
using testsupport::AlarmHarness;
using testsupport::at;
using testsupport::MessageLog;

// QTest::addColumn and QFETCH carry each value in a QVariant, so a column's type must be known to
// Qt's meta-type system. The macro has to stand at global scope, hence its place ahead of the
// unnamed namespace.
Q_DECLARE_METATYPE(AlarmEntry)
Q_DECLARE_METATYPE(QList<AlarmEntry>)
Q_DECLARE_METATYPE(QList<QDateTime>)

namespace {

// The date is the full text with year, month and day, as in 2011年10月05日. The scheduler tells a
// one-time alarm by that text, so a full date under another type still rings as one-time.
AlarmEntry oneTime(const QString& content, const QString& date, const QString& time) {
    return {QStringLiteral("临时提醒"), content, date, time, false};
}
// The date stays empty, since only the time of day counts.
AlarmEntry daily(const QString& content, const QString& time) {
    return {QStringLiteral("每天提醒"), content, QString(), time, false};
}
// Shares its type text with monthEnd(). The last field alone tells the two apart: true means the
// date field is a day counted from the start of the month.
AlarmEntry dayOfMonth(const QString& content, const QString& day, const QString& time) {
    return {QStringLiteral("每月提醒"), content, day, time, true};
}
// With the last field false the date field is the number of days before the month's last day. "0"
// is the last day itself, and "2" in January is 31 - 2 = the 29th.
AlarmEntry monthEnd(const QString& content, const QString& n, const QString& time) {
    return {QStringLiteral("每月提醒"), content, n, time, false};
}

const QString kLatePrefix = QStringLiteral("（原定");

// Null both when there is no box and when it is hidden, so a test can poll this until the notice
// is up and also take a closed box as gone.
alarms::MissedAlarmsBox* missedBox() {
    alarms::MissedAlarmsBox* box =
        testsupport::topLevel<alarms::MissedAlarmsBox>(QStringLiteral("错过提醒信息框"));
    return box && box->isVisible() ? box : nullptr;
}

}  // namespace

// Each test builds its own AlarmHarness, stores alarms, calls start() with a faked time and then
// moves the clock with tickAt(). Results are read from what the harness recorded: the lines rung,
// the sounds asked for, the boxes and the balloons. For a slot with a partner ending in _data, Qt
// Test runs the slot once per row, so no row sees another's alarms. The MessageLog is declared
// before the harness so that it is destroyed after it and still stands while the harness shuts
// down.
class SchedulerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which alarms ring for a run of ticks: the program starts at `start` (the seconds before
    // it count as examined) and the clock then reads each of `ticks` in turn.
    void whatRings_data() {
        // The last column holds the expected tray lines in ring order. Its length is also the
        // expected number of rings, so an empty list means silence.
        QTest::addColumn<QList<AlarmEntry>>("alarms");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QList<QDateTime>>("ticks");
        QTest::addColumn<QStringList>("lines");
        const QString t = QStringLiteral("08:00:00");
        const QString 进货 = QStringLiteral("进货");
        // One alarm, started at 07:59:59 and ticked once at 08:00:00, so a ring can only belong to
        // that date. The row name is built from type text, date text and date. It leaves out the
        // flag, so a day-of-month and a month-end alarm with equal numbers on the same date would
        // get the same name.
        const auto on = [&](const AlarmEntry& a, int y, int m, int d, const QStringList& lines) {
            QTest::addRow("%s on %04d-%02d-%02d", qPrintable(a.type + a.date), y, m, d)
                << QList<AlarmEntry>{a} << at(y, m, d, 7, 59, 59)
                << QList<QDateTime>{at(y, m, d, 8, 0, 0)} << lines;
        };
        const QStringList n0{QStringLiteral("每月底前0天：进货")};
        // N = 0 must follow the real length of the month: the 31st in January, the 28th in
        // February 2011, the 29th in leap year 2012 and the 30th in April. The rows with an empty
        // list are the day before the last one, where nothing may ring.
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 1, 31, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 2, 28, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2012, 2, 29, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2012, 2, 28, {});
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 4, 30, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 1, 30, {});
        const QStringList n2{QStringLiteral("每月底前2天：进货")};
        // Counted back from the last day: 31 - 2 = 29 in January and 28 - 2 = 26 in February 2011.
        // On the 31st itself the alarm stays silent.
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 1, 29, n2);
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 2, 26, n2);
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 1, 31, {});
        on(dayOfMonth(进货, QStringLiteral("05"), t), 2011, 10, 5,
           {QStringLiteral("每月05日提醒：进货")});
        // The day in either form; a day the month lacks rings on its last day.
        on(dayOfMonth(进货, QStringLiteral("5"), t), 2011, 10, 5,
           {QStringLiteral("每月5日提醒：进货")});
        // The expected line repeats the day as it was stored, not as a number: "09" gives 每月09日提醒
        // and "9" gives 每月9日提醒, though both ring on the 9th.
        const auto day = [&](const char* d, int y, int m, int dd, bool rings) {
            on(dayOfMonth(进货, QString::fromLatin1(d), t), y, m, dd,
               rings ? QStringList{QStringLiteral("每月") + QString::fromLatin1(d) +
                                   QStringLiteral("日提醒：进货")}
                     : QStringList{});
        };
        day("09", 2011, 10, 9, true);
        day("9", 2011, 10, 9, true);
        // The whole number must match: day 9 is not found in the 19th.
        day("9", 2011, 10, 19, false);
        day("31", 2011, 1, 31, true);
        // January has a 31st, so its 30th is an ordinary day for this alarm. Falling back to the
        // last day applies only where the month is too short, as in April below.
        day("31", 2011, 1, 30, false);
        day("31", 2011, 4, 30, true);
        day("31", 2011, 2, 28, true);
        day("30", 2011, 2, 28, true);
        day("29", 2011, 2, 28, true);
        // The 29th exists in February 2012, so the 28th is silent and the 29th rings. In 2011 the
        // same alarm moves to the 28th.
        day("29", 2012, 2, 28, false);
        day("29", 2012, 2, 29, true);
        day("30", 2012, 2, 29, true);
        day("30", 2011, 4, 30, true);
        day("30", 2011, 4, 29, false);
        on(daily(进货, t), 2011, 10, 5, {QStringLiteral("每天提醒：进货")});
        on(oneTime(进货, QStringLiteral("2011年10月05日"), t), 2011, 10, 5,
           {QStringLiteral("临时提醒：进货")});
        // A one-time alarm for the 6th is silent on the 5th although its time of day matches.
        on(oneTime(进货, QStringLiteral("2011年10月06日"), t), 2011, 10, 5, {});

        // A whole year in one window: whatever was due in it would ring, marked.
        const auto year = [&](const char* name, const AlarmEntry& a, const QStringList& lines) {
            // The single tick closes a window of 365 days, far beyond the lateness that is let
            // pass without a mark. An alarm that is due many times in it still gives one line, for
            // its last due time.
            QTest::newRow(name) << QList<AlarmEntry>{a} << at(2011, 1, 1, 0, 0, 0)
                                << QList<QDateTime>{at(2011, 12, 31, 23, 59, 59)} << lines;
        };
        // Even the longest month leaves 31 - 31 = 0, which is no day, so the alarm has no date at
        // all. It does not slide to the first of the month.
        year("N = 31 never", monthEnd(进货, QStringLiteral("31"), t), {});
        year("day 0 never", dayOfMonth(进货, QStringLiteral("0"), t), {});
        // Falling back to a short month's last day holds for days up to 31. A 32 or 45 is no day
        // of any month and must not ring on the last day instead.
        year("day 32 never", dayOfMonth(进货, QStringLiteral("32"), t), {});
        year("day 45 never", dayOfMonth(进货, QStringLiteral("45"), t), {});
        // A leading zero is accepted in "05" but not in a text of three digits.
        year("day 005 never", dayOfMonth(进货, QStringLiteral("005"), t), {});
        // The hour lacks its leading zero. It is not read as 08:00:00, so the alarm has no due
        // time.
        year("a time no clock shows never", daily(进货, QStringLiteral("8:00:00")), {});
        // Twelve due times fall into the window, and the last is 5 December, which is the moment
        // named in the mark.
        year("day 05 over a year: once, its last time", dayOfMonth(进货, QStringLiteral("05"), t),
             {QStringLiteral("每月05日提醒：进货（原定2011年12月05日 08:00:00）")});
        // December's last day is the 31st, so the last due date of the year is 31 - 2 = the 29th.
        year("N = 2 over a year: once, its last time", monthEnd(进货, QStringLiteral("2"), t),
             {QStringLiteral("每月底前2天：进货（原定2011年12月29日 08:00:00）")});

        const AlarmEntry a = daily(进货, t);
        // The tick at 08:00:01 must add nothing to the first ring, and the next day must ring
        // again, which gives two equal lines.
        QTest::newRow("daily, every day")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0), at(2011, 10, 5, 8, 0, 1),
                                at(2011, 10, 6, 7, 59, 59), at(2011, 10, 6, 8, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货"), QStringLiteral("每天提醒：进货")};
        // 08:00:00.001 and 08:00:00.999 lie in the same second. Seconds are examined whole, so the
        // second tick finds nothing new.
        QTest::newRow("two ticks in one second")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0, 1), at(2011, 10, 5, 8, 0, 0, 999),
                                at(2011, 10, 5, 8, 0, 1, 1)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        // The first tick covers the time up to 07:59:59, and the next one already reads 08:00:01.
        // No tick ever reads 08:00:00, so the alarm rings only if the scheduler examines the
        // seconds between two ticks and not just the one on the clock.
        QTest::newRow("ticks at x.999 and x+1.001: the second between still rings")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 58, 500)
            << QList<QDateTime>{at(2011, 10, 5, 7, 59, 59, 999), at(2011, 10, 5, 8, 0, 1, 1)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        // The alarm's second is 2 s old when the clock is read at 08:00:02, which is close enough
        // to ring as if on time.
        QTest::newRow("a tick 3 s late") << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 58)
                                         << QList<QDateTime>{at(2011, 10, 5, 8, 0, 2)}
                                         << QStringList{QStringLiteral("每天提醒：进货")};
        // At 08:04:59 the alarm is 299 s late and its line carries no mark. One second more, in
        // the row below, makes 300 s and brings the original time into the line. The two rows fix
        // the limit from both sides.
        QTest::newRow("a tick late by the most that is made up")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 0)
            << QList<QDateTime>{at(2011, 10, 5, 8, 4, 59)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        // The mark gives the due date and time, not the time of the tick, so the user can see when
        // the alarm should have rung.
        QTest::newRow("a tick late by more: marked")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 0)
            << QList<QDateTime>{at(2011, 10, 5, 8, 5, 0)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        // The second tick, a second after the gap, shows that a late ring also counts as done.
        QTest::newRow("a 2-hour gap: once, marked")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 0, 0)
            << QList<QDateTime>{at(2011, 10, 5, 9, 0, 0), at(2011, 10, 5, 9, 0, 1)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        // Three due times lie in the gap, on the 3rd, 4th and 5th at 08:00:00. They collapse into
        // one line that names the latest.
        QTest::newRow("a 3-day sleep: once, for its last time")
            << QList<AlarmEntry>{a} << at(2011, 10, 2, 23, 0, 0)
            << QList<QDateTime>{at(2011, 10, 5, 9, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        // After both alarms have rung, the clock falls from 08:00:01 to 07:00:01 and runs over
        // 07:30:00 and 08:00:00 a second time. Neither rings again. The lines also show that ring
        // order follows due time and not storage order, since 进货 is stored first.
        QTest::newRow("the clock set back an hour rings nothing twice")
            << QList<AlarmEntry>{a, daily(QStringLiteral("盘点"), QStringLiteral("07:30:00"))}
            << at(2011, 10, 5, 7, 29, 59)
            << QList<QDateTime>{at(2011, 10, 5, 7, 30, 0),  at(2011, 10, 5, 8, 0, 0),
                                at(2011, 10, 5, 8, 0, 1),   at(2011, 10, 5, 7, 0, 1),
                                at(2011, 10, 5, 7, 0, 2),   at(2011, 10, 5, 7, 30, 0),
                                at(2011, 10, 5, 7, 59, 59), at(2011, 10, 5, 8, 0, 0),
                                at(2011, 10, 5, 8, 0, 1)}
            << QStringList{QStringLiteral("每天提醒：盘点"), QStringLiteral("每天提醒：进货")};
        // A due time is a date and a time of day. After the step back the clock reaches 08:00:00
        // on the 5th, for which this alarm has not rung, so it rings even though that moment lies
        // before the last ring.
        QTest::newRow("the clock set back a day rings that day's alarm")
            << QList<AlarmEntry>{a} << at(2011, 10, 6, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 6, 8, 0, 0), at(2011, 10, 5, 7, 59, 59),
                                at(2011, 10, 5, 8, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货"), QStringLiteral("每天提醒：进货")};

        const AlarmEntry once = oneTime(进货, QStringLiteral("2011年10月05日"), t);
        // The clock goes back one second before the due time and passes it again. Nothing may ring
        // on the second pass.
        QTest::newRow("one-time rings once")
            << QList<AlarmEntry>{once} << at(2011, 10, 5, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0), at(2011, 10, 5, 8, 0, 1),
                                at(2011, 10, 5, 7, 59, 59), at(2011, 10, 5, 8, 0, 0)}
            << QStringList{QStringLiteral("临时提醒：进货")};
        // Two alarms for one second only come from outside the page; the one-time alarm ends the
        // scan of its second.
        QTest::newRow("one-time ends the scan of its second")
            << QList<AlarmEntry>{daily(QStringLiteral("之前"), t), once,
                                 daily(QStringLiteral("之后"), t),
                                 daily(QStringLiteral("下一秒"), QStringLiteral("08:00:01"))}
            << at(2011, 10, 5, 7, 59, 58)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 1), at(2011, 10, 5, 8, 0, 2)}
            << QStringList{QStringLiteral("每天提醒：之前"), QStringLiteral("临时提醒：进货"),
                           QStringLiteral("每天提醒：下一秒")};
        // The one-time rule comes first and does not look at the type.
        QTest::newRow("a date text rings as one-time whatever the type")
            << QList<AlarmEntry>{{QStringLiteral("每月提醒"), 进货,
                                  QStringLiteral("2011年10月05日"), t, true}}
            << at(2011, 10, 5, 7, 59, 59) << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0)}
            << QStringList{QStringLiteral("临时提醒：进货")};
    }
    // The rows differ only in alarms, start and ticks. All alarms are stored before start() and
    // the ticks are then given in order, since each window begins where the last tick ended.
    void whatRings() {
        QFETCH(QList<AlarmEntry>, alarms);
        QFETCH(QDateTime, start);
        QFETCH(QList<QDateTime>, ticks);
        QFETCH(QStringList, lines);
        MessageLog log;
        AlarmHarness h;
        // Boxes play no part here. Turning them off keeps the rows to tray lines and sounds.
        h.fx.settings->setAlarmMessageBox(false);
        for (const AlarmEntry& a : alarms) h.store(a);
        h.start(start);
        for (const QDateTime& tick : ticks) h.tickAt(tick);
        QCOMPARE(h.rung, lines);
        // One ring per line, so there is no silent line and no ring without a line. The chime that
        // 08:00:00 also sets off is recorded as a different sound and does not enter this count.
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), int(lines.size()));
    }

    // What each kind shows: its line in the tray balloon and its box.
    void textsOfTheFourKinds_data() {
        QTest::addColumn<AlarmEntry>("alarm");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");
        // Half past is no full hour, so the alarm balloon comes up without the chime's beside it.
        const QString t = QStringLiteral("08:30:00");
        const QString 进货 = QStringLiteral("进货");
        QTest::newRow("one-time") << oneTime(进货, QStringLiteral("2011年10月05日"), t)
                                  << at(2011, 10, 5, 8, 30, 0) << QStringLiteral("临时提醒：进货")
                                  << QStringLiteral("岚铺提醒您：进货！");
        QTest::newRow("daily") << daily(进货, t) << at(2011, 10, 5, 8, 30, 0)
                               << QStringLiteral("每天提醒：进货")
                               << QStringLiteral("岚铺提醒您：进货！");
        QTest::newRow("day of month 15")
            << dayOfMonth(进货, QStringLiteral("15"), t) << at(2011, 10, 15, 8, 30, 0)
            << QStringLiteral("每月15日提醒：进货") << QStringLiteral("岚铺提醒您：进货！");
        // October has 31 days, so three days before its end is the 28th. This kind has its own
        // wording in the box, unlike the three above, while its tray line follows the usual
        // pattern of label and content.
        QTest::newRow("month end 3")
            << monthEnd(进货, QStringLiteral("3"), t) << at(2011, 10, 28, 8, 30, 0)
            << QStringLiteral("每月底前3天：进货") << QStringLiteral("岚铺临时提醒：进货！");
    }
    void textsOfTheFourKinds() {
        QFETCH(AlarmEntry, alarm);
        QFETCH(QDateTime, when);
        QFETCH(QString, line);
        QFETCH(QString, box);
        MessageLog log;
        AlarmHarness h;
        h.store(alarm);
        // Starting one second early leaves the alarm still to come, so it is rung by the tick and
        // is not told as missed.
        h.start(when.addSecs(-1));
        h.tickAt(when);
        alarms::BalloonTip* balloon = AlarmHarness::alarmBalloon();
        QVERIFY(balloon && balloon->isVisible());
        // text() gives the heading with its markup and then the line, joined by a carriage return
        // and line feed. The comparison is exact, so a change to either part shows here.
        QCOMPARE(balloon->text(), QStringLiteral("<b>澜舟提醒您！</b>\r\n") + line);
        QCOMPARE(balloon->anchor(), h.fx.shell.trayIcon.center());
        const QList<alarms::AlarmBox*> boxes = h.boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("闹铃提醒。。。"));
        QCOMPARE(boxes[0]->text(), box);
        // A modal box would lock the main window until somebody answered it.
        QVERIFY(!boxes[0]->isModal());
        // The alarm's box must not go through the ordinary message path, which MessageLog records.
        QVERIFY(log.shown().isEmpty());
    }

    // A ring of a one-time alarm has to take it out of three places that must agree: the table,
    // the scheduler's cache and the list on the page. The daily alarm beside it checks that only
    // the rung one goes.
    void oneTimeAlarmIsRemovedAfterItRings() {
        MessageLog log;
        AlarmHarness h;
        // The apostrophe is deliberate test data: put unescaped into an SQL text it would end the
        // string early, and the row would not be found for deletion.
        h.store(oneTime(QStringLiteral("老王's 货"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("08:30:00")));
        h.store(daily(QStringLiteral("进货"), QStringLiteral("09:00:00")));
        h.start(at(2011, 10, 5, 8, 0, 0));
        // The list must be filled before the ring. Otherwise the later count of one would not show
        // that an open page is refreshed.
        h.feature->shown(feature::ShowReason::Navigation);  // the list shows both
        auto* list = h.page->findChild<QTreeWidget*>(QStringLiteral("超级列表框闹钟"));
        QCOMPARE(list->topLevelItemCount(), 2);
        h.tickAt(at(2011, 10, 5, 8, 30, 0));
        QCOMPARE(h.rung, QStringList{QStringLiteral("临时提醒：老王's 货")});
        QCOMPARE(h.rows(QStringLiteral("老王's 货")), 0);
        QCOMPARE(h.rows(QStringLiteral("进货")), 1);
        QCOMPARE(h.scheduler().alarmCache().size(), size_t(1));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("进货"));
    }

    // Lines pile up in the tray balloon until the pointer passes over the tray icon.
    void linesPileUpUntilThePointerPassesTheTray() {
        MessageLog log;
        AlarmHarness h;
        // The pile in the balloon is watched alone; with boxes on, the balloon's life would hang
        // on the boxes.
        h.fx.settings->setAlarmMessageBox(false);
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("09:00:00")));
        h.store(daily(QStringLiteral("丙"), QStringLiteral("10:00:30")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        QStringList texts;
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        // alarmBalloonText() is compared with bare lines, while text() on the balloon also carries
        // the heading.
        texts << AlarmHarness::alarmBalloonText();
        h.tickAt(at(2011, 10, 5, 9, 0, 0));
        texts << AlarmHarness::alarmBalloonText();
        // The outer parentheses are needed because QCOMPARE is a macro and would split its
        // arguments at the comma inside the braces.
        QCOMPARE(texts, (QStringList{QStringLiteral("每天提醒：甲"),
                                     QStringLiteral("每天提醒：甲\r\n每天提醒：乙")}));
        // This empties the pile, but the effect is seen only at the next ring: 丙 then stands
        // alone, without 甲 and 乙.
        h.feature->trayPointedAt();  // what the shell tells when the pointer is on the icon
        h.tickAt(at(2011, 10, 5, 10, 0, 30));
        QCOMPARE(AlarmHarness::alarmBalloonText(), QStringLiteral("每天提醒：丙"));
    }

    // Where the balloon is limited to 255 bytes the newest lines stay.
    void aLongPileKeepsItsNewestLines() {
        // Each line is 10 bytes of label, 1 of digit and 100 of text, 111 in all. Two lines with
        // their line break make 224 bytes and fit into 255. A third would make 337, so the lines
        // of alarms 0 and 1 drop out of the balloon.
        MessageLog log;
        AlarmHarness h;
        h.fx.settings->setAlarmMessageBox(false);
        const QString long1 = QString(50, QChar(u'货'));  // 100 bytes
        // The digit at the start of each content tells the four lines apart, and the same digit as
        // the minute makes them ring one after the other.
        for (int i = 0; i < 4; ++i)
            h.store(daily(QString::number(i) + long1, QStringLiteral("08:0%1:00").arg(i)));
        h.start(at(2011, 10, 5, 7, 59, 59));
        for (int i = 0; i < 4; ++i) h.tickAt(at(2011, 10, 5, 8, i, 0));
        const QString text = AlarmHarness::alarmBalloonText();
        QCOMPARE(text,
                 QStringLiteral("每天提醒：2") + long1 + QStringLiteral("\r\n每天提醒：3") + long1);
        // The limit applies to what is shown, not to what is kept: three line breaks mean that all
        // four lines are still in the pending text.
        QCOMPARE(h.announcer().pendingReminder().count(QStringLiteral("\r\n")), 3);  // none lost
    }

    void theRingIsTheChosenFileOrTheBuiltInOne() {
        MessageLog log;
        AlarmHarness h;
        h.fx.settings->setAlarmMessageBox(false);
        const QString file = h.fx.dir.filePath(QStringLiteral("我的铃声.mp3"));
        // The file is created empty. The silent sound records the request and does not need
        // playable content; the file only has to exist.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("08:00:01")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        // Set between two rings while the scheduler is running, so the next alarm must pick up the
        // new choice without a restart.
        QVERIFY(h.fx.settings->setRingFilePath(file));
        h.tickAt(at(2011, 10, 5, 8, 0, 1));
        std::erase_if(h.sound().played, [](const SilentSound::Request& r) {
            return r.sound == SilentSound::Sound::Chime;  // 08:00:00 is a full hour
        });
        // Both the order and the file name count: the built-in ring carries an empty name, the
        // chosen one its full path.
        QCOMPARE(h.sound().played,
                 (std::vector<SilentSound::Request>{{SilentSound::Sound::DefaultRing, {}},
                                                    {SilentSound::Sound::RingFile, file}}));
    }

    // The chime: at a full hour, when it is on; its sound only when that is on too.
    void hourlyChime_data() {
        QTest::addColumn<bool>("chime");
        QTest::addColumn<bool>("chimeSound");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QList<QDateTime>>("ticks");
        // How many ticks bring up the chime balloon. The expected number of chime sounds follows
        // from it and from chimeSound.
        QTest::addColumn<int>("balloons");
        // The tick a second after the hour checks that one full hour gives one chime and not a new
        // one at each tick.
        const QList<QDateTime> onTheHour{at(2011, 10, 5, 10, 0, 0), at(2011, 10, 5, 10, 0, 1)};
        const QDateTime before = at(2011, 10, 5, 9, 59, 59);
        QTest::newRow("10:00:00 with sound") << true << true << before << onTheHour << 1;
        QTest::newRow("10:00:00 without sound") << true << false << before << onTheHour << 1;
        // The sound setting is on in this row, yet no sound may come: it counts only while the
        // chime itself is on.
        QTest::newRow("chime off") << false << true << before << onTheHour << 0;
        // The hour lies one second before the start. The seconds before the start count as
        // examined, so it is not made up.
        QTest::newRow("started after the hour")
            << true << true << at(2011, 10, 5, 10, 0, 1)
            << QList<QDateTime>{at(2011, 10, 5, 10, 0, 1, 900), at(2011, 10, 5, 10, 0, 2)} << 0;
        QTest::newRow("10:30:00") << true << true << at(2011, 10, 5, 10, 29, 59)
                                  << QList<QDateTime>{at(2011, 10, 5, 10, 30, 0)} << 0;
        // The tick reads 10:00:02 and the hour is still made up. The balloon then shows the time
        // of the tick, 10:00:02, not the hour that set it off.
        QTest::newRow("a tick 3 s late") << true << true << at(2011, 10, 5, 9, 59, 58)
                                         << QList<QDateTime>{at(2011, 10, 5, 10, 0, 2)} << 1;
        // The gap covers 08:00, 09:00 and 10:00. Even the latest is 30 minutes old at the tick,
        // and a chime that late would be wrong, so it is dropped. An alarm in the same gap would
        // ring with a mark.
        QTest::newRow("hours long gone after a sleep")
            << true << true << at(2011, 10, 5, 7, 30, 0)
            << QList<QDateTime>{at(2011, 10, 5, 10, 30, 0)} << 0;
        // The hour that has chimed does not chime again when the clock passes it a second time,
        // the same rule as for alarms.
        QTest::newRow("the clock set back over the hour")
            << true << true << before
            << QList<QDateTime>{at(2011, 10, 5, 10, 0, 0), at(2011, 10, 5, 9, 59, 59),
                                at(2011, 10, 5, 10, 0, 0)}
            << 1;
        // Hour 0 is a full hour too, and here the window crosses into the next date.
        QTest::newRow("midnight") << true << true << at(2011, 10, 5, 23, 59, 59)
                                  << QList<QDateTime>{at(2011, 10, 6, 0, 0, 0)} << 1;
    }
    void hourlyChime() {
        QFETCH(bool, chime);
        QFETCH(bool, chimeSound);
        QFETCH(QDateTime, start);
        QFETCH(QList<QDateTime>, ticks);
        QFETCH(int, balloons);
        MessageLog log;
        AlarmHarness h;
        QVERIFY(h.fx.settings->setChime(chime));
        QVERIFY(h.fx.settings->setChimeSound(chimeSound));
        h.start(start);
        // The balloon object is there as soon as the program has started, before any chime. It is
        // fetched once and watched through all the ticks.
        alarms::BalloonTip* balloon = AlarmHarness::chimeBalloon();
        QVERIFY(balloon);
        int seen = 0;
        QString text;
        QDateTime seenAt;
        for (const QDateTime& tick : ticks) {
            h.tickAt(tick);
            if (balloon->isVisible()) {
                ++seen;
                text = balloon->text();
                seenAt = tick;
                QCOMPARE(balloon->anchor(), h.fx.shell.trayIcon.center());
                // Hidden by hand so that a balloon visible after the next tick is a new one.
                // Without this a single chime would be counted once per remaining tick.
                balloon->hide();
            }
        }
        QCOMPARE(seen, balloons);
        // With the sound off the balloons still come, but not one sound may be asked for.
        QCOMPARE(h.played(SilentSound::Sound::Chime), chimeSound ? balloons : 0);
        if (balloons)
            QCOMPARE(text,
                     QStringLiteral(" *****整点报时****\r\n\r\n<font color=blue>现在时间：</font>"
                                    "<b><font color=red>") +
                         text::FormatTimeText(seenAt));
        QVERIFY(h.rung.isEmpty());  // the chime is no alarm
    }

    void theChimeBalloonStaysOnTheScreen() {
        MessageLog log;
        AlarmHarness h;
        // No chime setting is made here: the settings the harness starts with have the chime on.
        h.start(at(2011, 10, 5, 9, 59, 59));
        h.tickAt(at(2011, 10, 5, 10, 0, 0));
        alarms::BalloonTip* balloon = AlarmHarness::chimeBalloon();
        QVERIFY(balloon->isVisible());
        // The available geometry leaves out task bars and the like, so the balloon has to keep
        // clear of those as well as of the screen's edges.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(balloon->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(balloon->x())
                                .arg(balloon->y())
                                .arg(balloon->width())
                                .arg(balloon->height())));
        // Its markup is drawn, not shown as text.
        const auto* label = balloon->findChild<QLabel*>(QStringLiteral("标签气球文字"));
        // The label holds its own form of the markup, with the colour in quotes, while text() on
        // the balloon gives it back without them. The two strings are therefore not
        // interchangeable in tests.
        QVERIFY2(label->text().contains(QStringLiteral("<font color=\"red\">10:00:00")),
                 qPrintable(label->text()));
    }

    // A box waits for nobody: a later alarm rings on time while the first box is open.
    void anOpenBoxDoesNotStopALaterAlarm() {
        MessageLog log;
        AlarmHarness h;
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("08:00:05")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QCOMPARE(h.boxes().size(), 1);
        // The clock runs second by second past the open box, as it would with a user who does not
        // answer. 乙 is due at the fifth.
        for (int s = 1; s <= 5; ++s) h.tickAt(at(2011, 10, 5, 8, 0, s));
        QCOMPARE(h.rung,
                 (QStringList{QStringLiteral("每天提醒：甲"), QStringLiteral("每天提醒：乙")}));
        // The boxes come in the order they opened, so index 0 is 甲 and index 1 is 乙.
        const QList<alarms::AlarmBox*> boxes = h.boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0]->text(), QStringLiteral("岚铺提醒您：甲！"));
        QCOMPARE(boxes[1]->text(), QStringLiteral("岚铺提醒您：乙！"));
        // A box at exactly the same place would cover the earlier one, and the user would not know
        // there are two.
        QVERIFY(boxes[0]->pos() != boxes[1]->pos());
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), 2);
        // 确定 closes its own box only.
        QTest::mouseClick(boxes[0]->findChild<QPushButton*>(QStringLiteral("按钮确定")),
                          Qt::LeftButton);
        QCOMPARE(h.boxes().size(), 1);
        // Counts the box windows that exist, hidden ones included, since topLevelWidgets() lists
        // those too. A box that was merely hidden on closing would still be counted here.
        const auto boxWindows = [] {
            const QWidgetList all = QApplication::topLevelWidgets();
            return std::count_if(all.begin(), all.end(),
                                 [](QWidget* w) { return qobject_cast<alarms::AlarmBox*>(w); });
        };
        // The polling runs the event loop, which a deferred deletion needs. The minute is only an
        // upper bound; the wait ends as soon as the count is right.
        QTRY_COMPARE_WITH_TIMEOUT(boxWindows(), 1, 60000);  // the closed box is let go
    }

    void withoutTheBoxSettingNoBoxOpens() {
        MessageLog log;
        AlarmHarness h;
        QVERIFY(h.fx.settings->setAlarmMessageBox(false));
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QCOMPARE(h.rung.size(), 1);
        QVERIFY(h.boxes().isEmpty());
        // The ring plays to its end; the balloon goes after a while, never an age.
        QVERIFY(AlarmHarness::alarmBalloon()->isVisible());
        // Without a box there is nothing to close, so the balloon needs a time limit of its own.
        // With a box open the limit is 0 and the balloon stays.
        QCOMPARE(AlarmHarness::alarmBalloon()->timeoutMs(),
                 alarms::AlarmAnnouncer::kAlarmBalloonMs);
        QVERIFY(alarms::AlarmAnnouncer::kAlarmBalloonMs <= 5 * 60 * 1000);
        // Closing a box is what cuts a ring short. With no box, no stop may be asked for.
        QCOMPARE(h.sound().ringStops, 0);
    }

    // "5分钟后再提醒" rings the alarm once more five minutes after it is chosen, a one-time
    // alarm too, though it is gone from the table.
    void repeatFiveMinutesLater_data() {
        QTest::addColumn<AlarmEntry>("alarm");
        QTest::addColumn<QString>("line");
        QTest::newRow("daily") << daily(QStringLiteral("甲"), QStringLiteral("08:00:00"))
                               << QStringLiteral("每天提醒：甲");
        QTest::newRow("one-time") << oneTime(QStringLiteral("甲"), QStringLiteral("2011年10月05日"),
                                             QStringLiteral("08:00:00"))
                                  << QStringLiteral("临时提醒：甲");
    }
    // The alarm rings at 08:00:00, the repeat is chosen at 08:00:10 and is due at 08:05:10. The
    // five minutes run from the click, not from the first ring.
    void repeatFiveMinutesLater() {
        QFETCH(AlarmEntry, alarm);
        QFETCH(QString, line);
        MessageLog log;
        AlarmHarness h;
        h.store(alarm);
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        // Moves the clock on by ten seconds before the click, so that counting from the ring and
        // counting from the click give different times.
        h.tickAt(at(2011, 10, 5, 8, 0, 10));
        QCOMPARE(h.boxes().size(), 1);
        QTest::mouseClick(h.boxes()[0]->findChild<QPushButton*>(QStringLiteral("按钮再提醒")),
                          Qt::LeftButton);
        QVERIFY(h.boxes().isEmpty());
        QCOMPARE(h.scheduler().pendingRepeats(), 1);
        // One second too early: the repeat must still be waiting.
        h.tickAt(at(2011, 10, 5, 8, 5, 9));
        QCOMPARE(h.rung, QStringList{line});
        h.tickAt(at(2011, 10, 5, 8, 5, 10));
        QCOMPARE(h.rung, (QStringList{line, line}));
        QCOMPARE(h.boxes().size(), 1);
        // The repeat is a full ring, with its line, a new box and the sound.
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), 2);
        // Five and ten minutes after the repeat. It does not renew itself; a further ring would
        // need another click in the new box.
        h.tickAt(at(2011, 10, 5, 8, 10, 10));
        h.tickAt(at(2011, 10, 5, 8, 15, 10));
        QCOMPARE(h.rung.size(), 2);
        QCOMPARE(h.scheduler().pendingRepeats(), 0);
    }

    void aDeletedAlarmDoesNotRingAgain() {
        MessageLog log;
        AlarmHarness h;
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        // Fills the page's list, from which the alarm is picked for deletion below.
        h.feature->shown(feature::ShowReason::Navigation);
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QTest::mouseClick(h.boxes()[0]->findChild<QPushButton*>(QStringLiteral("按钮再提醒")),
                          Qt::LeftButton);
        auto* list = h.page->findChild<QTreeWidget*>(QStringLiteral("超级列表框闹钟"));
        list->setCurrentItem(list->topLevelItem(0));
        // The answer must be queued before DeleteAlarm() runs, because the question is asked and
        // answered inside that call.
        log.answerNext(platform::Answer::Yes);
        h.page->DeleteAlarm();
        QCOMPARE(h.rows(QStringLiteral("甲")), 0);
        // The repeat was chosen at 08:00:00 and would be due exactly now. Deleting the alarm has
        // to drop its waiting repeat as well as its row.
        h.tickAt(at(2011, 10, 5, 8, 5, 0));
        QCOMPARE(h.rung.size(), 1);
        QCOMPARE(log.shown().size(), 1);  // the question before deleting, nothing else
    }

    // One-time alarms whose moment passed while the program was not running are told at
    // start-up, after the window is up, in a box that waits for nobody; they stay in the list,
    // and the next start does not tell them again.
    void missedOneTimeAlarmsAreToldOnce() {
        MessageLog log;
        AlarmHarness h;
        // Five alarms around a start at 08:00:00.500. The one from the day before and the one a
        // second earlier are missed. The one of the starting second is still to ring, and
        // tomorrow's lies ahead. The daily one was due at 07:00:00 but is not one-time, so it is
        // not told.
        h.store(oneTime(QStringLiteral("昨天的"), QStringLiteral("2011年10月04日"),
                        QStringLiteral("08:00:00")));
        h.store(oneTime(QStringLiteral("刚才的"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("07:59:59")));
        h.store(oneTime(QStringLiteral("现在的"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("08:00:00")));
        h.store(oneTime(QStringLiteral("明天的"), QStringLiteral("2011年10月06日"),
                        QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("每天的"), QStringLiteral("07:00:00")));
        // The half second matters: 08:00:00 is already past on the clock but belongs to the
        // starting second, which counts as not yet examined.
        h.start(at(2011, 10, 5, 8, 0, 0, 500));
        QVERIFY(!missedBox());  // not while the window is being made
        // The notice comes up only when the event loop runs, which this wait does and the start
        // did not.
        QTRY_VERIFY_WITH_TIMEOUT(missedBox(), 60000);
        alarms::MissedAlarmsBox* box = missedBox();
        QCOMPARE(box->text(), QStringLiteral("软件未运行时错过了以下临时提醒：\r\n"
                                             "2011年10月04日 08:00:00  昨天的\r\n"
                                             "2011年10月05日 07:59:59  刚才的\r\n"
                                             "这些提醒仍保留在闹钟列表中，以后不再提示。"));
        QCOMPARE(box->windowTitle(), QStringLiteral("闹铃提醒。。。"));
        QVERIFY(!box->isModal());
        // The notice has a window of its own and does not go through the ordinary message path.
        QVERIFY(log.shown().isEmpty());
        QCOMPARE(h.rows(QStringLiteral("昨天的")), 1);

        // The alarm of the start's own second still rings, its box above the notice and
        // answering while the notice is open.
        h.tickAt(at(2011, 10, 5, 8, 0, 1));
        QCOMPARE(h.rung, QStringList{QStringLiteral("临时提醒：现在的")});
        QCOMPARE(h.boxes().size(), 1);
        alarms::AlarmBox* alarmBox = h.boxes()[0];
        // Only the alarm box stays on top. If the notice had the flag too, it could lie over an
        // alarm that rings later.
        QVERIFY(alarmBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(box->isVisible());
        QTest::mouseClick(alarmBox->findChild<QPushButton*>(QStringLiteral("按钮确定")),
                          Qt::LeftButton);
        QVERIFY(h.boxes().isEmpty());

        // Started again: told already, so there is nothing to tell, and no notice is posted.
        h.start(at(2011, 10, 5, 9, 0, 0));
        QVERIFY(h.scheduler().missedAtStart().empty());
        // Gives a posted notice its chance to appear. Without it the next check would pass even if
        // one were waiting in the event queue.
        QCoreApplication::processEvents();
        QVERIFY(!missedBox());
        // Being told as missed is not the same as having rung: the rows stay until the user
        // deletes them.
        QCOMPARE(h.rows(QStringLiteral("昨天的")), 1);
        QCOMPARE(h.rows(QStringLiteral("刚才的")), 1);
    }

    void nothingToTellWithoutMissedAlarms() {
        MessageLog log;
        AlarmHarness h;
        // Its time for today is already past at the start. A daily alarm comes again tomorrow, so
        // it is not reported.
        h.store(daily(QStringLiteral("每天的"), QStringLiteral("07:00:00")));
        h.start(at(2011, 10, 5, 8, 0, 0));
        QCoreApplication::processEvents();
        QVERIFY(!missedBox());
        QVERIFY(log.shown().isEmpty());
    }

    // However many alarms were missed, the notice fits the screen with its button on it: the
    // list scrolls inside.
    void thousandsOfMissedAlarmsFitTheScreen() {
        MessageLog log;
        AlarmHarness h;
        {
            // One transaction for all 3000 rows, because committing each row by itself would be
            // slow. The block ends before start(), so the transaction is finished when the alarms
            // are read.
            db::Transaction t(h.fx.connection);
            // The times are 7 s apart so that each alarm has its own. The last is 2999 * 7 = 20993
            // s, or 05:49:53, well short of midnight, where QTime would wrap round to 0.
            for (int i = 0; i < 3000; ++i)
                h.store(oneTime(QStringLiteral("错过的提醒第%1条").arg(i),
                                QStringLiteral("2011年10月04日"),
                                text::FormatTimeText(QTime(0, 0).addSecs(i * 7))));
            QVERIFY(t.commit());
        }
        h.start(at(2011, 10, 5, 8, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(missedBox(), 60000);
        alarms::MissedAlarmsBox* box = missedBox();
        // The size and place of a window are reliable only once the window system has shown it, so
        // the geometry is read after this.
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(box->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(box->x())
                                .arg(box->y())
                                .arg(box->width())
                                .arg(box->height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The button must be visible and also lie wholly inside the box. Its corner is mapped to
        // the box's coordinates because it may sit in a nested widget.
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("按钮确定"));
        QVERIFY(ok->isVisible());
        QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));
        auto* list = box->findChild<QPlainTextEdit*>(QStringLiteral("列表错过提醒"));
        // One text block per alarm shows that the list is complete and not shortened to make it
        // fit.
        QCOMPARE(list->document()->blockCount(), 3000);
        // A maximum above 0 means there is more text than the list can show at once, so it does
        // scroll.
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(list->height() > 100);  // a list, not a slit
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!box->isVisible());
    }

    // The chime and an alarm at the same second: two balloons at the tray icon, neither over
    // the other, both on the screen; when one goes the other stays.
    void balloonsAtTheSameSecondLieSideBySide() {
        MessageLog log;
        AlarmHarness h;
        // The long text makes a wide balloon, which is harder to place beside the other without
        // leaving the screen.
        h.store(daily(QStringLiteral("整点进货，顺便核对一下本周的库存和快递单号"),
                      QStringLiteral("10:00:00")));
        h.start(at(2011, 10, 5, 9, 59, 59));
        h.tickAt(at(2011, 10, 5, 10, 0, 0));
        alarms::BalloonTip* chime = AlarmHarness::chimeBalloon();
        alarms::BalloonTip* alarm = AlarmHarness::alarmBalloon();
        QVERIFY(chime->isVisible());
        QVERIFY(alarm->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(chime->frameGeometry()));
        QVERIFY(screen.contains(alarm->frameGeometry()));
        QVERIFY2(!chime->frameGeometry().intersects(alarm->frameGeometry()),
                 qPrintable(QStringLiteral("chime %1,%2 %3x%4, alarm %5,%6 %7x%8")
                                .arg(chime->x())
                                .arg(chime->y())
                                .arg(chime->width())
                                .arg(chime->height())
                                .arg(alarm->x())
                                .arg(alarm->y())
                                .arg(alarm->width())
                                .arg(alarm->height())));
        // Both at the tray icon: each touches the column above it.
        const QPoint tray = h.fx.shell.trayIcon.center();
        // QRect::right() is left + width - 1, the last column inside. Adding 1 lets a balloon that
        // ends directly beside the icon's column count as touching it.
        for (const alarms::BalloonTip* b : {chime, alarm})
            QVERIFY(b->geometry().left() <= tray.x() && b->geometry().right() + 1 >= tray.x());
        // Hiding one balloon must make the other move as well as stay. The expected place comes
        // from asking StackBalloons() for a single balloon of the same size.
        chime->hide();
        QVERIFY(alarm->isVisible());
        // Closed up to the icon, where it would lie alone.
        QCOMPARE(alarm->geometry(), alarms::StackBalloons(screen, tray, {alarm->size()}).front());
    }

    // Checks the placement by itself, with made-up sizes in an area of 800 by 600, so the result
    // does not depend on the real screen or fonts.
    void balloonsStack_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("count");
        QTest::newRow("bottom right, as a tray") << QPoint(790, 590) << 3;
        QTest::newRow("top left") << QPoint(5, 5) << 3;
        // Eight balloons of 90 pixels need 720, and the area is 600 high. At most six fit above
        // each other, so the rest must go into another column.
        QTest::newRow("more than a column holds") << QPoint(790, 590) << 8;
    }
    void balloonsStack() {
        // Within this function the fetched point hides testsupport::at, the helper that makes
        // times.
        QFETCH(QPoint, at);
        QFETCH(int, count);
        const QRect area(0, 0, 800, 600);
        const std::vector<QSize> sizes(size_t(count), QSize(250, 90));
        const std::vector<QRect> placed = alarms::StackBalloons(area, at, sizes);
        QCOMPARE(placed.size(), size_t(count));
        // Each balloon must lie inside the area, keep its size and clear all those placed before
        // it. Comparing with the earlier ones is enough, since every pair then comes up once.
        for (size_t i = 0; i < placed.size(); ++i) {
            QVERIFY(area.contains(placed[i]));
            QCOMPARE(placed[i].size(), QSize(250, 90));
            for (size_t j = 0; j < i; ++j) QVERIFY(!placed[i].intersects(placed[j]));
        }
        // The first at the point, as a lone balloon.
        QVERIFY(placed[0].contains(at) || placed[0].adjusted(-1, -1, 1, 1).contains(at));
    }

    // The newest alarm owns the ring and the balloon: closing its box stops the ring and takes
    // the balloon away; closing an older box does neither, unless it is the last one open.
    void closingTheBoxStopsItsRing() {
        MessageLog log;
        AlarmHarness h;
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("08:00:05")));
        h.store(daily(QStringLiteral("丙"), QStringLiteral("08:00:10")));
        h.store(daily(QStringLiteral("丁"), QStringLiteral("08:00:15")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        // The index is looked up among the boxes open at that moment, so it shifts after each
        // closing.
        const auto close = [&](int i) {
            QTest::mouseClick(h.boxes()[i]->findChild<QPushButton*>(QStringLiteral("按钮确定")),
                              Qt::LeftButton);
        };
        // One box: closing it ends the ring.
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.sound().ringStops, 0);
        close(0);
        QCOMPARE(h.sound().ringStops, 1);
        QVERIFY(!AlarmHarness::alarmBalloon()->isVisible());

        // With 甲 already closed, the open boxes are 乙, 丙 and 丁 at indexes 0, 1 and 2. 丁 rang last
        // and so owns the ring and the balloon.
        h.tickAt(at(2011, 10, 5, 8, 0, 5));
        h.tickAt(at(2011, 10, 5, 8, 0, 10));
        h.tickAt(at(2011, 10, 5, 8, 0, 15));
        QCOMPARE(h.boxes().size(), 3);
        QCOMPARE(AlarmHarness::alarmBalloon()->timeoutMs(), 0);  // it stays while its box does
        close(0);                                                // 乙: an older alarm
        QCOMPARE(h.sound().ringStops, 1);
        QVERIFY(AlarmHarness::alarmBalloon()->isVisible());
        // After 乙 is gone, 丙 is at 0 and 丁 at 1. Closing 丁 brings the count of stops from 1 to 2
        // and hides the balloon, although 丙 is still open.
        close(1);  // 丁: the newest
        QCOMPARE(h.sound().ringStops, 2);
        QVERIFY(!AlarmHarness::alarmBalloon()->isVisible());
        // 丙 is not the newest alarm, but with no box left nothing could silence a ring any more,
        // so the last closing asks for a stop in any case.
        close(0);  // 丙: the last one open
        QCOMPARE(h.sound().ringStops, 3);
        QVERIFY(h.boxes().isEmpty());

        // "5分钟后再提醒" closes the box too.
        h.tickAt(at(2011, 10, 6, 8, 0, 0));
        QTest::mouseClick(h.boxes()[0]->findChild<QPushButton*>(QStringLiteral("按钮再提醒")),
                          Qt::LeftButton);
        QCOMPARE(h.sound().ringStops, 4);
    }

    // A ring file that fails when the alarm rings gives way to the built-in ring, and the box
    // says so (the balloon, when there is no box).
    void aRingFileThatFailsFallsBackToTheDefault_data() {
        QTest::addColumn<bool>("withBox");
        QTest::newRow("box") << true;
        QTest::newRow("no box") << false;
    }
    // The order to watch is: the chosen file is tried, it fails, the built-in ring is played, and
    // the user is told the reason.
    void aRingFileThatFailsFallsBackToTheDefault() {
        QFETCH(bool, withBox);
        MessageLog log;
        AlarmHarness h;
        QVERIFY(h.fx.settings->setAlarmMessageBox(withBox));
        const QString file = h.fx.dir.filePath(QStringLiteral("坏了.mp3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));  // there when the program starts
        f.close();
        QVERIFY(h.fx.settings->setRingFilePath(file));
        // From here on the silent sound reports this error for the file. The text is the reason
        // that must appear in the note.
        h.sound().failing.insert(file, QStringLiteral("文件已损坏，或格式无法播放"));
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        // The note names the file without its folder and then gives the reason in brackets.
        const QString note = QStringLiteral(
            "铃声文件“坏了.mp3”无法播放（文件已损坏，或格式无法播放），已改用默认铃声。");
        // Waits with the event loop running, so the test does not depend on the failure being
        // reported within the tick itself.
        QTRY_COMPARE_WITH_TIMEOUT(h.played(SilentSound::Sound::DefaultRing), 1, 60000);
        std::erase_if(h.sound().played, [](const SilentSound::Request& r) {
            return r.sound == SilentSound::Sound::Chime;  // 08:00:00 is a full hour
        });
        // The file has to come first: the built-in ring follows a failed try and does not replace
        // it.
        QCOMPARE(h.sound().played,
                 (std::vector<SilentSound::Request>{{SilentSound::Sound::RingFile, file},
                                                    {SilentSound::Sound::DefaultRing, {}}}));
        if (withBox) {
            // The note is kept apart from the box's text, so the alarm's own wording stays
            // unchanged.
            QCOMPARE(h.boxes()[0]->note(), note);
            QCOMPARE(h.boxes()[0]->text(), QStringLiteral("岚铺提醒您：甲！"));
        } else {
            // With no box to carry it, the note goes into the balloon as a further line under the
            // alarm's.
            QCOMPARE(AlarmHarness::alarmBalloonText(), QStringLiteral("每天提醒：甲\r\n") + note);
        }
        // A file that plays needs no word.
        h.sound().failing.clear();
        h.tickAt(at(2011, 10, 6, 8, 0, 0));
        QCoreApplication::processEvents();
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), 1);
        // The first box is still open, so the new one is the last in the list.
        if (withBox) QCOMPARE(h.boxes().last()->note(), QString());
    }

    // An alarm text of megabytes, as another program may store it: box and balloon show its
    // beginning, on the screen.
    void aLongAlarmTextIsShownCut() {
        MessageLog log;
        AlarmHarness h;
        // 5,242,880 characters and then a second line. The line break checks that the cut takes
        // away what follows as well.
        const QString huge = QString(5 * 1024 * 1024, QChar(u'货')) + QStringLiteral("\n第二行");
        h.store(daily(huge, QStringLiteral("08:00:00")));
        // Already past at the start, so this one goes into the notice of missed alarms and tests
        // the cut there.
        h.store(oneTime(QString(3000, QChar(u'错')), QStringLiteral("2011年10月04日"),
                        QStringLiteral("08:00:00")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        alarms::AlarmBox* box = h.boxes()[0];
        // Exactly kContentLimit characters of the content remain, followed by an ellipsis; the
        // greeting and the closing mark are added outside the limit.
        QCOMPARE(box->text(), QStringLiteral("岚铺提醒您：") +
                                  QString(alarms::kContentLimit, QChar(u'货')) +
                                  QStringLiteral("…！"));
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(screen.contains(box->frameGeometry()));
        alarms::BalloonTip* balloon = AlarmHarness::alarmBalloon();
        // A bound with room for the heading and label, but far below the length of the content. It
        // fails if the whole text gets through.
        QVERIFY(balloon->text().size() < 400);
        QVERIFY(screen.contains(balloon->frameGeometry()));
        QTRY_VERIFY_WITH_TIMEOUT(missedBox(), 60000);
        QVERIFY(missedBox()->text().size() < 400);
        // It is still the whole text that rings and is stored.
        QCOMPARE(h.scheduler().alarmCache().front().content.size(), huge.size());
    }

    // The timer only says "look at the clock": it runs once the stored state is read.
    void theOneSecondTimerRuns() {
        MessageLog log;
        AlarmHarness h;
        h.start(at(2011, 10, 5, 8, 0, 0));
        // Found by its object name, so renaming the timer in the scheduler breaks this lookup. The
        // other tests do not wait for it; they set the clock and tick by hand.
        auto* timer = h.scheduler().findChild<QTimer*>(QStringLiteral("时钟闹铃"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        // Milliseconds: one look at the clock per second, matching the whole seconds in which
        // alarms are due.
        QCOMPARE(timer->interval(), 1000);
    }
};

// Supplies main() with the application object that the widgets need and runs the test slots. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(SchedulerTest)
#include "test_scheduler.moc"
