#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace app {

// Whether the desktop has a notification area, followed while the program runs: a panel that
// restarts or a tray extension turned off takes the tray icon with it, and a window hidden to
// that tray could not come back from it.
class TrayWatch : public QObject {
    Q_OBJECT
public:
    // `available` asks the desktop; empty asks Qt.
    explicit TrayWatch(std::function<bool()> available, QObject* parent = nullptr);

    // Asks now, tells changed() when the answer is another than the last, and returns it.
    bool check();

Q_SIGNALS:
    void changed(bool available);

private:
    std::function<bool()> available_;
    bool last_;
    QTimer timer_;
};

}  // namespace app
