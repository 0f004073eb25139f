#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// How an attempt to set the computer's clock ended.
struct ClockSetResult {
    enum class Status {
        Done,           // the clock was moved
        Refused,        // the user or the system's policy did not allow it
        AutomaticSync,  // the system keeps its clock by network time itself and takes no other
        Unavailable,    // this system has no service that sets the clock, or it cannot be reached
        Failed,         // anything else; `detail` says what
    };
    Status status = Status::Failed;
    QString detail;  // the system's own words, where it gave any
};

// Sets the computer's clock. The system may first ask the user for permission, so the answer
// comes later, through finished(), from the event loop, and never inside adjustBy().
class SystemClockSetter : public QObject {
    Q_OBJECT
public:
    // Moves the system clock by `deltaMs` milliseconds (forward when positive). The move is
    // relative, so it stays right however long the user takes over the permission question.
    virtual void adjustBy(qint64 deltaMs) = 0;

Q_SIGNALS:
    void finished(const platform::ClockSetResult& result);
};

// This platform's way: timedated over D-Bus on Linux, SetLocalTime on Windows, or one that
// says that there is none.
std::unique_ptr<SystemClockSetter> createSystemClockSetter();

}  // namespace platform

Q_DECLARE_METATYPE(platform::ClockSetResult)
