#pragma once

#include <QApplication>
#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <memory>

#include "alarms/AlarmScheduler.h"
#include "alarms/AlarmStore.h"
#include "alarms/ui/AlarmAnnouncer.h"
#include "alarms/ui/AlarmBox.h"
#include "alarms/ui/AlarmPage.h"
#include "alarms/ui/AlarmsFeature.h"
#include "alarms/ui/BalloonTip.h"
#include "support/FeatureFixture.h"

namespace testsupport {

inline QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A top-level window of this program, found by its objectName.
template <typename T>
T* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

// The alarm feature made as the main window makes it, over a real database, with a fake clock,
// silent sound and a recording shell.
struct AlarmHarness {
    FeatureFixture fx;
    std::unique_ptr<feature::Feature> feature;
    alarms::AlarmPage* page = nullptr;

    // Rows of 闹钟 as another program (or an earlier run) left them.
    void store(const alarms::AlarmEntry& alarm) {
        if (!fx.connection.ExecuteSql(
                QStringLiteral(
                    "insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间, 每月时间) "
                    "values (?, ?, ?, ?, ?)"),
                {alarm.type, alarm.content, alarm.date, alarm.time, alarm.dayOfMonth ? 1 : 0}))
            qFatal("cannot store an alarm");
    }

    // The program starts at `when`.
    void start(const QDateTime& when) {
        fx.clock().time = when;
        feature = alarms::createFeature(fx.context());
        page = static_cast<alarms::AlarmPage*>(feature->createPage(&fx.shell.window));
        feature->loadState();
        QObject::connect(&scheduler(), &alarms::AlarmScheduler::alarmFired, &scheduler(),
                         [this](const alarms::AlarmFiring& f) { rung << f.line; });
    }

    alarms::AlarmAnnouncer& announcer() {
        return *feature->findChild<alarms::AlarmAnnouncer*>(QStringLiteral("闹钟提醒"));
    }
    alarms::AlarmScheduler& scheduler() {
        return *feature->findChild<alarms::AlarmScheduler*>(QStringLiteral("闹钟调度"));
    }
    void tickAt(const QDateTime& when) {
        fx.clock().time = when;
        scheduler().OnAlarmTick();
    }

    platform::SilentSound& sound() {
        return static_cast<platform::SilentSound&>(*fx.services.sound);
    }
    int played(platform::SilentSound::Sound which) {
        int n = 0;
        for (const auto& r : sound().played) n += r.sound == which;
        return n;
    }

    // The lines of every alarm rung, in order (whether or not the pointer passed the tray).
    QStringList rung;

    // The alarm boxes open now, oldest first.
    QList<alarms::AlarmBox*> boxes() {
        const std::vector<alarms::AlarmBox*> open =
            feature->findChild<alarms::AlarmAnnouncer*>()->openBoxes();
        return QList<alarms::AlarmBox*>(open.begin(), open.end());
    }
    static alarms::BalloonTip* chimeBalloon() {
        return topLevel<alarms::BalloonTip>(QStringLiteral("气球提示框整点报时"));
    }
    static alarms::BalloonTip* alarmBalloon() {
        return topLevel<alarms::BalloonTip>(QStringLiteral("气球提示框闹铃"));
    }
    // The alarm balloon's lines under its title, as shown now.
    static QString alarmBalloonText() {
        const alarms::BalloonTip* b = alarmBalloon();
        if (!b || !b->isVisible()) return {};
        return b->text().remove(QStringLiteral("<b>澜舟提醒您！</b>\r\n"));
    }

    int rows(const QString& content) {
        db::RecordSet rs = fx.connection.OpenRecordSet(
            QStringLiteral("select count(*) as n from 闹钟 where 提醒内容=?"), {content});
        return static_cast<int>(rs.ReadInt(QStringLiteral("n")));
    }
};

}  // namespace testsupport
