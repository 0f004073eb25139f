#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>
#include <vector>

#include "platform/SystemTime.h"

namespace platform {

// A global hot key. Codes are the Windows ones the settings store: modifier 1 = Ctrl,
// 2 = Shift, 4 = Alt (summed), key = virtual-key code (192 is the key marked ~).
class HotKeyService : public QObject {
    Q_OBJECT
public:
    // Why no key can be registered in this session, or empty when keys can be registered.
    virtual QString unavailableReason() const = 0;
    // True when the key is now delivered to activated(); an already registered combination
    // stays with its earlier registration and counts as success.
    virtual bool registerHotKey(int modifiers, int virtualKey) = 0;

Q_SIGNALS:
    void activated();
};

// Test double: records registrations and fires on demand.
class FakeHotKey : public HotKeyService {
    Q_OBJECT
public:
    QString unavailableReason() const override { return {}; }
    bool registerHotKey(int modifiers, int virtualKey) override {
        registrations.push_back({modifiers, virtualKey});
        return !refuseNext || (refuseNext = false);
    }
    void press() { Q_EMIT activated(); }

    struct Registration {
        int modifiers;
        int key;
        bool operator==(const Registration&) const = default;
    };
    std::vector<Registration> registrations;
    bool refuseNext = false;
};

// Sound output; stopAll() ends every ring and chime that plays.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual void stopAll() = 0;
};

class SilentSound : public SoundOutput {
public:
    void stopAll() override { ++stopCount; }
    int stopCount = 0;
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

class FakeClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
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
