#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Services.h"
#include "platform/SoundEngine.h"

class QThread;

namespace platform {

// The real sound output. Every call only hands the request to the sound thread and returns:
// the windows never wait for a sound, nor for a sound server that is slow to answer. The thread
// starts with the first sound, so starting the program costs nothing.
class SystemSound : public SoundOutput {
public:
    explicit SystemSound(SoundConfig config);
    ~SystemSound() override;

    void playDefaultRing() override;
    void playChime() override;
    int playRingFile(const QString& path, int maxMs) override;
    void stopRing() override;
    void stopAll() override;

    // True when every request made so far has been carried out within `ms` milliseconds.
    bool waitIdle(int ms);
    // Stops every sound and ends the sound thread. False when the thread did not end within
    // `ms` milliseconds (a hung sound server); it is then left behind rather than waited for,
    // so the program can still end.
    bool shutdown(int ms);

private:
    // The way back from the sound thread: what it reports reaches this object on its own thread,
    // and nothing once this object is gone or has left the thread behind.
    struct Relay {
        std::mutex mutex;
        SystemSound* to = nullptr;
    };
    // What the sound thread works on. Shared with the jobs, so a thread left behind by
    // shutdown() never touches this object after it is gone.
    struct Worker {
        SoundConfig config;
        std::shared_ptr<Relay> relay;
        std::unique_ptr<SoundEngine> engine;  // made, used and destroyed on the sound thread
    };
    std::shared_ptr<Worker> newWorker(SoundConfig config);
    void post(std::function<void(SoundEngine&)> job);

    std::shared_ptr<Worker> worker_;
    int lastTicket_ = 0;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> anchor_;  // lives on the sound thread; the jobs run in its name
};

// The sound output of this platform: on Linux with Debian's soundfont for the built-in ring.
std::unique_ptr<SoundOutput> createSystemSound();

}  // namespace platform
