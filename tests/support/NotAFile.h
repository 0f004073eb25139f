#pragma once

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

// The things other than a regular file that may stand where a program expects one, each put at
// a path by name: "folder", and where the system has them "link" (to the regular file `target`,
// made here), "dangling" (a link to nothing), "fifo", "fifo link" (a link to a FIFO at
// `target`), "device" (a link to /dev/null) and "socket" (kept listening by `server`). "file" is
// a regular file, "none" nothing at all. Both hold `contents` where they are files.
// The device only for code that never writes: a writer that followed the link (as root) would
// replace /dev/null itself.
enum class NotAFile { All, NoDevice };
inline void addNotAFileRows(NotAFile rows) {
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << QStringLiteral("folder");
#ifdef Q_OS_UNIX
    QTest::newRow("a link to a file") << QStringLiteral("link");
    QTest::newRow("a link to nothing") << QStringLiteral("dangling");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a link to a FIFO") << QStringLiteral("fifo link");
    if (rows == NotAFile::All) QTest::newRow("a link to a device") << QStringLiteral("device");
    QTest::newRow("a socket") << QStringLiteral("socket");
#else
    (void)rows;
#endif
}

inline bool putAt(const QString& what, const QString& path, const QString& target,
                  QLocalServer& server, const QByteArray& contents) {
    const auto write = [&contents](const QString& to) {
        QFile file(to);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    if (what == u"none") return true;
    if (what == u"file") return write(path);
    if (what == u"folder") return QDir().mkpath(path);
#ifdef Q_OS_UNIX
    if (what == u"link") return write(target) && QFile::link(target, path);
    if (what == u"dangling") return QFile::link(target, path);
    if (what == u"fifo") return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (what == u"fifo link")
        return mkfifo(QFile::encodeName(target).constData(), 0600) == 0 &&
               QFile::link(target, path);
    if (what == u"device") return QFile::link(QStringLiteral("/dev/null"), path);
    if (what == u"socket") {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        return server.listen(path);
    }
#else
    (void)target;
    (void)server;
#endif
    return false;
}

// The FIFO that `what`, as putAt put it at `path` (with `target`), makes a reader of `path` open:
// none for the other rows.
inline QStringList fifosOf(const QString& what, const QString& path, const QString& target) {
    if (what == u"fifo") return {path};
    if (what == u"fifo link") return {target};
    return {};
}

// How long work that might open a FIFO is given: only a hang takes so long.
inline constexpr int kHangMs = 60000;

// Whether `work`, run on a thread of its own, ends within `ms`. Opening a FIFO to read it waits
// for a writer, for ever if none comes: past the time a writer comes to each of `fifos` (opened
// for writing and closed at once, so the reader reads the end), again and again until the work
// has ended, so that the thread is joined either way and the test goes on to fail.
inline bool endsWithin(int ms, const std::function<void()>& work, const QStringList& fifos) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&] {
        work();
        done.set_value();
    });
    const bool inTime = ended.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    while (ended.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
#ifdef Q_OS_UNIX
        for (const QString& fifo : fifos) {
            const int fd =
                ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
#else
        (void)fifos;
#endif
    }
    worker.join();
    return inTime;
}

}  // namespace testsupport
