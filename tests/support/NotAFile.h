#pragma once

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QString>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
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

}  // namespace testsupport
