#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <span>

#include "db/FileProblems.h"

namespace db {

inline constexpr char16_t kDatabaseFileName[] = u"岚铺数据库.db";

// A column the program reads or writes, by table.
struct ProgramColumn {
    QString table;
    QString column;
};
std::span<const ProgramColumn> programColumns();

// True when the connection holds the program's five tables with every column the program uses.
// Reads only.
bool hasProgramSchema(Database& db);

// Whether a file made by an older version lacks what the program adds to such files when it
// opens them for writing: the counter and log of catalogue changes (two tables and three
// triggers; older files may have the counter with triggers that only count) and settings columns
// that came later.
bool needsUpgrade(Database& db);
// Adds what is missing; run inside one transaction with the schema check.
bool upgradeSchema(Database& db);
// How many changes 找链接 has seen, whoever made them; -1 where the file has no counter (an
// older file opened read-only).
qint64 catalogueChangeCount(Database& db);

// The counter and the log of changes to 找链接 as one read sees them.
struct ChangeLogState {
    qint64 count = -1;          // -1: no counter (an older file opened read-only)
    qint64 trimmedThrough = 0;  // log rows up to this count may be gone
    QByteArray identity;        // this database's own random name
    bool hasLog = false;        // false: a counter without a log (older, read-only)
    QByteArray cacheMark;       // the mark of the finder's cache written last; empty: none
};
ChangeLogState readChangeLog(sqlite3* handle);
// Deletes the log rows up to count `through` and says so in 已清理至, in one transaction;
// false when the file cannot be written now (read-only, locked).
bool trimChangeLog(sqlite3* handle, qint64 through);
// The same, and in the same transaction gives the database `cacheMark` (缓存标记) as the mark of
// the cache about to be written from its state at count `through`: the mark tells that cache's
// database, and every later state of it, from a copy of the file from before.
bool trimChangeLogForCache(sqlite3* handle, qint64 through, const QByteArray& cacheMark);

// A write that changes much of 找链接 at once (emptying it, a file of products) goes without the
// log: its triggers cost more per row than the write itself, and a reader has to build its copy
// anew after such a change anyway. Made inside the writer's transaction, it sets the triggers
// aside; finish(), before the commit, moves the counter once, empties the log, marks it trimmed
// up to the new count (so that every copy and cache file from before is built anew) and puts the
// triggers back. A rollback undoes all of it with the rest of the transaction.
class BulkCatalogueChange {
public:
    explicit BulkCatalogueChange(Database& db);
    BulkCatalogueChange(const BulkCatalogueChange&) = delete;
    BulkCatalogueChange& operator=(const BulkCatalogueChange&) = delete;
    bool active() const { return active_; }
    bool finish();

private:
    Database& db_;
    bool active_ = false;
};

// The file the Windows installer puts beside the program it installs. The installed program's
// folder belongs to the installer and its uninstaller, so the catalogue is kept out of it.
inline constexpr char16_t kInstalledMarkerFileName[] = u"lanzhou.installed";

// Where the database lives, by the platform's custom.
enum class DatabasePlace {
    // Linux, and an installed Windows copy: the user's data folder, so that no build, update,
    // uninstall or clean-up of the program's folder can take the catalogue with it.
    DataFolderUnlessPortable,
    // A Windows copy unpacked from the zip: the program's folder while it is writable, else the
    // user's data folder.
    ProgramFolderWhileWritable,
};
// This system's rule for a program in `programDir`: on Windows, an installed copy is told from
// an unpacked one by the installer's file beside it.
DatabasePlace platformDatabasePlace(const QString& programDir);

// The database beside the program when a file is already there (a portable copy) under either
// rule; otherwise as `place` says, with `dataDir` the user's application data folder.
QString databasePathIn(const QString& programDir, const QString& dataDir, DatabasePlace place);
// The path for this process: its own folder and QStandardPaths::AppDataLocation.
QString databasePath();

enum class TemplateResult { Created, AlreadyThere, Failed };

// Writes a new database holding the schema and the two settings rows to `path`, unless a file
// is already there. The file appears whole or not at all: it is built under a temporary name
// in the same folder and renamed into place. On failure `problem` (when given) says why and what
// the user can do.
TemplateResult createFromTemplate(const QString& path, FileProblem* problem = nullptr);

}  // namespace db
