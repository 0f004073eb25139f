#pragma once

#include <QDir>
#include <QString>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#endif

namespace testsupport {

// A real file system with little room, mounted at a folder for the scope: a tmpfs of a given
// size, so a write past it fails as on a full disk (ENOSPC), deterministically. It is mounted in a
// mount namespace of this test process alone (made once, for root; or inside a user namespace
// of its own for an ordinary user where the system allows it), so no other process sees it and
// it cannot outlive the test. A user namespace also gives back the power to write past
// permissions, so a test program that uses one keeps to tests that do not need read-only files.
// A user namespace can only be entered by a process of one thread: such a test program calls
// enterPrivateMounts() first thing in main(), before Qt Test starts its watchdog thread.
class SmallDisk {
public:
    static void enterPrivateMounts() {
#if defined(__linux__)
        QString ignored;
        privateMounts(&ignored);
#endif
    }

    SmallDisk(const QString& folder, qint64 bytes) : folder_(folder) {
#if defined(__linux__)
        if (!QDir().mkpath(folder)) {
            why_ = QStringLiteral("cannot make ") + folder;
            return;
        }
        if (!privateMounts(&why_)) return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("lanzhou-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            why_ = QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
#else
        Q_UNUSED(bytes);
        why_ = QStringLiteral("a small file system is made on Linux only");
#endif
    }
    ~SmallDisk() {
#if defined(__linux__)
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted, for QSKIP.
    QString why() const { return why_; }

private:
#if defined(__linux__)
    static bool writeProcFile(const char* path, const QByteArray& text) {
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static bool privateMounts(QString* why) {
        static QString failure;
        static const bool made = [] {
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (uid != 0) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                    failure = QStringLiteral("no user namespace: ") +
                              QString::fromLocal8Bit(std::strerror(errno));
                    return false;
                }
                if (!writeProcFile("/proc/self/setgroups", "deny") ||
                    !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                    !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
                    failure = QStringLiteral("cannot map the user into its namespace");
                    return false;
                }
            } else if (::unshare(CLONE_NEWNS) != 0) {
                failure = QStringLiteral("no mount namespace: ") +
                          QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            // Mounts made from here on stay in this namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                failure = QStringLiteral("cannot make the mounts private: ") +
                          QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            return true;
        }();
        *why = failure;
        return made;
    }
#endif

    QString folder_;
    QString why_;
    bool mounted_ = false;
};

}  // namespace testsupport
