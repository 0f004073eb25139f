#include "platform/SoundSystem.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>
#include <utility>
#include <vector>

#include "platform/SoundBackends.h"

Q_LOGGING_CATEGORY(lcSound, "lanzhou.sound", QtWarningMsg)

namespace platform {

SystemSound::SystemSound(SoundConfig config)
    : worker_(std::make_shared<Worker>(Worker{std::move(config), nullptr})) {
    chooseMediaBackend();
}

SystemSound::~SystemSound() {
    if (!shutdown(2000))
        qCWarning(lcSound, "the sound thread did not end; a sound server may be hung");
}

void SystemSound::post(std::function<void(SoundEngine&)> job) {
    if (!thread_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("sound"));
        anchor_ = std::make_unique<QObject>();
        anchor_->moveToThread(thread_.get());
        thread_->start();
    }
    QMetaObject::invokeMethod(
        anchor_.get(),
        [w = worker_, job = std::move(job)] {
            if (!w->engine) w->engine = std::make_unique<SoundEngine>(w->config);
            job(*w->engine);
        },
        Qt::QueuedConnection);
}

void SystemSound::playDefaultRing() {
    post([](SoundEngine& e) { e.playDefaultRing(); });
}

void SystemSound::playChime() {
    post([](SoundEngine& e) { e.playChime(); });
}

void SystemSound::playRingFile(const QString& path) {
    post([path](SoundEngine& e) { e.playRingFile(path); });
}

void SystemSound::stopAll() {
    // Nothing has ever played: nothing to stop, and no reason to start the thread.
    if (!thread_) return;
    post([](SoundEngine& e) { e.stopAll(); });
}

bool SystemSound::waitIdle(int ms) {
    if (!thread_) return true;
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        anchor_.get(), [done] { done->release(); }, Qt::QueuedConnection);
    return done->tryAcquire(1, ms);
}

bool SystemSound::shutdown(int ms) {
    if (!thread_) return true;
    QMetaObject::invokeMethod(
        anchor_.get(),
        [w = worker_] {
            w->engine.reset();  // stops every sound
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (!thread_->wait(QDeadlineTimer(ms))) {
        // Destroying a running QThread aborts the process, so the thread is left to the end of
        // the process: held by a list that is never destroyed, where the leak checker sees it.
        using Leftover = std::pair<std::unique_ptr<QThread>, std::unique_ptr<QObject>>;
        static auto& abandoned = *new std::vector<Leftover>;
        abandoned.emplace_back(std::move(thread_), std::move(anchor_));
        worker_ = std::make_shared<Worker>(Worker{worker_->config, nullptr});
        return false;
    }
    thread_.reset();
    anchor_.reset();
    return true;
}

std::unique_ptr<SoundOutput> createSystemSound() {
    SoundConfig config;
    config.soundFonts = soundFontCandidates();
    return std::make_unique<SystemSound>(std::move(config));
}

}  // namespace platform
