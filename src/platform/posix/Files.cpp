#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace platform {

bool openRegularFile(QFile& file, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, since opening a device may do something (rewind a tape,
    // arm a watchdog); opened without waiting, and looked at again, for whatever took its place
    // between the two.
    struct stat before {};
    if (stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return false;
    }
    return true;
}

bool mayReplaceFile(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool removeMappedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return true;
    return info.isFile() && QFile::remove(path);
}

bool makeWayForReplacing(const QString&) { return true; }

}  // namespace platform
