#include "platform/BackgroundJob.h"

#include <QMetaObject>

namespace platform {

void BackgroundJob::Run::post(std::function<void()> report) const {
    if (cancelled_.load()) return;
    // Delivered to the job, which lives on its thread: should the job be gone by then, Qt drops
    // what was posted to it.
    const Run* run = this;
    BackgroundJob* job = job_;
    QMetaObject::invokeMethod(
        job,
        [job, run, report = std::move(report)] {
            if (job->run_.get() == run && !run->cancelled_.load()) report();
        },
        Qt::QueuedConnection);
}

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() {
    // The work refers to nothing of its owner's but what it was given; once it is joined nothing
    // refers to this job any more, and what it posted dies with this object.
    if (run_) run_->cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::start(Work work) {
    if (run_) return false;
    run_.reset(new Run(this));
    const Run* run = run_.get();
    thread_ = std::thread([this, run, work = std::move(work)] {
        std::function<void()> then = work(*run);
        QMetaObject::invokeMethod(
            this, [this, then = std::move(then)] { finish(then); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundJob::cancel() {
    if (run_) run_->cancelled_ = true;
}

void BackgroundJob::finish(const std::function<void()>& then) {
    thread_.join();  // it has nothing left to do but return
    run_.reset();
    if (then) then();
}

}  // namespace platform
