#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>

namespace db {
class ClockSettings;
}

namespace deskclock {

// Stores the clock window's place once it has come to rest, not at every pixel of a drag: a
// move waits until no other move has come for kRestMs, or until the drag ends, or until the
// window closes or the program ends (flush()).
class PositionKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestMs = 400;

    explicit PositionKeeper(db::ClockSettings& settings, QObject* parent = nullptr);

    // The window now stands at `topLeft`, moved by the user. A move to the place just stored
    // (the window system confirming a move late) is none.
    void moved(QPoint topLeft);
    // Writes the pending place now, if there is one. False when the write failed (the place
    // stays pending, so a later flush tries again).
    bool flush();
    bool hasPending() const { return pending_.has_value(); }
    const QTimer& restTimer() const { return rest_; }

Q_SIGNALS:
    // A place was written to the database.
    void stored(QPoint topLeft);

private:
    db::ClockSettings& settings_;
    std::optional<QPoint> pending_;
    std::optional<QPoint> lastStored_;
    QTimer rest_;
};

}  // namespace deskclock
