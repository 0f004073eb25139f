#include "clock/PositionKeeper.h"

#include "db/Settings.h"

namespace deskclock {

PositionKeeper::PositionKeeper(db::ClockSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, &PositionKeeper::flush);
}

void PositionKeeper::moved(QPoint topLeft) {
    if (!pending_ && lastStored_ == topLeft) return;
    pending_ = topLeft;
    rest_.start();
}

bool PositionKeeper::flush() {
    rest_.stop();
    if (!pending_) return true;
    const QPoint place = *pending_;
    if (!settings_.setPosition(place)) return false;
    pending_.reset();
    lastStored_ = place;
    Q_EMIT stored(place);
    return true;
}

}  // namespace deskclock
