// The life of a search's copy as the schedule moves it: what each phase does with a wish for a
// build or a fold, and what comes once work has ended. (The search carrying it out, against real
// files: test_catalogue_search.cpp, test_change_log.cpp.)
#include <QTest>

#include "search/CopySchedule.h"

using search::CopySchedule;
using Work = CopySchedule::Work;
using Next = CopySchedule::Next;
using Step = CopySchedule::Step;

Q_DECLARE_METATYPE(CopySchedule::Work)
Q_DECLARE_METATYPE(CopySchedule::Next)
Q_DECLARE_METATYPE(CopySchedule::Step)

namespace {

// A schedule brought to `work` the way a search brings it there.
CopySchedule at(Work work) {
    CopySchedule s;
    if (work == Work::NotStarted) return s;
    s.start();
    if (work == Work::FirstBuild) return s;
    s.buildStarted();
    if (work == Work::Building) return s;
    s.copyDelivered();
    if (work == Work::Finishing) return s;
    s.workEnded(false);
    if (work == Work::Idle) return s;
    if (work == Work::BuildQueued) {
        s.buildWanted(true, 1);
    } else {
        s.foldWanted();
        s.foldStarted();
    }
    return s;
}

}  // namespace

class TestCopySchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstBuildIsQueuedAndTriesTheCache() {
        CopySchedule s;
        QVERIFY(!s.copyOnItsWay());
        QCOMPARE(s.start(), Step::QueueBuild);
        QCOMPARE(s.start(), Step::Nothing);  // once
        QVERIFY(s.copyOnItsWay());
        QCOMPARE(s.queuedBuildDue(), Step::StartBuild);
        QVERIFY(s.buildStarted());
        QVERIFY(s.working());
        s.copyDelivered();
        QCOMPARE(s.work(), Work::Finishing);
        QVERIFY(!s.copyOnItsWay());
        QCOMPARE(s.workEnded(false), Step::Nothing);
        QCOMPARE(s.work(), Work::Idle);
        // Later builds read the table.
        QCOMPARE(s.buildWanted(true, 5), Step::QueueBuild);
        QCOMPARE(s.queuedBuildDue(), Step::StartBuild);
        QVERIFY(!s.buildStarted());
    }

    void wishesWhileWorkRuns_data() {
        QTest::addColumn<Work>("work");
        QTest::addColumn<bool>("build");  // a build wished for, else a fold
        QTest::addColumn<Step>("now");
        QTest::addColumn<Next>("next");
        QTest::newRow("not started: no build")
            << Work::NotStarted << true << Step::Nothing << Next::Nothing;
        QTest::newRow("queued: no second")
            << Work::BuildQueued << true << Step::Nothing << Next::Nothing;
        QTest::newRow("building: it reads what changed")
            << Work::Building << true << Step::Nothing << Next::Nothing;
        QTest::newRow("finishing: another after it")
            << Work::Finishing << true << Step::Nothing << Next::Build;
        QTest::newRow("folding: a build after it")
            << Work::Folding << true << Step::Nothing << Next::Build;
        QTest::newRow("idle: queued") << Work::Idle << true << Step::QueueBuild << Next::Nothing;
        QTest::newRow("a fold while building waits")
            << Work::Building << false << Step::Nothing << Next::Fold;
        QTest::newRow("a fold while folding waits")
            << Work::Folding << false << Step::Nothing << Next::Fold;
        QTest::newRow("a fold when idle starts")
            << Work::Idle << false << Step::StartFold << Next::Nothing;
        QTest::newRow("a fold before a queued build starts")
            << Work::BuildQueued << false << Step::StartFold << Next::Nothing;
    }
    void wishesWhileWorkRuns() {
        QFETCH(Work, work);
        QFETCH(bool, build);
        QFETCH(Step, now);
        QFETCH(Next, next);
        CopySchedule s = at(work);
        QCOMPARE(s.work(), work);
        QCOMPARE(build ? s.buildWanted(true, 7) : s.foldWanted(), now);
        QCOMPARE(s.next(), next);
    }

    // A fold that starts while a build waits in the event loop comes first; the build after it.
    void aQueuedBuildFollowsTheFoldThatOvertookIt() {
        CopySchedule s = at(Work::BuildQueued);
        QCOMPARE(s.foldWanted(), Step::StartFold);
        s.foldStarted();
        QCOMPARE(s.next(), Next::Build);
        QVERIFY(s.copyOnItsWay());
        QCOMPARE(s.queuedBuildDue(), Step::Nothing);
        QCOMPARE(s.workEnded(false), Step::StartBuild);
    }

    void whatWasWantedStartsOnceWorkEnds() {
        CopySchedule s = at(Work::Folding);
        s.foldWanted();
        QCOMPARE(s.workEnded(false), Step::AskFold);
        s = at(Work::Folding);
        s.foldWanted();
        s.buildWanted(true, 3);  // a build covers the fold
        QCOMPARE(s.next(), Next::Build);
        QCOMPARE(s.workEnded(false), Step::StartBuild);
        s = at(Work::Folding);
        s.buildWanted(true, 3);
        QCOMPARE(s.workEnded(true), Step::Nothing);  // stale: the search wants a build itself
    }

    // A build that came to nothing (the file unreadable now) is tried again after a change, not
    // at every keystroke; a search holding a copy is not held back by it.
    void aFailedBuildWaitsForAChange() {
        CopySchedule s = at(Work::Building);
        s.buildFailed(4);
        s.workEnded(false);
        QVERIFY(!s.copyOnItsWay());
        QCOMPARE(s.buildWanted(false, 4), Step::Nothing);
        QCOMPARE(s.buildWanted(true, 4), Step::QueueBuild);
        s = at(Work::Building);
        s.buildFailed(4);
        s.workEnded(false);
        QCOMPARE(s.buildWanted(false, 5), Step::QueueBuild);
    }
};

QTEST_MAIN(TestCopySchedule)
#include "test_copy_schedule.moc"
