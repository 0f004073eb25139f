#include "platform/PositionKeeper.h"

#include "platform/Services.h"

namespace platform {

PositionKeeper::PositionKeeper(const Clock& clock, Store store, QObject* parent)
    : QObject(parent), clock_(clock), store_(std::move(store)) {
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, &PositionKeeper::lookAtTheClock);
}

void PositionKeeper::moved(QPoint topLeft) {
    if (!pending_ && lastStored_ == topLeft) return;
    pending_ = topLeft;
    lastMove_ = clock_.now();
    rest_.start(kRestMs);
}

void PositionKeeper::lookAtTheClock() {
    const qint64 rested = lastMove_.msecsTo(clock_.now());
    // A clock set back meanwhile says nothing about the window: it has rested.
    if (rested >= 0 && rested < kRestMs) {
        rest_.start(static_cast<int>(kRestMs - rested));
        return;
    }
    flush();
}

bool PositionKeeper::flush() {
    rest_.stop();
    if (!pending_) return true;
    const QPoint place = *pending_;
    const Write written = store_(place);
    if (written == Write::Failed) return false;
    pending_.reset();
    lastStored_ = place;
    if (written == Write::Written) Q_EMIT stored(place);
    return true;
}

void PositionKeeper::forget() {
    rest_.stop();
    pending_.reset();
}

}  // namespace platform
