#include "search/CopySchedule.h"

#include <algorithm>

namespace search {

using Work = CopySchedule::Work;
using Next = CopySchedule::Next;
using Step = CopySchedule::Step;

bool CopySchedule::copyOnItsWay() const {
    return work_ == Work::FirstBuild || work_ == Work::BuildQueued || work_ == Work::Building ||
           next_ == Next::Build;
}

bool CopySchedule::working() const {
    return work_ == Work::Building || work_ == Work::Finishing || work_ == Work::Folding;
}

Step CopySchedule::start() {
    if (work_ != Work::NotStarted) return Step::Nothing;
    // Started from the event loop, as every build is.
    work_ = Work::FirstBuild;
    return Step::QueueBuild;
}

Step CopySchedule::buildWanted(bool haveCopy, std::optional<qint64> seen) {
    switch (work_) {
        case Work::NotStarted:
        case Work::Building:
        case Work::FirstBuild:
        case Work::BuildQueued:
            return Step::Nothing;
        case Work::Finishing:
        case Work::Folding:
            next_ = Next::Build;
            return Step::Nothing;
        case Work::Idle:
            break;
    }
    if (!haveCopy && failedAt_ && failedAt_ == seen) return Step::Nothing;
    // Started from the event loop, not inside the search that asked: by then the caller has let
    // go of its rows of a copy it dropped, so the build does not grow beside them.
    work_ = Work::BuildQueued;
    return Step::QueueBuild;
}

Step CopySchedule::foldWanted() {
    if (working() || work_ == Work::NotStarted) {
        if (working()) next_ = std::max(next_, Next::Fold);
        return Step::Nothing;
    }
    return Step::StartFold;
}

Step CopySchedule::queuedBuildDue() {
    switch (work_) {
        case Work::FirstBuild:
        case Work::BuildQueued:
            return Step::StartBuild;
        case Work::Finishing:
        case Work::Folding:
            next_ = Next::Build;
            return Step::Nothing;
        default:
            return Step::Nothing;
    }
}

bool CopySchedule::buildStarted() {
    const bool first = work_ == Work::FirstBuild;
    work_ = Work::Building;
    next_ = Next::Nothing;
    return first;
}

void CopySchedule::foldStarted() {
    // A build queued before the fold comes after it.
    const bool queued = work_ == Work::FirstBuild || work_ == Work::BuildQueued;
    work_ = Work::Folding;
    next_ = queued ? Next::Build : Next::Nothing;
}

void CopySchedule::copyDelivered() {
    if (work_ == Work::Building) work_ = Work::Finishing;
}

void CopySchedule::buildFailed(std::optional<qint64> seenAtStart) { failedAt_ = seenAtStart; }

Step CopySchedule::workEnded(bool stale) {
    work_ = Work::Idle;
    if (stale) return Step::Nothing;
    switch (next_) {
        case Next::Build:
            return Step::StartBuild;
        case Next::Fold:
            return Step::AskFold;
        case Next::Nothing:
            break;
    }
    return Step::Nothing;
}

}  // namespace search
