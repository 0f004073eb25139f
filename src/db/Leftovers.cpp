/*
 * Turns the temporary-name patterns into one regular expression per folder and deletes the regular
 * files whose names match. RemoveLeftovers scans the database's folder and its backup folder and
 * adds up the two counts. removeWithSideFiles matches nothing: it deletes one known path and its
 * SQLite companions.
 */
#include "db/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "db/Backup.h"

namespace db {

namespace {

// The empty suffix is the database file itself.
constexpr const char* kSideFiles[] = {"", "-journal", "-wal", "-shm"};

// The file names a name pattern of QTemporaryFile gives, `sideFiles` with SQLite's side files.
QString namesOf(const char* pattern, bool sideFiles) {
    QString name = QRegularExpression::escape(QString::fromLatin1(pattern));
    // Escaping comes first, or it would turn these brackets into literal characters; the letters
    // XXXXXX pass through it unchanged.
    name.replace(QStringLiteral("XXXXXX"), QStringLiteral("[A-Za-z0-9]{6}"));
    return sideFiles ? name + QStringLiteral("(?:-journal|-wal|-shm)?") : name;
}

int removeMatching(const QString& folder, const QStringList& names) {
    // Without the group, ^ would bind only the first name and $ only the last.
    const QRegularExpression pattern(QStringLiteral("^(?:") + names.join(u'|') +
                                     QStringLiteral(")$"));
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // A file that cannot be removed stays uncounted.
    for (const QFileInfo& entry : entries)
        if (entry.isFile() && !entry.isSymLink() && pattern.match(entry.fileName()).hasMatch() &&
            QFile::remove(entry.absoluteFilePath()))
            ++removed;
    return removed;
}

}  // namespace

void removeWithSideFiles(const QString& path) {
    for (const char* side : kSideFiles) QFile::remove(path + QLatin1String(side));
}

int RemoveLeftovers(const QString& databasePath, const QStringList& wholeFiles) {
    const QFileInfo database(databasePath);
    QStringList beside{namesOf(kTemplateTemporary, true), namesOf(kRestoreTemporary, true),
                       namesOf(kFolderProbeTemporary, false)};
    // Files in other folders are skipped, since only the database's folder is scanned for these
    // names.
    for (const QString& file : wholeFiles)
        if (QFileInfo(file).absolutePath() == database.absolutePath())
            beside << QRegularExpression::escape(QFileInfo(file).fileName()) +
                          QStringLiteral("\\.[A-Za-z0-9]{6}");
    return removeMatching(database.absolutePath(), beside) +
           removeMatching(backupFolder(databasePath), {namesOf(kBackupTemporary, true)});
}

}  // namespace db
