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

Q_SIGNALS:
    void activated();
};


// Sound output. Every call starts or stops at once and returns without waiting for a sound;
// a sound that cannot play (no device, a broken file) is silence, never a message.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // The built-in ring (DefaultRingMidi), once, from its first note.
    virtual void playDefaultRing() = 0;
    // The hourly chime (ChimeWave), once.
    virtual void playChime() = 0;
    // The MP3 file at `path`, once; a ring file still playing stops first.
    virtual void playRingFile(const QString& path) = 0;
    // Ends every ring and chime that plays.
    virtual void stopAll() = 0;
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
