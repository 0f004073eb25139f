#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace platform {
class Clock;
}

namespace deskclock {

// Milliseconds from `now` to the start of its next second (1 to 1000).
int MsecsToNextSecond(const QDateTime& now);

// A once-a-second tick that comes just after the start of each second of `clock`, so that a
// clock text made at the tick shows the new second at once, never a second late and never one
// second twice or skipped. Each tick sets the timer again from the clock, so a late tick
// (a busy event loop, a suspended machine, a clock set forward) does not drift.
class SecondTicker : public QObject {
    Q_OBJECT
public:
    // `unitName` names the timer (its objectName).
    SecondTicker(const platform::Clock& clock, const QString& unitName, QObject* parent = nullptr);

    void start();
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }
    const QTimer& timer() const { return timer_; }

Q_SIGNALS:
    void tick();

private:
    void onTimeout();

    const platform::Clock& clock_;
    QTimer timer_;
};

}  // namespace deskclock
