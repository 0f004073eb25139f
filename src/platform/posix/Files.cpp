#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace platform {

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
