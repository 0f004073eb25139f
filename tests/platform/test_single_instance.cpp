// One copy per desktop: what a start finds in place of the lock file, a running copy asked to
// come forward over the local socket, and a copy killed without cleaning up. Each case has a
// folder of its own; the owners that must be other processes are this binary run as a child.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>

#include "platform/SingleInstance.h"
#include "support/Unprivileged.h"

using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;

namespace {

enum class Found {
    Nothing,
    EmptyLock,  // a crash while the lock was written
    GarbageLock,
    OtherHostLock,
    DeadOwnerLock,
    ReusedPidLock,  // a live process of the same name that is not a copy of ours
    LiveOwner,
    Directory,
    NoPermission,
};

}  // namespace

Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Outcome)

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray lockText(qint64 pid, const QString& host) {
    return QByteArray::number(pid) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           host.toUtf8() + '\n';
}

// True when something answers on the socket named `name`.
bool answers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(60000);
}

qint64 lockOwner(const QString& lockPath) {
    qint64 pid = 0;
    QLockFile(lockPath).getLockInfo(&pid, nullptr, nullptr);
    return pid;
}

// The child's part: a running copy that reports on stdout and ends once it is asked forward. Asked
// to show or hide, it says so and runs on.
int runOwner(const QString& folder) {
    SingleInstance instance(folder);
    if (instance.claim() != Outcome::First) return 3;
    QObject::connect(&instance, &SingleInstance::toggleRequested, [] {
        std::fputs("toggled\n", stdout);
        std::fflush(stdout);
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::fputs("activated\n", stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// A later start made meanwhile on another thread, as another process would make it: it waits for
// the running copy, whose events this thread handles, to hear it.
struct LaterStart {
    Outcome outcome;
    QString problem;
};
std::future<LaterStart> claimMeanwhile(const QString& folder) {
    return std::async(std::launch::async, [folder] {
        SingleInstance later(folder);
        const Outcome outcome = later.claim();
        return LaterStart{outcome, later.problem()};
    });
}

// Whether `folder` still takes new files, which a folder's permissions cannot forbid on Windows.
bool takesNewFiles(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}

// A copy of the program in another process.
struct OwnerProcess {
    explicit OwnerProcess(const QString& folder) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += process.readAllStandardOutput(); });
        // Text: Windows writes a line's end as CR LF.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--owner"), folder},
                      QIODevice::ReadWrite | QIODevice::Text);
    }
    ~OwnerProcess() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    QByteArray out;
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

    void whatAStartFindsInPlaceOfTheLock_data() {
        QTest::addColumn<Found>("found");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("nothing") << Found::Nothing << Outcome::First;
        QTest::newRow("empty lock") << Found::EmptyLock << Outcome::First;
        QTest::newRow("garbage") << Found::GarbageLock << Outcome::First;
        QTest::newRow("another host's name") << Found::OtherHostLock << Outcome::First;
        QTest::newRow("stale owner: process gone") << Found::DeadOwnerLock << Outcome::First;
        QTest::newRow("stale owner: id reused") << Found::ReusedPidLock << Outcome::First;
        QTest::newRow("live owner that answers") << Found::LiveOwner << Outcome::AnotherRuns;
        QTest::newRow("a directory") << Found::Directory << Outcome::Unguarded;
        QTest::newRow("no permission") << Found::NoPermission << Outcome::Unguarded;
    }
    void whatAStartFindsInPlaceOfTheLock() {
        QFETCH(Found, found);
        QFETCH(Outcome, outcome);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(folder));
        const QString lock = SingleInstance::lockPathIn(folder);
        const QString host = QSysInfo::machineHostName();
        std::unique_ptr<SingleInstance> owner;
        switch (found) {
            case Found::Nothing:
                break;
            case Found::EmptyLock:
                QVERIFY(writeFile(lock, {}));
                break;
            case Found::GarbageLock:
                QVERIFY(writeFile(lock, QByteArray("\xff\xfe\x00not a lock\x01\n\n", 16)));
                break;
            case Found::OtherHostLock:
                QVERIFY(writeFile(lock, lockText(QCoreApplication::applicationPid(),
                                                 QStringLiteral("another-host.invalid"))));
                break;
            case Found::DeadOwnerLock:
                QVERIFY(writeFile(lock, lockText(2147483600, host)));
                break;
            case Found::ReusedPidLock:
                QVERIFY(writeFile(lock, lockText(QCoreApplication::applicationPid(), host)));
                break;
            case Found::LiveOwner:
                owner = std::make_unique<SingleInstance>(folder);
                QCOMPARE(owner->claim(), Outcome::First);
                break;
            case Found::Directory:
                QVERIFY(QDir().mkpath(lock));
                break;
            case Found::NoPermission:
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                if (takesNewFiles(folder)) {
                    QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QSKIP(
                        "a folder cannot be made read-only here (on Windows only its access "
                        "list can do that)");
                }
                break;
        }
        if (outcome == Outcome::AnotherRuns) {
            // The running copy hears the request and comes forward.
            QSignalSpy asked(owner.get(), &SingleInstance::activationRequested);
            std::future<LaterStart> start = claimMeanwhile(folder);
            QVERIFY(asked.wait(60000));
            const LaterStart later = start.get();
            QCOMPARE(later.outcome, Outcome::AnotherRuns);
            QVERIFY(later.problem.isEmpty());
            QCOMPARE(asked.count(), 1);
            return;
        }

        SingleInstance start(folder);
        QCOMPARE(start.claim(), outcome);
        if (outcome == Outcome::First) {
            QVERIFY(start.problem().isEmpty());
            QCOMPARE(lockOwner(lock), QCoreApplication::applicationPid());
            QVERIFY(answers(start.serverName()));
        } else {
            QVERIFY(start.problem().contains(QDir::toNativeSeparators(lock)));
        }
        if (found == Found::Directory) {
            // Left as it was; and the copy that runs without the lock is still found.
            QVERIFY(QFileInfo(lock).isDir());
            QSignalSpy forward(&start, &SingleInstance::activationRequested);
            std::future<LaterStart> later = claimMeanwhile(folder);
            QVERIFY(forward.wait(60000));
            QCOMPARE(later.get().outcome, Outcome::AnotherRuns);
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void theRunningCopyInAnotherProcessIsAskedForward() {
        QTemporaryDir dir;
        OwnerProcess owner(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(owner.out.contains("ready\n"), 60000);

        SingleInstance second(dir.path());
        QCOMPARE(second.claim(), Outcome::AnotherRuns);
        QVERIFY(owner.process.waitForFinished(60000));
        QCOMPARE(owner.out, QByteArray("ready\nactivated\n"));
        QCOMPARE(owner.process.exitCode(), 0);

        // A copy that ended in order leaves nothing that stands in the way.
        SingleInstance next(dir.path());
        QCOMPARE(next.claim(), Outcome::First);
    }

    void aToggleStartAsksTheRunningCopyToShowOrHide() {
        QTemporaryDir dir;
        OwnerProcess owner(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(owner.out.contains("ready\n"), 60000);

        for (int i = 0; i < 2; ++i) {
            SingleInstance toggle(dir.path());
            toggle.setRequest(SingleInstance::Request::Toggle);
            QCOMPARE(toggle.claim(), Outcome::AnotherRuns);
            // Asked again, the start does not ask the copy a second time.
            QCOMPARE(toggle.claim(), Outcome::AnotherRuns);
        }
        QTRY_COMPARE_WITH_TIMEOUT(owner.out, QByteArray("ready\ntoggled\ntoggled\n"), 60000);
        QCOMPARE(owner.process.state(), QProcess::Running);

        SingleInstance plain(dir.path());
        QCOMPARE(plain.claim(), Outcome::AnotherRuns);
        QVERIFY(owner.process.waitForFinished(60000));
        QCOMPARE(owner.out, QByteArray("ready\ntoggled\ntoggled\nactivated\n"));
    }

    void aCopyWithoutTheLockAskedAgainStaysTheCopy() {
        // lanzhou --toggle claims before the window is made, and the window claims again.
        QTemporaryDir dir;
        QVERIFY(
            QDir(dir.path()).mkdir(QFileInfo(SingleInstance::lockPathIn(dir.path())).fileName()));
        SingleInstance running(dir.path());
        running.setRequest(SingleInstance::Request::Toggle);
        QCOMPARE(running.claim(), Outcome::Unguarded);
        // It listens without the lock now: asking over the socket again would reach itself.
        QSignalSpy toggled(&running, &SingleInstance::toggleRequested);
        QCOMPARE(running.claim(), Outcome::Unguarded);
        QVERIFY(running.acquire());
        QVERIFY(!running.problem().isEmpty());
        QCOMPARE(toggled.count(), 0);
    }

    void aKilledCopysLockAndSocketAreTakenOver() {
        QTemporaryDir dir;
        OwnerProcess owner(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(owner.out.contains("ready\n"), 60000);
        owner.process.kill();
        QVERIFY(owner.process.waitForFinished(60000));
        QVERIFY(QFileInfo::exists(SingleInstance::lockPathIn(dir.path())));
        // A Unix socket leaves its file behind; a Windows pipe goes with its process.
        if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows)
            QVERIFY(QFileInfo::exists(SingleInstance::serverNameIn(dir.path())));

        SingleInstance next(dir.path());
        QCOMPARE(next.claim(), Outcome::First);
        QCOMPARE(lockOwner(SingleInstance::lockPathIn(dir.path())),
                 QCoreApplication::applicationPid());
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        std::future<LaterStart> later = claimMeanwhile(dir.path());
        QVERIFY(asked.wait(60000));
        QCOMPARE(later.get().outcome, Outcome::AnotherRuns);
    }

    void onlyTheActivationLineIsHeard() {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QCOMPARE(running.claim(), Outcome::First);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        for (const QByteArray& said :
             {QByteArray("jzyqfhdslinbc quit now!\n"), QByteArray(1 << 20, 'x')}) {
            QLocalSocket peer;
            peer.connectToServer(running.serverName());
            QVERIFY(peer.waitForConnected(60000));
            peer.write(said);
            // The copy reads one line's length, finds it wrong and hangs up.
            QSignalSpy hungUp(&peer, &QLocalSocket::disconnected);
            QVERIFY(hungUp.wait(60000));
            QCOMPARE(asked.count(), 0);
        }
        std::future<LaterStart> later = claimMeanwhile(dir.path());
        QVERIFY(asked.wait(60000));
        QCOMPARE(later.get().outcome, Outcome::AnotherRuns);
        QCOMPARE(asked.count(), 1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--owner") == 0)
        return runOwner(QString::fromLocal8Bit(argv[2]));
    SingleInstanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_instance.moc"
