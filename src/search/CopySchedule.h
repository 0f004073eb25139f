#pragma once

#include <QtGlobal>
#include <optional>

namespace search {

// The life of a search's copy as its background work moves it along: one state, and every move
// between its values here. The schedule only decides; CatalogueSearch carries out what it says
// (queues a build for the event loop, starts a build or a fold on its worker).
//
//   NotStarted --start--> FirstBuild --due--> Building --copy--> Finishing --ended--> Idle
//   Idle --build wanted--> BuildQueued --due--> Building ...
//   Idle or BuildQueued --fold wanted--> Folding --ended--> Idle
//
// What is wanted while work runs waits in `next` (a build covers a fold) and starts once the
// work has ended.
class CopySchedule {
public:
    enum class Work {
        NotStarted,   // startLoading() has not come: SQLite answers, nothing is built
        FirstBuild,   // the first build is queued for the event loop; it tries the cache file
        BuildQueued,  // a build is queued for the event loop
        Building,     // a build runs and has not handed over its copy yet
        Finishing,    // a build has handed over its copy: it writes the cache file, trims the log
        Folding,      // the change log is folded into the copy
        Idle,         // nothing runs
    };
    enum class Next { Nothing, Fold, Build };
    // What the search is to do now.
    enum class Step {
        Nothing,
        QueueBuild,  // queue a build for the event loop (then queuedBuildDue())
        StartBuild,  // start a build now (then buildStarted())
        StartFold,   // start a fold now (then foldStarted())
        AskFold,     // as if a fold were wanted now: there may be no copy or log to fold into
    };

    Work work() const { return work_; }
    Next next() const { return next_; }
    // Whether a build that will bring a copy is running or about to start (queued, or wanted once
    // the work running now is over).
    bool copyOnItsWay() const;
    // Whether work runs on the worker now.
    bool working() const;

    // startLoading(): the first build is queued; Nothing when loading has started already.
    Step start();
    // A build is wanted (there is no copy, the log cannot bring it up to date, or it has grown
    // long). A build under way reads the catalogue as it is when it starts reading, and what
    // changes after that is folded in: another is wanted only after a fold or a build that has
    // handed over its copy. `seen` is the change count the search saw last.
    Step buildWanted(bool haveCopy, std::optional<qint64> seen);
    // A fold of the log into the copy is wanted: there is a copy, and a log.
    Step foldWanted();
    // The queued build's turn in the event loop has come.
    Step queuedBuildDue();
    // The search started a build (true: it is to try the cache file first) or a fold.
    bool buildStarted();
    void foldStarted();
    // The running build's copy is in place.
    void copyDelivered();
    // A build ended while the search had no copy: it failed at the change count `seenAtStart`,
    // and is tried again only after a change, not at every keystroke.
    void buildFailed(std::optional<qint64> seenAtStart);
    // The work ended: what was wanted meanwhile, unless the copy turned out stale (the search
    // then drops it and wants a build).
    Step workEnded(bool stale);

private:
    Work work_ = Work::NotStarted;
    Next next_ = Next::Nothing;
    std::optional<qint64> failedAt_;
};

}  // namespace search
