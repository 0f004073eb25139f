#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// The one way this program runs work in the background: a piece of work on a thread of its own,
// whose reports come back through the event loop of the thread that made the job (the window's),
// so that the work never touches a widget or a connection of that thread. A job runs one piece
// of work at a time. Destroying the job cancels the work and waits for it: the work only ever
// sees data it was given, and nothing it posted arrives afterwards.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // What the work sees of its job.
    class Run {
    public:
        // Turns true when the work is to stop; long work looks at it now and then.
        const std::atomic<bool>& cancelled() const { return cancelled_; }
        // Runs `report` on the job's thread, from the event loop, unless the work has been
        // cancelled by then.
        void post(std::function<void()> report) const;

    private:
        friend class BackgroundJob;
        explicit Run(BackgroundJob* job) : job_(job) {}
        BackgroundJob* job_;
        std::atomic<bool> cancelled_{false};
    };
    // The work: runs on its own thread and returns what its job does once it is over, on the
    // job's thread (after every report it posted), cancelled or not; or nothing.
    using Work = std::function<std::function<void()>(const Run&)>;

    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    // Starts `work`; false (and nothing started) while earlier work has not finished.
    bool start(Work work);
    // Asks the work to stop: from now on its reports are dropped; what it returns still runs.
    void cancel();
    // From start() until what the work returned has run.
    bool isRunning() const { return run_ != nullptr; }

private:
    void finish(const std::function<void()>& then);

    std::unique_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace platform
