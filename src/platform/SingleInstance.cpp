#include "platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString SingleInstance::lockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + u'/' + QString::fromLatin1(kName) + QStringLiteral(".lock");
}

bool SingleInstance::acquire() {
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale; a running instance is never robbed by age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    return true;
}

}  // namespace platform
