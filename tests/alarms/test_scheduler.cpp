// The scheduler and the hourly chime under a fake clock: which alarms ring, when, how often,
// and what the user sees and hears when they do.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>

#include "AlarmHarness.h"
#include "alarms/AlarmRules.h"
#include "db/Database.h"
#include "support/MessageLog.h"
#include "text/DateText.h"

using alarms::AlarmEntry;
using platform::SilentSound;
using testsupport::AlarmHarness;
using testsupport::at;
using testsupport::MessageLog;

Q_DECLARE_METATYPE(AlarmEntry)
Q_DECLARE_METATYPE(QList<AlarmEntry>)
Q_DECLARE_METATYPE(QList<QDateTime>)

namespace {

AlarmEntry oneTime(const QString& content, const QString& date, const QString& time) {
    return {QStringLiteral("临时提醒"), content, date, time, false};
}
AlarmEntry daily(const QString& content, const QString& time) {
    return {QStringLiteral("每天提醒"), content, QString(), time, false};
}
AlarmEntry dayOfMonth(const QString& content, const QString& day, const QString& time) {
    return {QStringLiteral("每月提醒"), content, day, time, true};
}
AlarmEntry monthEnd(const QString& content, const QString& n, const QString& time) {
    return {QStringLiteral("每月提醒"), content, n, time, false};
}

const QString kLatePrefix = QStringLiteral("（原定");

}  // namespace

class SchedulerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which alarms ring for a run of ticks: the program starts at `start` (the seconds before
    // it count as examined) and the clock then reads each of `ticks` in turn.
    void whatRings_data() {
        QTest::addColumn<QList<AlarmEntry>>("alarms");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QList<QDateTime>>("ticks");
        QTest::addColumn<QStringList>("lines");
        const QString t = QStringLiteral("08:00:00");
        const QString 进货 = QStringLiteral("进货");
        const auto on = [&](const AlarmEntry& a, int y, int m, int d, const QStringList& lines) {
            QTest::addRow("%s on %04d-%02d-%02d", qPrintable(a.type + a.date), y, m, d)
                << QList<AlarmEntry>{a} << at(y, m, d, 7, 59, 59)
                << QList<QDateTime>{at(y, m, d, 8, 0, 0)} << lines;
        };
        const QStringList n0{QStringLiteral("每月底前0天：进货")};
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 1, 31, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 2, 28, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2012, 2, 29, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2012, 2, 28, {});
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 4, 30, n0);
        on(monthEnd(进货, QStringLiteral("0"), t), 2011, 1, 30, {});
        const QStringList n2{QStringLiteral("每月底前2天：进货")};
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 1, 29, n2);
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 2, 26, n2);
        on(monthEnd(进货, QStringLiteral("2"), t), 2011, 1, 31, {});
        on(dayOfMonth(进货, QStringLiteral("05"), t), 2011, 10, 5,
           {QStringLiteral("每月05日提醒：进货")});
        on(dayOfMonth(进货, QStringLiteral("5"), t), 2011, 10, 5, {});
        on(daily(进货, t), 2011, 10, 5, {QStringLiteral("每天提醒：进货")});
        on(oneTime(进货, QStringLiteral("2011年10月05日"), t), 2011, 10, 5,
           {QStringLiteral("临时提醒：进货")});
        on(oneTime(进货, QStringLiteral("2011年10月06日"), t), 2011, 10, 5, {});

        // A whole year in one window: whatever was due in it would ring, marked.
        const auto year = [&](const char* name, const AlarmEntry& a, const QStringList& lines) {
            QTest::newRow(name) << QList<AlarmEntry>{a} << at(2011, 1, 1, 0, 0, 0)
                                << QList<QDateTime>{at(2011, 12, 31, 23, 59, 59)} << lines;
        };
        year("N = 31 never", monthEnd(进货, QStringLiteral("31"), t), {});
        year("day 5 never", dayOfMonth(进货, QStringLiteral("5"), t), {});
        year("day 32 never", dayOfMonth(进货, QStringLiteral("32"), t), {});
        year("a time no clock shows never", daily(进货, QStringLiteral("8:00:00")), {});
        year("day 05 over a year: once, its last time", dayOfMonth(进货, QStringLiteral("05"), t),
             {QStringLiteral("每月05日提醒：进货（原定2011年12月05日 08:00:00）")});
        year("N = 2 over a year: once, its last time", monthEnd(进货, QStringLiteral("2"), t),
             {QStringLiteral("每月底前2天：进货（原定2011年12月29日 08:00:00）")});

        const AlarmEntry a = daily(进货, t);
        QTest::newRow("daily, every day")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0), at(2011, 10, 5, 8, 0, 1),
                                at(2011, 10, 6, 7, 59, 59), at(2011, 10, 6, 8, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货"), QStringLiteral("每天提醒：进货")};
        QTest::newRow("two ticks in one second")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 5, 8, 0, 0, 1), at(2011, 10, 5, 8, 0, 0, 999),
                                at(2011, 10, 5, 8, 0, 1, 1)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        QTest::newRow("ticks at x.999 and x+1.001: the second between still rings")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 58, 500)
            << QList<QDateTime>{at(2011, 10, 5, 7, 59, 59, 999), at(2011, 10, 5, 8, 0, 1, 1)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        QTest::newRow("a tick 3 s late") << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 58)
                                         << QList<QDateTime>{at(2011, 10, 5, 8, 0, 2)}
                                         << QStringList{QStringLiteral("每天提醒：进货")};
        QTest::newRow("a tick late by the most that is made up")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 0)
            << QList<QDateTime>{at(2011, 10, 5, 8, 4, 59)}
            << QStringList{QStringLiteral("每天提醒：进货")};
        QTest::newRow("a tick late by more: marked")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 59, 0)
            << QList<QDateTime>{at(2011, 10, 5, 8, 5, 0)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        QTest::newRow("a 2-hour gap: once, marked")
            << QList<AlarmEntry>{a} << at(2011, 10, 5, 7, 0, 0)
            << QList<QDateTime>{at(2011, 10, 5, 9, 0, 0), at(2011, 10, 5, 9, 0, 1)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        QTest::newRow("a 3-day sleep: once, for its last time")
            << QList<AlarmEntry>{a} << at(2011, 10, 2, 23, 0, 0)
            << QList<QDateTime>{at(2011, 10, 5, 9, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货（原定2011年10月05日 08:00:00）")};
        QTest::newRow("the clock set back an hour rings nothing twice")
            << QList<AlarmEntry>{a, daily(QStringLiteral("盘点"), QStringLiteral("07:30:00"))}
            << at(2011, 10, 5, 7, 29, 59)
            << QList<QDateTime>{at(2011, 10, 5, 7, 30, 0),  at(2011, 10, 5, 8, 0, 0),
                                at(2011, 10, 5, 8, 0, 1),   at(2011, 10, 5, 7, 0, 1),
                                at(2011, 10, 5, 7, 0, 2),   at(2011, 10, 5, 7, 30, 0),
                                at(2011, 10, 5, 7, 59, 59), at(2011, 10, 5, 8, 0, 0),
                                at(2011, 10, 5, 8, 0, 1)}
            << QStringList{QStringLiteral("每天提醒：盘点"), QStringLiteral("每天提醒：进货")};
        QTest::newRow("the clock set back a day rings that day's alarm")
            << QList<AlarmEntry>{a} << at(2011, 10, 6, 7, 59, 59)
            << QList<QDateTime>{at(2011, 10, 6, 8, 0, 0), at(2011, 10, 5, 7, 59, 59),
                                at(2011, 10, 5, 8, 0, 0)}
            << QStringList{QStringLiteral("每天提醒：进货"), QStringLiteral("每天提醒：进货")};

        const AlarmEntry once = oneTime(进货, QStringLiteral("2011年10月05日"), t);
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
    void whatRings() {
        QFETCH(QList<AlarmEntry>, alarms);
        QFETCH(QDateTime, start);
        QFETCH(QList<QDateTime>, ticks);
        QFETCH(QStringList, lines);
        MessageLog log;
        AlarmHarness h;
        h.fx.settings->setAlarmMessageBox(false);
        for (const AlarmEntry& a : alarms) h.store(a);
        h.start(start);
        for (const QDateTime& tick : ticks) h.tickAt(tick);
        QCOMPARE(h.rung, lines);
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), int(lines.size()));
    }

    // What each kind shows: its line in the tray balloon and its box.
    void textsOfTheFourKinds_data() {
        QTest::addColumn<AlarmEntry>("alarm");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("box");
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
        h.start(when.addSecs(-1));
        h.tickAt(when);
        QCOMPARE(h.fx.shell.trayMessages.size(), 1);
        QCOMPARE(h.fx.shell.trayMessages[0].title, QStringLiteral("澜舟提醒您！"));
        QCOMPARE(h.fx.shell.trayMessages[0].text, line);
        QCOMPARE(h.fx.shell.trayMessages[0].msecs, 360000000);
        const QList<alarms::AlarmBox*> boxes = h.boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("闹铃提醒。。。"));
        QCOMPARE(boxes[0]->text(), box);
        QVERIFY(!boxes[0]->isModal());
        QVERIFY(log.shown().isEmpty());
    }

    void oneTimeAlarmIsRemovedAfterItRings() {
        MessageLog log;
        AlarmHarness h;
        h.store(oneTime(QStringLiteral("老王's 货"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("08:30:00")));
        h.store(daily(QStringLiteral("进货"), QStringLiteral("09:00:00")));
        h.start(at(2011, 10, 5, 8, 0, 0));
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
        h.fx.settings->setAlarmMessageBox(false);
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("09:00:00")));
        h.store(daily(QStringLiteral("丙"), QStringLiteral("10:00:30")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        h.tickAt(at(2011, 10, 5, 9, 0, 0));
        QStringList texts;
        for (const auto& m : h.fx.shell.trayMessages) texts << m.text;
        QCOMPARE(texts, (QStringList{QStringLiteral("每天提醒：甲"),
                                     QStringLiteral("每天提醒：甲\r\n每天提醒：乙")}));
        h.fx.shell.reminder.clear();  // what the shell does when the pointer is on the icon
        h.tickAt(at(2011, 10, 5, 10, 0, 30));
        QCOMPARE(h.fx.shell.trayMessages.last().text, QStringLiteral("每天提醒：丙"));
    }

    // Where the balloon is limited to 255 bytes the newest lines stay.
    void aLongPileKeepsItsNewestLines() {
        MessageLog log;
        AlarmHarness h;
        h.fx.settings->setAlarmMessageBox(false);
        const QString long1 = QString(50, QChar(u'货'));  // 100 bytes
        for (int i = 0; i < 4; ++i)
            h.store(daily(QString::number(i) + long1, QStringLiteral("08:0%1:00").arg(i)));
        h.start(at(2011, 10, 5, 7, 59, 59));
        for (int i = 0; i < 4; ++i) h.tickAt(at(2011, 10, 5, 8, i, 0));
        const QString text = h.fx.shell.trayMessages.last().text;
        QCOMPARE(text,
                 QStringLiteral("每天提醒：2") + long1 + QStringLiteral("\r\n每天提醒：3") + long1);
        QCOMPARE(h.fx.shell.reminder.count(QStringLiteral("\r\n")), 3);  // nothing is lost
    }

    void theRingIsTheChosenFileOrTheBuiltInOne() {
        MessageLog log;
        AlarmHarness h;
        h.fx.settings->setAlarmMessageBox(false);
        const QString file = h.fx.dir.filePath(QStringLiteral("我的铃声.mp3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        h.store(daily(QStringLiteral("甲"), QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("乙"), QStringLiteral("08:00:01")));
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QVERIFY(h.fx.settings->setRingFilePath(file));
        h.tickAt(at(2011, 10, 5, 8, 0, 1));
        std::erase_if(h.sound().played, [](const SilentSound::Request& r) {
            return r.sound == SilentSound::Sound::Chime;  // 08:00:00 is a full hour
        });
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
        QTest::addColumn<int>("balloons");
        const QList<QDateTime> onTheHour{at(2011, 10, 5, 10, 0, 0), at(2011, 10, 5, 10, 0, 1)};
        const QDateTime before = at(2011, 10, 5, 9, 59, 59);
        QTest::newRow("10:00:00 with sound") << true << true << before << onTheHour << 1;
        QTest::newRow("10:00:00 without sound") << true << false << before << onTheHour << 1;
        QTest::newRow("chime off") << false << true << before << onTheHour << 0;
        QTest::newRow("started after the hour")
            << true << true << at(2011, 10, 5, 10, 0, 1)
            << QList<QDateTime>{at(2011, 10, 5, 10, 0, 1, 900), at(2011, 10, 5, 10, 0, 2)} << 0;
        QTest::newRow("10:30:00") << true << true << at(2011, 10, 5, 10, 29, 59)
                                  << QList<QDateTime>{at(2011, 10, 5, 10, 30, 0)} << 0;
        QTest::newRow("a tick 3 s late") << true << true << at(2011, 10, 5, 9, 59, 58)
                                         << QList<QDateTime>{at(2011, 10, 5, 10, 0, 2)} << 1;
        QTest::newRow("hours long gone after a sleep")
            << true << true << at(2011, 10, 5, 7, 30, 0)
            << QList<QDateTime>{at(2011, 10, 5, 10, 30, 0)} << 0;
        QTest::newRow("the clock set back over the hour")
            << true << true << before
            << QList<QDateTime>{at(2011, 10, 5, 10, 0, 0), at(2011, 10, 5, 9, 59, 59),
                                at(2011, 10, 5, 10, 0, 0)}
            << 1;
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
                balloon->hide();
            }
        }
        QCOMPARE(seen, balloons);
        QCOMPARE(h.played(SilentSound::Sound::Chime), chimeSound ? balloons : 0);
        if (balloons)
            QCOMPARE(text,
                     QStringLiteral(" *****整点报时****\r\n\r\n<font color=blue>现在时间：</font>"
                                    "<b><font color=red>") +
                         texts::FormatTimeText(seenAt));
        QVERIFY(h.rung.isEmpty());  // the chime is no alarm
    }

    void theChimeBalloonStaysOnTheScreen() {
        MessageLog log;
        AlarmHarness h;
        h.start(at(2011, 10, 5, 9, 59, 59));
        h.tickAt(at(2011, 10, 5, 10, 0, 0));
        alarms::BalloonTip* balloon = AlarmHarness::chimeBalloon();
        QVERIFY(balloon->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(balloon->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(balloon->x())
                                .arg(balloon->y())
                                .arg(balloon->width())
                                .arg(balloon->height())));
        // Its markup is drawn, not shown as text.
        const auto* label = balloon->findChild<QLabel*>(QStringLiteral("标签气球文字"));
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
        for (int s = 1; s <= 5; ++s) h.tickAt(at(2011, 10, 5, 8, 0, s));
        QCOMPARE(h.rung,
                 (QStringList{QStringLiteral("每天提醒：甲"), QStringLiteral("每天提醒：乙")}));
        const QList<alarms::AlarmBox*> boxes = h.boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0]->text(), QStringLiteral("岚铺提醒您：甲！"));
        QCOMPARE(boxes[1]->text(), QStringLiteral("岚铺提醒您：乙！"));
        QVERIFY(boxes[0]->pos() != boxes[1]->pos());
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), 2);
        // 确定 closes its own box only.
        QTest::mouseClick(boxes[0]->findChild<QPushButton*>(QStringLiteral("按钮确定")),
                          Qt::LeftButton);
        QCOMPARE(h.boxes().size(), 1);
        const auto boxWindows = [] {
            const QWidgetList all = QApplication::topLevelWidgets();
            return std::count_if(all.begin(), all.end(),
                                 [](QWidget* w) { return qobject_cast<alarms::AlarmBox*>(w); });
        };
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
    void repeatFiveMinutesLater() {
        QFETCH(AlarmEntry, alarm);
        QFETCH(QString, line);
        MessageLog log;
        AlarmHarness h;
        h.store(alarm);
        h.start(at(2011, 10, 5, 7, 59, 59));
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        h.tickAt(at(2011, 10, 5, 8, 0, 10));
        QCOMPARE(h.boxes().size(), 1);
        QTest::mouseClick(h.boxes()[0]->findChild<QPushButton*>(QStringLiteral("按钮再提醒")),
                          Qt::LeftButton);
        QVERIFY(h.boxes().isEmpty());
        QCOMPARE(h.scheduler().pendingRepeats(), 1);
        h.tickAt(at(2011, 10, 5, 8, 5, 9));
        QCOMPARE(h.rung, QStringList{line});
        h.tickAt(at(2011, 10, 5, 8, 5, 10));
        QCOMPARE(h.rung, (QStringList{line, line}));
        QCOMPARE(h.boxes().size(), 1);
        QCOMPARE(h.played(SilentSound::Sound::DefaultRing), 2);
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
        h.feature->shown(feature::ShowReason::Navigation);
        h.tickAt(at(2011, 10, 5, 8, 0, 0));
        QTest::mouseClick(h.boxes()[0]->findChild<QPushButton*>(QStringLiteral("按钮再提醒")),
                          Qt::LeftButton);
        auto* list = h.page->findChild<QTreeWidget*>(QStringLiteral("超级列表框闹钟"));
        list->setCurrentItem(list->topLevelItem(0));
        h.page->DeleteAlarm();
        QCOMPARE(h.rows(QStringLiteral("甲")), 0);
        h.tickAt(at(2011, 10, 5, 8, 5, 0));
        QCOMPARE(h.rung.size(), 1);
        QVERIFY(log.shown().isEmpty());
    }

    // One-time alarms whose moment passed while the program was not running are told once at
    // start-up, after the window is up, and stay in the list.
    void missedOneTimeAlarmsAreToldAtStart() {
        MessageLog log;
        AlarmHarness h;
        h.store(oneTime(QStringLiteral("昨天的"), QStringLiteral("2011年10月04日"),
                        QStringLiteral("08:00:00")));
        h.store(oneTime(QStringLiteral("刚才的"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("07:59:59")));
        h.store(oneTime(QStringLiteral("现在的"), QStringLiteral("2011年10月05日"),
                        QStringLiteral("08:00:00")));
        h.store(oneTime(QStringLiteral("明天的"), QStringLiteral("2011年10月06日"),
                        QStringLiteral("08:00:00")));
        h.store(daily(QStringLiteral("每天的"), QStringLiteral("07:00:00")));
        h.start(at(2011, 10, 5, 8, 0, 0, 500));
        QVERIFY(log.shown().isEmpty());  // not while the window is being made
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.shown()[0].text, QStringLiteral("软件未运行时错过了以下临时提醒：\r\n"
                                                     "2011年10月04日 08:00:00  昨天的\r\n"
                                                     "2011年10月05日 07:59:59  刚才的\r\n"
                                                     "这些提醒仍保留在闹钟列表中。"));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Information);
        QCOMPARE(h.rows(QStringLiteral("昨天的")), 1);
        // The alarm of the start's own second still rings.
        h.tickAt(at(2011, 10, 5, 8, 0, 1));
        QCOMPARE(h.rung, QStringList{QStringLiteral("临时提醒：现在的")});
        QTest::qWait(0);
        QCOMPARE(log.shown().size(), 1);
    }

    void nothingToTellWithoutMissedAlarms() {
        MessageLog log;
        AlarmHarness h;
        h.store(daily(QStringLiteral("每天的"), QStringLiteral("07:00:00")));
        h.start(at(2011, 10, 5, 8, 0, 0));
        QCoreApplication::processEvents();
        QVERIFY(log.shown().isEmpty());
    }

    // The timer only says "look at the clock": it runs once the stored state is read.
    void theOneSecondTimerRuns() {
        MessageLog log;
        AlarmHarness h;
        h.start(at(2011, 10, 5, 8, 0, 0));
        auto* timer = h.scheduler().findChild<QTimer*>(QStringLiteral("时钟闹铃"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }
};

QTEST_MAIN(SchedulerTest)
#include "test_scheduler.moc"
