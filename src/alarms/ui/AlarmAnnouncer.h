#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "alarms/AlarmScheduler.h"

namespace feature {
struct Context;
}

namespace alarms {

class AlarmBox;
class BalloonTip;

// Makes the scheduler's chimes and alarms seen and heard: the chime balloon at the tray icon,
// the alarm's line in the tray balloon, its ring and its box.
class AlarmAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTrayBalloonMs = 360000000;
    static constexpr int kChimeBalloonMs = 10000;

    AlarmAnnouncer(feature::Context& context, AlarmScheduler& scheduler, QObject* parent = nullptr);
    ~AlarmAnnouncer() override;

    void Chime();
    void Announce(const AlarmFiring& firing);

    BalloonTip& chimeBalloon() { return *气球提示框整点报时; }
    // The alarm boxes open now, oldest first.
    std::vector<AlarmBox*> openBoxes() const;

private:
    void openBox(const AlarmFiring& firing);
    void dropBox(AlarmBox* box);

    feature::Context& context_;
    AlarmScheduler& scheduler_;
    std::unique_ptr<BalloonTip> 气球提示框整点报时;
    std::vector<std::unique_ptr<AlarmBox>> boxes_;
};

}  // namespace alarms
