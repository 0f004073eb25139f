#include "platform/Files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <string>

namespace platform {

namespace {

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

}  // namespace

bool mayReplaceFile(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && !info.isSymLink());
}

bool removeMappedFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return true;
    if (!info.isFile()) return false;
    QString aside;
    for (int attempt = 0; attempt < 8; ++attempt) {
        aside = path + QLatin1Char('.') +
                QString::number(QRandomGenerator::global()->generate64(), 36) + movedAsideSuffix();
        if (MoveFileExW(nativePath(path).c_str(), nativePath(aside).c_str(), 0)) {
            // Fails while the file is held open; removeFilesMovedAside tries again later.
            DeleteFileW(nativePath(aside).c_str());
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return !QFileInfo::exists(path);
}

bool makeWayForReplacing(const QString& path) { return removeMappedFile(path); }

}  // namespace platform
