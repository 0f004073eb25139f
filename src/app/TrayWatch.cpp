#include "app/TrayWatch.h"

#include <QSystemTrayIcon>

namespace app {

namespace {
// Qt tells no change of the tray; asking is cheap (X11 follows the tray's selection owner).
constexpr int kLookEveryMs = 2000;
}  // namespace

TrayWatch::TrayWatch(std::function<bool()> available, QObject* parent)
    : QObject(parent),
      available_(available ? std::move(available)
                           : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      last_(available_()) {
    timer_.setInterval(kLookEveryMs);
    connect(&timer_, &QTimer::timeout, this, &TrayWatch::check);
    timer_.start();
}

bool TrayWatch::check() {
    const bool now = available_();
    if (now != last_) {
        last_ = now;
        Q_EMIT changed(now);
    }
    return now;
}

}  // namespace app
