#pragma once

#include <QString>

namespace platform {

// Starting the program when the user logs in: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/lanzhou.desktop) on Linux, a value named lanzhou under the user's
// Run key on Windows. Each system's code is in its own file (posix/, win/), built for that system
// only.
class Autostart {
public:
    // The entry starts `program`; by default the running binary.
    explicit Autostart(QString program = runningProgram());

    static QString runningProgram();

    // Whether the entry is there (and not switched off by the desktop's own settings).
    bool isEnabled() const;
    // Adds or removes the entry; true when it is now as asked.
    [[nodiscard]] bool setEnabled(bool on);
    // Where the entry lives, to name it to the user.
    QString location() const;

private:
    QString program_;
};

}  // namespace platform
