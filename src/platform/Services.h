#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>
#include <vector>

#include "platform/SystemTime.h"

namespace platform {

// Global hot keys. Codes are the Windows ones the settings store: modifier 1 = Ctrl,
// 2 = Shift, 4 = Alt (summed), key = virtual-key code (192 is the key marked ~, 112..123 are
// F1..F12). Which keys to hold is the caller's choice; a service only holds them.
class HotKeyService : public QObject {
    Q_OBJECT
public:
    // Why no key can be registered in this session, or empty when keys can be registered.
    virtual QString unavailableReason() const = 0;
    // True when the key is now delivered to activated(); an already registered combination
    // stays with its earlier registration and counts as success.
    virtual bool registerHotKey(int modifiers, int virtualKey) = 0;
    // Gives the key back to the desktop: other programs get it again. A combination not held
    // is no error.
    virtual void unregisterHotKey(int modifiers, int virtualKey) = 0;
    // Why the keys held reach the program only while one of its windows is in front (an X11
    // grab under a Wayland desktop that gives no global shortcut), with what the user can do
    // about it; empty where they work whatever window is in front.
    virtual QString frontOnlyReason() const { return {}; }
    // The desktop's own name of the key it delivers for the program (a portal's shortcut, which
    // the user may have changed there), or empty where the keys held are the keys delivered.
    virtual QString desktopTrigger() const { return {}; }

Q_SIGNALS:
    void activated();
    // What unavailableReason(), frontOnlyReason() or desktopTrigger() say has changed: the
    // desktop answered, or the user changed the shortcut in its settings.
    void reachChanged();
};


// How a ring file fared: told once for each playRingFile(), by its ticket.
enum class RingOutcome {
    Plays,        // it sounds
    Fails,        // it cannot be played; the reason says why, in the user's words
    Interrupted,  // another ring, or a stop, came before it could be told
};

// Sound output. Every call starts or stops at once and returns without waiting for a sound. One
// ring sounds at a time: a ring (built-in or file) stops the one that plays.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    // The built-in ring (DefaultRingMidi), once, from its first note. Where it cannot play (no
    // device) it is silence.
    virtual void playDefaultRing() = 0;
    // The hourly chime (ChimeWave), once.
    virtual void playChime() = 0;
    // The ring file at `path`, once: an MP3 or WAV file, or a MIDI file, which plays on the MIDI
    // synthesiser as the built-in ring does. With `maxMs` > 0 it ends after that long (a ring
    // tried out). Returns its ticket; ringFileOutcome tells later, never inside this call,
    // whether it plays.
    virtual int playRingFile(const QString& path, int maxMs) = 0;
    // Ends the ring that plays, built-in or file; the chime plays on.
    virtual void stopRing() = 0;
    // Ends every ring and chime that plays.
    virtual void stopAll() = 0;

Q_SIGNALS:
    void ringFileOutcome(int ticket, platform::RingOutcome outcome, const QString& reason);
};


// Local time as the program sees it; tests set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};


// The OS services the windows use, owned together.
struct Services {
    std::unique_ptr<HotKeyService> hotKey;
    std::unique_ptr<SoundOutput> sound;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<SystemClockSetter> clockSetter;

    // The real services of this platform.
    static Services system();
};

// The platform's global hot key (X11 key grab, Windows RegisterHotKey), or one that explains
// why none is possible here.
std::unique_ptr<HotKeyService> createSystemHotKey();

}  // namespace platform
