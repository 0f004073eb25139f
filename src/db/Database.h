#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "db/Sqlite.h"

namespace db {

class RecordSet;

// Why OpenDatabase refused a file; the user is told in the words of db/FileProblems.h.
enum class OpenFailure {
    None,
    Missing,
    Folder,
    NotRegular,    // a device, a pipe, a socket (or a link to one)
    NoPermission,  // the user may not read it
    Empty,
    NotDatabase,  // not SQLite, or damaged
    NotOurs,      // SQLite without the program's tables and columns
    Locked,       // another program holds it longer than the wait
    Other,        // SQLite's words say what
};

// One connection to the program's SQLite file. Every value from a user or a page goes in as a
// bound parameter (`?` in the statement text); statements of fixed text run as written.
class Database {
public:
    Database() = default;
    ~Database() { CloseDatabase(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing database file with the program's schema: its tables with every column
    // the program uses. Never creates, rewrites or truncates a file: a file that is not such a
    // database is left exactly as it was. A file that cannot be written opens read-only.
    bool OpenDatabase(const QString& path);
    void CloseDatabase();
    bool isOpen() const { return handle_ != nullptr; }
    // False for a read-only file or folder: every write on this connection fails.
    bool isWritable() const { return writable_; }
    // After OpenDatabase returned false: why, and SQLite's words where it had any.
    OpenFailure openFailure() const { return openFailure_; }
    QString openError() const { return openError_; }

    bool ExecuteSql(const QString& sql, const QVariantList& params = {});
    RecordSet OpenRecordSet(const QString& sql, const QVariantList& params = {});

    // Bulk writes go inside one transaction.
    bool begin();
    bool commit();
    void rollback();

    // Changes committed through other connections since the last call move this number.
    qint64 dataVersion();
    qint64 lastInsertId() const;
    int changes() const;
    QString lastError() const;
    QString path() const { return path_; }
    sqlite3* handle() const { return handle_.get(); }
    // Empty once this connection is destroyed: what keeps it past a call (a search polling it
    // from a timer) holds this instead of a reference, and so cannot read it after it is gone.
    std::weak_ptr<Database> lifetime() const { return self_; }

private:
    // Owns nothing; only its expiry matters.
    std::shared_ptr<Database> self_{this, [](Database*) {}};
    Connection handle_;
    QString path_;
    bool writable_ = false;
    OpenFailure openFailure_ = OpenFailure::None;
    QString openError_;
};

// Runs the writes of a scope as one transaction: committed by commit(), rolled back otherwise.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db), active_(db.begin()) {}
    ~Transaction() {
        if (active_) db_.rollback();
    }
    // A commit that fails (the disk is full, say) rolls back, so later statements on the
    // connection do not silently join a transaction nobody will finish.
    bool commit() {
        if (!active_) return false;
        active_ = false;
        if (db_.commit()) return true;
        db_.rollback();
        return false;
    }
    bool active() const { return active_; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool active_;
};

// The rows of a query, read at once; walked forward or newest first. Closes itself when it
// goes out of scope.
class RecordSet {
public:
    RecordSet() = default;
    bool ok() const { return ok_; }
    bool IsEof() const { return pos_ >= static_cast<long>(rows_.size()); }
    bool IsBof() const { return pos_ < 0; }
    void MoveNext() { ++pos_; }
    void MovePrevious() { --pos_; }
    void MoveLast() { pos_ = static_cast<long>(rows_.size()) - 1; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // NULL text reads as the empty text, a missing column as an invalid value.
    QVariant ReadColumn(const QString& name) const;
    QVariant ReadColumn(int index) const;
    QString ReadText(const QString& name) const { return ReadColumn(name).toString(); }
    // Numbers kept in text columns read as their leading decimal number, 0 when there is none.
    qint64 ReadInt(const QString& name) const;
    bool ReadBool(const QString& name) const { return ReadInt(name) != 0; }
    void CloseRecordSet();

private:
    friend class Database;
    std::vector<QString> columns_;
    std::vector<std::vector<QVariant>> rows_;
    long pos_ = 0;
    bool ok_ = false;
};

// What the user is told once when the database at `path` opened read-only.
QString readOnlyNotice(const QString& path);

// The leading decimal number of a text ("223px" → 223, "abc" → 0, " -5" → -5).
qint64 leadingNumber(const QString& text);

}  // namespace db
