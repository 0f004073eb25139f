#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "alarms/AlarmScheduler.h"
#include "platform/Services.h"

namespace feature {
struct Context;
}

namespace alarms {

class AlarmBox;
class BalloonStack;
class BalloonTip;

// Makes the scheduler's chimes and alarms seen and heard: the chime balloon and the alarm
// balloon at the tray icon, one beside the other; the alarm's ring and its box. The newest alarm
// owns the ring and the alarm balloon: closing its box (or the last box open) ends both. Its
// objectName is 闹钟提醒.
class AlarmAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int kChimeBalloonMs = 10000;
    // An alarm balloon without a box goes after this long; with one, when the box is closed.
    static constexpr int kAlarmBalloonMs = 60000;

    AlarmAnnouncer(feature::Context& context, AlarmScheduler& scheduler, QObject* parent = nullptr);
    ~AlarmAnnouncer() override;

    void Chime();
    void Announce(const AlarmFiring& firing);
    // Alarm lines pile up in the reminder text until the pointer passes over the tray icon:
    // appends `line` and returns the whole text.
    QString pileReminder(const QString& line);
    QString pendingReminder() const { return pendingReminder_; }
    // The pointer is on the tray icon: the user has seen it, every sound stops and the pile of
    // lines starts afresh.
    void TrayPointedAt();

    BalloonTip& chimeBalloon() { return *气球提示框整点报时; }
    BalloonTip& alarmBalloon() { return *气球提示框闹铃; }
    // The alarm boxes open now, oldest first.
    std::vector<AlarmBox*> openBoxes() const;

private:
    AlarmBox* openBox(const AlarmFiring& firing);
    void boxClosed(AlarmBox* box);
    void dropBox(AlarmBox* box);
    void ringFileOutcome(int ticket, platform::RingOutcome outcome, const QString& reason);
    void showAlarmBalloon(const QString& text);
    QPoint balloonPoint() const;

    feature::Context& context_;
    AlarmScheduler& scheduler_;
    std::unique_ptr<BalloonStack> balloons_;
    std::unique_ptr<BalloonTip> 气球提示框整点报时;
    std::unique_ptr<BalloonTip> 气球提示框闹铃;
    std::vector<std::unique_ptr<AlarmBox>> boxes_;
    // The newest alarm: its box (none when boxes are off), its ring file's ticket (0 for the
    // built-in ring), its ring file, and the balloon's text.
    QPointer<AlarmBox> newestBox_;
    int ringTicket_ = 0;
    QString ringFile_;
    QString balloonText_;
    QString pendingReminder_;
};

}  // namespace alarms
