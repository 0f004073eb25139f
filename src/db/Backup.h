#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

// Copies of the database kept in a folder 备份 beside it, made with SQLite's online backup, so
// that no emptying of the catalogue can lose it: before a delete-all, before a fresh import,
// before a restore, and once a day. The newest kBackupsKept copies of each database stay.
namespace db {

inline constexpr char16_t kBackupFolderName[] = u"备份";
inline constexpr int kBackupsKept = 10;

enum class BackupReason { Daily, BeforeDeleteAll, BeforeFreshImport, BeforeRestore };
// The words for the reason, part of the file's name and shown in the list of backups.
QString backupReasonText(BackupReason reason);

// <folder of the database>/备份
QString backupFolder(const QString& databasePath);

struct BackupResult {
    enum class Status {
        Written,        // a new copy is in the folder
        NothingToKeep,  // the catalogue and the history are empty: a copy could bring nothing back
        Failed,         // no copy was made; `error` says why, in the user's words
    };
    Status status = Status::Failed;
    QString path;  // the new copy
    QString error;
    bool ok() const { return status != Status::Failed; }
};

// Copies the database at `databasePath` into its backup folder, as a single file named by `now`
// and the reason, then removes the oldest copies beyond kBackupsKept (never the new one, nor
// `keep`). It reads through a read-only connection of its own: a caller that holds the write
// lock on another connection (about to empty the catalogue) gets exactly the state its change
// would remove. A copy appears whole or not at all.
BackupResult BackUpDatabase(const QString& databasePath, BackupReason reason,
                            const QDateTime& now = QDateTime::currentDateTime(),
                            const QString& keep = QString());

struct BackupEntry {
    QString path;
    QDateTime time;        // from its name
    int sequence = 1;      // copies made within one second are numbered
    QString reason;        // the words of its name
    qint64 products = -1;  // rows of 找链接; -1 when the file cannot be read as a database of ours
};

// The backups of the database at `databasePath`, newest first, with their product counts.
std::vector<BackupEntry> ListBackups(const QString& databasePath);
// Whether a daily copy of the database dated `day` exists.
bool HasDailyBackup(const QString& databasePath, QDate day);

struct RestoreResult {
    enum class Status {
        Restored,
        Unreadable,    // the chosen file is not a database of ours; nothing changed
        BackupFailed,  // the current state could not be copied first; nothing changed
        Failed,        // the copy into the database failed; nothing changed
    };
    Status status = Status::Failed;
    qint64 products = 0;    // rows of 找链接 after the restore
    QString currentBackup;  // where the state before the restore was kept (empty: nothing to keep)
    QString error;          // in the user's words
};

// Brings the catalogue and the copy history of `backupPath` back into the live database at
// `databasePath`, after copying the current state (BeforeRestore). The settings rows, the clock's
// look and the alarms stay as they are now: a backup is taken to get products back, and changes
// made since (a new hot key, today's alarms) are not undone with them. The restored state lands
// in one step, through the online backup API on a connection of its own, so every other
// connection sees it at its next read (data_version moves); the catalogue's change counter ends
// above both files' counts, so a reader comparing counts always sees a change.
RestoreResult RestoreBackup(const QString& databasePath, const QString& backupPath,
                            const QDateTime& now = QDateTime::currentDateTime());

}  // namespace db
