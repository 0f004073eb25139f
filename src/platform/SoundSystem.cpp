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

SystemSound::SystemSound(SoundConfig config) : worker_(newWorker(std::move(config))) {
    chooseMediaBackend();
}

SystemSound::~SystemSound() {
    if (!shutdown(2000))
        qCWarning(lcSound, "the sound thread did not end; a sound server may be hung");
    const std::lock_guard<std::mutex> lock(worker_->relay->mutex);
    worker_->relay->to = nullptr;
}

std::shared_ptr<SystemSound::Worker> SystemSound::newWorker(SoundConfig config) {
    auto relay = std::make_shared<Relay>();
    relay->to = this;
    return std::make_shared<Worker>(Worker{std::move(config), std::move(relay), nullptr});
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
            if (!w->engine) {
                const auto report = [relay = w->relay](int ticket, RingOutcome outcome,
                                                       const QString& reason) {
                    const std::lock_guard<std::mutex> lock(relay->mutex);
                    SystemSound* to = relay->to;
                    // Posted events die with their receiver, so this never reaches a dead object.
                    if (to)
                        QMetaObject::invokeMethod(
                            to,
                            [to, ticket, outcome, reason] {
                                Q_EMIT to->ringFileOutcome(ticket, outcome, reason);
                            },
                            Qt::QueuedConnection);
                };
                w->engine = std::make_unique<SoundEngine>(w->config, report);
            }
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

int SystemSound::playRingFile(const QString& path, int maxMs) {
    const int ticket = ++lastTicket_;
    post([path, ticket, maxMs](SoundEngine& e) { e.playRingFile(path, ticket, maxMs); });
    return ticket;
}

void SystemSound::stopRing() {
    if (!thread_) return;
    post([](SoundEngine& e) { e.stopRing(); });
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
        {
            const std::lock_guard<std::mutex> lock(worker_->relay->mutex);
            worker_->relay->to = nullptr;
        }
        worker_ = newWorker(worker_->config);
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
