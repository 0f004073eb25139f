#include "platform/Autostart.h"

#include <QDir>
#include <QSettings>

namespace platform {

namespace {

const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kValueName = QStringLiteral("lanzhou");

}  // namespace

QString Autostart::location() const { return kRunKey + u'\\' + kValueName; }

bool Autostart::isEnabled() const {
    const QSettings run(kRunKey, QSettings::NativeFormat);
    return run.contains(kValueName);
}

bool Autostart::setEnabled(bool on) {
    QSettings run(kRunKey, QSettings::NativeFormat);
    if (on) {
        if (program_.isEmpty()) return false;
        // Quoted, so a program under "C:\Program Files" is not taken for C:\Program.
        run.setValue(kValueName, QString(u'"' + QDir::toNativeSeparators(program_) + u'"'));
    } else {
        run.remove(kValueName);
    }
    run.sync();
    return run.status() == QSettings::NoError && isEnabled() == on;
}

}  // namespace platform
