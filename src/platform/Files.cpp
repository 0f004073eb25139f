#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

void removeFilesMovedAside(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QDir dir = info.dir();
    const QStringList names = dir.entryList({QStringLiteral("*") + movedAsideSuffix()},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.startsWith(prefix)) dir.remove(name);  // a file still held stays till next time
}

}  // namespace platform
