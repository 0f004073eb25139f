#include "platform/SystemTime.h"

namespace platform {

namespace {

// A system without a clock service the program knows: every request says so.
class NoClockSetter : public SystemClockSetter {
public:
    void adjustBy(qint64) override {
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT finished({ClockSetResult::Status::Unavailable, {}});
            },
            Qt::QueuedConnection);
    }
};

}  // namespace

std::unique_ptr<SystemClockSetter> createSystemClockSetter() {
    return std::make_unique<NoClockSetter>();
}

}  // namespace platform
