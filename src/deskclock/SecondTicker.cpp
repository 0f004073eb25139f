#include "deskclock/SecondTicker.h"

#include "platform/Services.h"

namespace deskclock {

int MsecsToNextSecond(const QDateTime& now) {
    const int msec = now.isValid() ? now.time().msec() : 0;
    return 1000 - msec;
}

SecondTicker::SecondTicker(const platform::Clock& clock, const QString& unitName, QObject* parent)
    : QObject(parent), clock_(clock) {
    timer_.setParent(this);
    timer_.setObjectName(unitName);
    timer_.setSingleShot(true);
    // A coarse timer may come up to 5 % early, which would show the old second.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SecondTicker::onTimeout);
}

void SecondTicker::start() { timer_.start(MsecsToNextSecond(clock_.now())); }

void SecondTicker::onTimeout() {
    start();
    Q_EMIT tick();
}

}  // namespace deskclock
