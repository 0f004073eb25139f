#include "platform/dbus/TimedateClockSetter.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace platform {

namespace {

using Status = ClockSetResult::Status;

class TimedateClockSetter : public SystemClockSetter {
public:
    explicit TimedateClockSetter(std::function<QDBusConnection()> bus) : bus_(std::move(bus)) {}

    void adjustBy(qint64 deltaMs) override {
        const QDBusConnection bus = bus_();
        if (!bus.isConnected()) {
            answerLater({Status::Unavailable, bus.lastError().message()});
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kTimedateService), QString::fromLatin1(kTimedatePath),
            QString::fromLatin1(kTimedateInterface), QStringLiteral("SetTime"));
        // usec_utc, relative, interactive: a relative move in microseconds, and polkit may
        // ask the user.
        call << qlonglong{deltaMs * 1000} << true << true;
        call.setInteractiveAuthorizationAllowed(true);
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(call, kTimedateCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<> reply = *w;
                    if (!reply.isError()) {
                        Q_EMIT finished({Status::Done, {}});
                        return;
                    }
                    const QDBusError error = reply.error();
                    Q_EMIT finished({TimedateErrorStatus(error.name()), error.message()});
                });
    }

private:
    void answerLater(ClockSetResult result) {
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
    }

    std::function<QDBusConnection()> bus_;
};

}  // namespace

ClockSetResult::Status TimedateErrorStatus(const QString& errorName) {
    static const QStringList refused = {
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
        QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
        QStringLiteral("org.freedesktop.PolicyKit1.Error.NotAuthorized"),
        QStringLiteral("org.freedesktop.PolicyKit1.Error.Cancelled"),
    };
    static const QStringList unavailable = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
        QStringLiteral("org.freedesktop.systemd1.UnitMasked"),
    };
    if (errorName == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"))
        return Status::AutomaticSync;
    if (refused.contains(errorName)) return Status::Refused;
    // A service that could not be started is as good as none.
    if (unavailable.contains(errorName) ||
        errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return Status::Unavailable;
    return Status::Failed;
}

std::unique_ptr<SystemClockSetter> createTimedateClockSetter(std::function<QDBusConnection()> bus) {
    return std::make_unique<TimedateClockSetter>(std::move(bus));
}

}  // namespace platform
