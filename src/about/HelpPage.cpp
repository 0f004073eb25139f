#include "about/HelpPage.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace about {

QStringList HelpPageCandidates(const QString& programDir) {
    const QDir dir(programDir);
    const QString inData = QString::fromUtf16(kHelpPageInData);
    QStringList candidates{
        QDir::cleanPath(dir.filePath(QStringLiteral("help/index.html"))),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/") + inData)),
    };
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates.push_back(QDir::cleanPath(QDir(data).filePath(inData)));
    candidates.removeDuplicates();
    return candidates;
}

QString FindHelpPage(const QString& programDir) {
    for (const QString& path : HelpPageCandidates(programDir))
        if (QFileInfo(path).isFile()) return path;
    return {};
}

}  // namespace about
