#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {

// A running copy answers at once; a dead one's socket refuses at once. The wait only matters
// for a copy that is alive but busy, which still counts as running.
constexpr int kAnswerMs = 1000;
// Starts that come together take turns while each looks and claims (a few milliseconds); a
// turn marker left by a crash is stale after this time.
constexpr int kTurnWaitMs = 3000;
constexpr int kTurnStaleMs = 2000;
// A peer that has not said its line by then is dropped.
constexpr int kPeerTimeoutMs = 2000;

QByteArray messageFor(SingleInstance::Request request) {
    return QByteArray(SingleInstance::kName) + (request == SingleInstance::Request::Toggle
                                                    ? QByteArrayLiteral(" toggle\n")
                                                    : QByteArrayLiteral(" activate\n"));
}

// The longest line a peer may say.
qint64 longestMessage() {
    return std::max(messageFor(SingleInstance::Request::Activate).size(),
                    messageFor(SingleInstance::Request::Toggle).size());
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

QString SingleInstance::lockPathIn(const QString& folder) {
    return folder + u'/' + QString::fromLatin1(kName) + QStringLiteral(".lock");
}

QString SingleInstance::serverNameIn(const QString& folder) {
    // An absolute path puts the Unix socket in the runtime folder (not in /tmp); on Windows the
    // same text names a pipe, and the folder in it makes the name the user's own.
    return folder + u'/' + QString::fromLatin1(kName);
}

SingleInstance::Outcome SingleInstance::claim() {
    // Once listening, asking again would reach this very copy.
    if (outcome_) return *outcome_;
    outcome_ = claimOnce();
    return *outcome_;
}

SingleInstance::Outcome SingleInstance::claimOnce() {
    problem_.clear();
    // Without turns, a start could find the lock of a copy that has not begun to listen yet,
    // take it for stale and run beside it. Turns that cannot be had (held too long, or the
    // marker cannot be made) only lose that protection.
    QLockFile turn(lockFile() + QStringLiteral(".start"));
    turn.setStaleLockTime(kTurnStaleMs);
    turn.tryLock(kTurnWaitMs);

    if (askRunningCopy()) return Outcome::AnotherRuns;
    const bool locked = takeLock();
    // Listening even without the lock lets later starts find this copy and bring it forward.
    listen();
    if (locked) return Outcome::First;
    problem_ =
        QStringLiteral("澜舟无法使用锁文件：\n") + QDir::toNativeSeparators(lockFile()) +
        QStringLiteral(
            "\n\n它可能是一个文件夹，或者所在位置不能写入。澜舟照常启动，但不能确保只运行一个"
            "澜舟。请删除或修正这个位置，然后重新启动澜舟。");
    return Outcome::Unguarded;
}

bool SingleInstance::askRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kAnswerMs)) return false;
    socket.write(messageFor(request_));
    socket.waitForBytesWritten(kAnswerMs);
    // The running copy hangs up once it has read the line. Hanging up first could take the line
    // with it where a pipe drops what its reader has not read yet (Wine's pipes do).
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kAnswerMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::takeLock() {
    auto lock = std::make_unique<QLockFile>(lockFile());
    // Staleness is decided by the socket, never by age: a copy that runs for weeks keeps it.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Nobody answered, so the file is stale whatever it holds. Removing it fails for a
        // folder, for a file we may not touch, and for one that a live copy still holds.
        if (lock->error() != QLockFile::LockFailedError || !lock->removeStaleLockFile() ||
            !lock->tryLock(0))
            return false;
    }
    lock_ = std::move(lock);
    return true;
}

void SingleInstance::listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on this name: a socket file there was left by a copy that is gone.
    QLocalServer::removeServer(serverName());
    server_.listen(serverName());
}

void SingleInstance::onConnection() {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        // Only the known lines count, and no more than the longest is ever read.
        peer->setReadBufferSize(longestMessage());
        const auto hear = [this, peer] {
            if (peer->property("heard").toBool()) return;
            if (!peer->canReadLine() && peer->bytesAvailable() < longestMessage() &&
                peer->state() == QLocalSocket::ConnectedState)
                return;
            peer->setProperty("heard", true);
            const QByteArray line = peer->readLine(longestMessage() + 1);
            peer->abort();
            peer->deleteLater();
            if (line == messageFor(Request::Activate)) Q_EMIT activationRequested();
            if (line == messageFor(Request::Toggle)) Q_EMIT toggleRequested();
        };
        connect(peer, &QLocalSocket::readyRead, this, hear);
        connect(peer, &QLocalSocket::disconnected, this, [peer, hear] {
            hear();
            peer->deleteLater();
        });
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
        if (peer->bytesAvailable() > 0) hear();
    }
}

}  // namespace platform
