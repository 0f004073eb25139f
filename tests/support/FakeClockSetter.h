#pragma once

#include <QList>
#include <QMetaObject>

#include "platform/SystemTime.h"

namespace testsupport {

// Stands in for the system clock setter: records each move and answers with `answer`, from the
// event loop as the real ones do; with `hold` set it answers only when release() is called.
class FakeClockSetter : public platform::SystemClockSetter {
public:
    void adjustBy(qint64 deltaMs) override {
        moves.push_back(deltaMs);
        if (hold) return;
        QMetaObject::invokeMethod(
            this, [this, a = answer] { Q_EMIT finished(a); }, Qt::QueuedConnection);
    }
    void release() { Q_EMIT finished(answer); }

    QList<qint64> moves;
    platform::ClockSetResult answer{platform::ClockSetResult::Status::Done, {}};
    bool hold = false;
};

}  // namespace testsupport
