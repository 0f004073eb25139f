#include "support/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

namespace testsupport {

namespace {
QString daemonProgram() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }
}  // namespace

PrivateBus::~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

bool PrivateBus::installed() { return !daemonProgram().isEmpty(); }

QString PrivateBus::start() {
    if (!dir_.isValid() || !installed()) return {};
    // A session bus that starts no service of this machine's: with the standard service folders
    // a name the test leaves free (a desktop portal, say) would be taken by the real program.
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    const QByteArray text =
        QByteArrayLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=") +
        dir_.path().toUtf8() +
        QByteArrayLiteral(
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return {};
    file.close();
    daemon_.setProgram(daemonProgram());
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(60000)) return {};
    // The daemon prints its address once it listens.
    while (!daemon_.canReadLine())
        if (!daemon_.waitForReadyRead(60000)) return {};
    return QString::fromUtf8(daemon_.readLine()).trimmed();
}

}  // namespace testsupport
