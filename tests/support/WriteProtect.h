#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

namespace testsupport {

// Why a test of a folder that refuses new files is skipped where folders cannot be made so.
inline constexpr const char* kNoReadOnlyFolders =
    "a folder cannot be made read-only here (on Windows only its access list can do that)";

// Takes write permission away from a file or folder for the scope and gives it back, so that
// the temporary folder can be removed. Under root it means something only after
// dropRootFileAccess() (support/Unprivileged.h).
class WriteProtect {
public:
    explicit WriteProtect(QString path) : path_(std::move(path)) {
        QFile::setPermissions(path_,
                              QFile::permissions(path_) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                            QFile::WriteGroup | QFile::WriteOther));
    }
    ~WriteProtect() { QFile::setPermissions(path_, QFile::permissions(path_) | QFile::WriteOwner); }
    WriteProtect(const WriteProtect&) = delete;
    WriteProtect& operator=(const WriteProtect&) = delete;

    // Windows has no write permission for a folder but its access list (the read-only flag
    // means nothing there), so a folder still takes new files.
    bool folderRefusesNewFiles() const {
        QTemporaryFile probe(QDir(path_).filePath(QStringLiteral("probe-XXXXXX")));
        return !probe.open();
    }

private:
    QString path_;
};

}  // namespace testsupport
