#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <vector>

#include "alarms/AlarmEntry.h"

namespace db {
class Database;
class GeneralSettings;
}  // namespace db
namespace platform {
class Clock;
}

namespace alarms {

// One alarm ringing: which, for what moment, and the texts it shows.
struct AlarmFiring {
    AlarmEntry alarm;
    AlarmKind kind = AlarmKind::Daily;
    QDateTime due;        // the second it was due
    bool late = false;    // rings only now: the program was held up past its time
    bool repeat = false;  // the one more ring its box asked for
    QString line;         // for the tray balloon
    QString boxText;      // for the alarm box
};

// The hourly chime and the alarms, driven by a one-second timer that only says "look at the
// clock now". Every second from the last one examined up to now is examined exactly once,
// however the ticks fall: two ticks in one second ring nothing twice, a second no tick fell
// into is not missed. The alarms are read from an in-memory copy of 闹钟, never from the table
// while a tick runs.
class AlarmScheduler : public QObject {
    Q_OBJECT
public:
    // Ticks late by up to this much (a busy window) are made up as if on time. What was due
    // before that (the computer asleep, the clock set forward) rings once per alarm, marked with
    // its time; the chime of an hour long gone is not rung.
    static constexpr int kCatchUpSeconds = 5 * 60;
    // "5分钟后再提醒": the alarm rings once more this long after it is asked for.
    static constexpr int kRepeatSeconds = 5 * 60;

    AlarmScheduler(db::Database& db, const db::GeneralSettings& settings,
                   const platform::Clock& clock, QObject* parent = nullptr);

    // Rebuilds the copy from 闹钟. False when the table cannot be read; the copy is then kept.
    bool ReloadAlarmCache();
    const AlarmCache& alarmCache() const { return cache_; }

    // From now on each second is examined; those before now count as examined. Starts the timer.
    void start();
    // The one-time alarms whose moment passed before start(), while the program was not
    // running, and of which the user has not been told: they can no longer ring.
    const std::vector<AlarmEntry>& missedAtStart() const { return missed_; }
    // The user has been told of them: they are marked so in 闹钟 and not told again.
    bool markMissedTold();

    // `firing` rings once more kRepeatSeconds from now. Kept in memory only.
    void repeatLater(const AlarmFiring& firing);
    // The user deleted the alarm: a ring asked for earlier does not come.
    void cancelRepeats(const QString& content);
    int pendingRepeats() const { return static_cast<int>(repeats_.size()); }

public Q_SLOTS:
    void OnAlarmTick();

Q_SIGNALS:
    // A tick examined the seconds up to `now` (a whole second).
    void ticked(const QDateTime& now);
    // A full hour has begun and the chime is on.
    void chimeDue();
    void alarmFired(const alarms::AlarmFiring& firing);
    // A one-time alarm rang and was deleted from 闹钟.
    void oneTimeAlarmRemoved(const QString& content);

private:
    std::vector<AlarmFiring> dueBetween(const QDateTime& from, const QDateTime& to,
                                        const QDateTime& recent);
    // False when this alarm (or the chime, for an empty key) already rang for `due`: the clock
    // was set back over it.
    bool remember(const QDateTime& due, const QString& key);

    db::Database& db_;
    const db::GeneralSettings& settings_;
    const platform::Clock& clock_;
    QTimer timer_;
    AlarmCache cache_;
    std::vector<AlarmEntry> missed_;
    std::vector<AlarmFiring> repeats_;
    QDateTime last_;                  // the last second examined
    QDateTime highWater_;             // the latest second ever examined
    QHash<QString, QDateTime> rung_;  // what rang for which second, while the clock may come back
    bool scanning_ = false;
};

}  // namespace alarms
