#pragma once

#include <QString>
#include <span>

namespace db {

class Database;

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
// opens them for writing: the counter of catalogue changes (a table and its three triggers) and
// settings columns that came later.
bool needsUpgrade(Database& db);
// Adds what is missing; run inside one transaction with the schema check.
bool upgradeSchema(Database& db);
// How many changes 找链接 has seen, whoever made them; -1 where the file has no counter (an
// older file opened read-only).
qint64 catalogueChangeCount(Database& db);

// Where the database lives, by the platform's custom.
enum class DatabasePlace {
    // Linux: the user's data folder, so that no build or clean-up of the program's folder can
    // take the catalogue with it.
    DataFolderUnlessPortable,
    // Windows: the program's folder while it is writable, else the user's data folder.
    ProgramFolderWhileWritable,
};
DatabasePlace platformDatabasePlace();

// The database beside the program when a file is already there (a portable copy) under either
// rule; otherwise as `place` says, with `dataDir` the user's application data folder.
QString databasePathIn(const QString& programDir, const QString& dataDir, DatabasePlace place);
// The path for this process: its own folder and QStandardPaths::AppDataLocation.
QString databasePath();

enum class TemplateResult { Created, AlreadyThere, Failed };

// Writes a new database holding the schema and the two settings rows to `path`, unless a file
// is already there. The file appears whole or not at all: it is built under a temporary name
// in the same folder and renamed into place.
TemplateResult createFromTemplate(const QString& path);

}  // namespace db
