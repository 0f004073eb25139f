#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/Services.h"

// Stand-ins for the OS services in tests: a hot key pressed on demand, sound output that records
// what it was asked to play, a clock the test sets. The program itself never links them.
namespace platform {

// Test double: records registrations and releases, keeps the keys held, fires on demand.
class FakeHotKey : public HotKeyService {
    Q_OBJECT
public:
    struct Registration {
        int modifiers;
        int key;
        bool operator==(const Registration&) const = default;
    };

    QString unavailableReason() const override { return {}; }
    bool registerHotKey(int modifiers, int virtualKey) override {
        registrations.push_back({modifiers, virtualKey});
        if (refuseNext) {
            refuseNext = false;
            return false;
        }
        if (std::find(held.begin(), held.end(), Registration{modifiers, virtualKey}) == held.end())
            held.push_back({modifiers, virtualKey});
        return true;
    }
    void unregisterHotKey(int modifiers, int virtualKey) override {
        releases.push_back({modifiers, virtualKey});
        std::erase(held, Registration{modifiers, virtualKey});
    }
    QString frontOnlyReason() const override { return frontOnly; }
    QString desktopTrigger() const override { return desktopKey; }
    void press() { Q_EMIT activated(); }
    // The desktop answers late about where the keys reach.
    void setReach(QString frontOnlyReason, QString desktopTrigger = {}) {
        frontOnly = std::move(frontOnlyReason);
        desktopKey = std::move(desktopTrigger);
        Q_EMIT reachChanged();
    }

    std::vector<Registration> registrations;  // every request, in order
    std::vector<Registration> releases;       // every release, in order
    std::vector<Registration> held;           // what the desktop would deliver now
    bool refuseNext = false;
    QString frontOnly;   // the keys reach the program only while its window is in front
    QString desktopKey;  // the desktop's own name of the key it delivers
};

// Test double: records what was asked for. A ring file plays unless `failing` names it; its
// outcome comes later, never inside the call, as the real output tells it.
class SilentSound : public SoundOutput {
public:
    enum class Sound { DefaultRing, Chime, RingFile };
    struct Request {
        Sound sound;
        QString path;  // the ring file's path; empty for the built-in sounds
        bool operator==(const Request&) const = default;
    };

    void playDefaultRing() override { played.push_back({Sound::DefaultRing, {}}); }
    void playChime() override { played.push_back({Sound::Chime, {}}); }
    int playRingFile(const QString& path, int maxMs) override {
        played.push_back({Sound::RingFile, path});
        lastMaxMs = maxMs;
        const int ticket = ++lastTicket;
        const QString reason = failing.value(path);
        QTimer::singleShot(0, this, [this, ticket, reason] {
            Q_EMIT ringFileOutcome(
                ticket, reason.isEmpty() ? RingOutcome::Plays : RingOutcome::Fails, reason);
        });
        return ticket;
    }
    void stopRing() override { ++ringStops; }
    void stopAll() override { ++stopCount; }

    std::vector<Request> played;      // in the order asked for
    QHash<QString, QString> failing;  // ring files that cannot play, and why
    int lastTicket = 0;
    int lastMaxMs = 0;
    int ringStops = 0;
    int stopCount = 0;
};

class FakeClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
};

}  // namespace platform
