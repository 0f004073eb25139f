#pragma once

#include <QString>

namespace db {

class Database;

inline constexpr char16_t kDatabaseFileName[] = u"岚铺数据库.db";

// True when the connection holds the program's five tables. Reads only.
bool hasProgramSchema(Database& db);

// Where the database lives: the program's directory when it is writable, else the user's
// application data folder.
QString databasePath();
QString databasePathIn(const QString& programDir, const QString& fallbackDir);

enum class TemplateResult { Created, AlreadyThere, Failed };

// Writes a new database holding the schema and the two settings rows to `path`, unless a file
// is already there. The file appears whole or not at all: it is built under a temporary name
// in the same folder and renamed into place.
TemplateResult createFromTemplate(const QString& path);

}  // namespace db
