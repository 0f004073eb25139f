#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>

namespace platform {

class Clock;

// Stores a window's place once it has come to rest, not at every pixel of a drag: a move waits
// until the clock says no other move has come for kRestMs, or until the drag ends, or until the
// window closes or the program ends (flush()). The timer only says when to look at the clock,
// so that time in tests is the injected clock's, never the machine's. The main window and the
// desktop clock both keep their place this way.
class PositionKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestMs = 400;
    // What writing a place came to: written, not needed (the place is the one stored already, or
    // one the program put the window at), or failed.
    enum class Write { Written, NotNeeded, Failed };
    using Store = std::function<Write(QPoint)>;

    PositionKeeper(const Clock& clock, Store store, QObject* parent = nullptr);

    // The window now stands at `topLeft`, moved by the user. A move to the place just stored
    // (the window system confirming a move late) is none.
    void moved(QPoint topLeft);
    // Writes the pending place now, if there is one. False when the write failed (the place
    // stays pending, so a later flush tries again).
    bool flush();
    // Drops a pending place: the program put the window there, not the user.
    void forget();
    bool hasPending() const { return pending_.has_value(); }

Q_SIGNALS:
    // A place was written.
    void stored(QPoint topLeft);

private:
    void lookAtTheClock();

    const Clock& clock_;
    Store store_;
    std::optional<QPoint> pending_;
    std::optional<QPoint> lastStored_;
    QDateTime lastMove_;
    QTimer rest_;
};

}  // namespace platform
