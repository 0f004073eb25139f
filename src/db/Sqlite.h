#pragma once

#include <sqlite3.h>

#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <memory>

namespace db {

// Owning handles for the few places that talk to SQLite directly, where a QVariant per value
// would cost too much (bulk reads of the whole catalogue) or no Database exists yet (a file
// being built).
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionCloser {
    void operator()(sqlite3* c) const { sqlite3_close_v2(c); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Null when the statement does not compile.
inline Statement prepare(sqlite3* handle, const QByteArray& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &stmt,
                                      nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return Statement(stmt);
}
inline Statement prepare(sqlite3* handle, const char* sql) {
    return prepare(handle, QByteArray(sql));
}
inline Statement prepare(sqlite3* handle, const QString& sql) {
    return prepare(handle, sql.toUtf8());
}

// Null when the file cannot be opened with `flags`; waits for writers up to `busyMs`.
// A WAL file in a folder that may not be written cannot get the shared-memory file SQLite keeps
// beside it, and every read fails (SQLITE_READONLY_DIRECTORY or _CANTINIT). Such a file is opened
// read-only as immutable instead: nobody can be writing it either, for the same reason.
// sqlite3_db_readonly() tells the caller.
// Only a regular file, or nothing yet, is opened: SQLite opens whatever stands at the path, and
// opening a FIFO waits for a writer for ever (a backup's name in the user's folder may hold one
// since the list of backups was read).
inline Connection openConnection(const QString& path, int flags, int busyMs = 5000) {
    if (const QFileInfo info(path); info.exists() && !info.isFile()) return nullptr;
    auto open = [busyMs](const QByteArray& name, int openFlags) -> Connection {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.constData(), &raw, openFlags, nullptr);
        Connection connection(raw);
        if (rc != SQLITE_OK) return nullptr;
        sqlite3_busy_timeout(raw, busyMs);
        return connection;
    };
    Connection connection = open(path.toUtf8(), flags);
    if (!connection ||
        sqlite3_exec(connection.get(), "select count(*) from sqlite_master", nullptr, nullptr,
                     nullptr) == SQLITE_OK ||
        (sqlite3_extended_errcode(connection.get()) != SQLITE_READONLY_DIRECTORY &&
         sqlite3_extended_errcode(connection.get()) != SQLITE_READONLY_CANTINIT))
        return connection;
    const int readOnly =
        (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return open(QUrl::fromLocalFile(path).toEncoded() + QByteArrayLiteral("?immutable=1"),
                readOnly | SQLITE_OPEN_URI);
}

}  // namespace db
