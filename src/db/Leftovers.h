#pragma once

#include <QString>
#include <QStringList>

// The program's own temporary files. Each is made under one of these names (QTemporaryFile puts
// six random letters in place of XXXXXX), beside the database or in its backup folder, and SQLite
// may keep side files beside it. A run that is killed leaves them behind; the next start removes
// them, and nothing else.
namespace db {

inline constexpr char kTemplateTemporary[] = ".lanzhou-new-XXXXXX.db";     // a new database
inline constexpr char kRestoreTemporary[] = ".lanzhou-restore-XXXXXX.db";  // a restore's copy
inline constexpr char kBackupTemporary[] = ".lanzhou-backup-XXXXXX.db";    // in 备份
inline constexpr char kFolderProbeTemporary[] = ".lanzhou-probe-XXXXXX";   // may it be written?

// A database file and the side files SQLite keeps beside it.
void removeWithSideFiles(const QString& path);

// Removes what a killed run left of the temporaries above beside the database at `databasePath`
// and in its backup folder, and of each file of `wholeFiles` the temporary that QSaveFile writes
// beside it ("<file>.XXXXXX", where the system cannot make unnamed files). Only regular files
// whose whole name is one of these; links, folders and look-alikes stay. Run at start, once this
// is the only copy of the program. Returns how many files went.
int RemoveLeftovers(const QString& databasePath, const QStringList& wholeFiles = {});

}  // namespace db
