#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A D-Bus daemon of the test's own (dbus-daemon --session, its socket in a temporary folder), so
// that stand-ins for desktop services never meet the desktop's bus. Ended with the object.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    static bool installed();
    // Starts the daemon and returns its address; empty when it did not start.
    QString start();

private:
    QTemporaryDir dir_;
    QProcess daemon_;
};

}  // namespace testsupport
