#pragma once

#include <QFile>
#include <QString>

#ifdef _WIN32
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

// Opens `file` on the regular file at `path` (through links) to read it. Anything else that may
// stand there (a FIFO, a device, a socket, a folder) is refused without being opened, and the
// open itself never waits: opening a FIFO to read it waits for a writer, for ever if none comes.
// What is read from `file` is then the file that was looked at, whatever is put at the path
// afterwards. Inline, so that every part that reads a file has it whatever it links.
inline bool openRegularFile(QFile& file, const QString& path) {
#ifdef _WIN32
    // Files on Windows are files, folders or devices; FIFOs live in a name space of their own.
    if (!QFileInfo(path).isFile()) return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#else
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, since opening a device may do something (rewind a tape,
    // arm a watchdog); opened without waiting, and looked at again, for whatever took its place
    // between the two.
    struct stat before {};
    if (::stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

}  // namespace platform
