#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

#include "db/Schema.h"
#include "db/Sqlite.h"
#include "platform/HeldFile.h"


namespace db {

namespace {

bool bindAll(sqlite3_stmt* stmt, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::UInt) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_NULL:
            return QVariant(QString());
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
        }
    }
}

}  // namespace

namespace {
// The write-ahead log and its index, left by a session that could only read the file, keep that
// session's read-only mode; SQLite then refuses every write although the file itself may be
// written.
bool logsWritable(const QString& path) {
    for (const QString& log :
         QStringList{path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const QFileInfo info(log);
        if (info.exists() && !info.isWritable()) return false;
    }
    return true;
}

}  // namespace

bool Database::OpenDatabase(const QString& path) {
    CloseDatabase();
    openFailure_ = OpenFailure::None;
    openError_.clear();
    const auto refuse = [this](OpenFailure why, const QString& words = {}) {
        CloseDatabase();
        openFailure_ = why;
        openError_ = words;
        return false;
    };
    const QFileInfo file(path);
    // Only a regular file is opened: a pipe would hold the open for ever, and a device (a link to
    // /dev/zero, say) is no database.
    if (!file.isFile())
        return refuse(file.isDir()    ? OpenFailure::Folder
                      : file.exists() ? OpenFailure::NotRegular
                                      : OpenFailure::Missing);
    // A file the user may not write, or one in a folder the user may not write (where the
    // write-ahead log cannot be made), opens read-only: reading works, every write fails.
    const bool mayWrite =
        file.isWritable() && QFileInfo(file.absolutePath()).isWritable() && logsWritable(path);
    handle_ = openConnection(
        path, (mayWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX);
    if (!handle_)
        return refuse(platform::heldByAnotherProgram(path) ? OpenFailure::Locked
                      : file.isReadable()        ? OpenFailure::Other
                                                 : OpenFailure::NoPermission);
    path_ = path;
    writable_ = mayWrite && sqlite3_db_readonly(handle_.get(), "main") == 0;
    // What SQLite said about the last statement, as a reason to refuse the file.
    const auto refused = [&](OpenFailure otherwise) {
        switch (sqlite3_errcode(handle_.get())) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
                return refuse(OpenFailure::NotDatabase, lastError());
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return refuse(OpenFailure::Locked, lastError());
            case SQLITE_OK:
            case SQLITE_ROW:
            case SQLITE_DONE:
                return refuse(otherwise);
            default:
                return refuse(OpenFailure::Other, lastError());
        }
    };
    // Look before writing anything: a file that is not SQLite, or an SQLite file that is not
    // ours (an empty file among them), must stay untouched.
    if (!hasProgramSchema(*this))
        return file.size() == 0 ? refuse(OpenFailure::Empty) : refused(OpenFailure::NotOurs);
    if ((writable_ && !ExecuteSql(QStringLiteral("PRAGMA journal_mode=WAL"))) ||
        !ExecuteSql(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return refused(OpenFailure::Other);
    // A file from an older version gains the catalogue's change counter and the settings
    // columns that came later, checked and made in one transaction. Where that cannot be done
    // (read-only, locked), readers fall back to data_version, which moves with any change at all,
    // and the settings to their template values.
    if (writable_ && needsUpgrade(*this)) {
        Transaction upgrade(*this);
        if (upgrade.active() && hasProgramSchema(*this) && upgradeSchema(*this)) upgrade.commit();
    }
    return true;
}

void Database::CloseDatabase() {
    handle_.reset();
    writable_ = false;
}

bool Database::ExecuteSql(const QString& sql, const QVariantList& params) {
    if (!handle_) return false;
    Statement stmt = prepare(handle_.get(), sql);
    if (!stmt || !bindAll(stmt.get(), params)) return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

RecordSet Database::OpenRecordSet(const QString& sql, const QVariantList& params) {
    RecordSet rs;
    if (!handle_) return rs;
    Statement stmt = prepare(handle_.get(), sql);
    if (!stmt || !bindAll(stmt.get(), params)) return rs;
    const int n = sqlite3_column_count(stmt.get());
    for (int i = 0; i < n; ++i)
        rs.columns_.push_back(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.push_back(columnValue(stmt.get(), i));
        rs.rows_.push_back(std::move(row));
    }
    rs.ok_ = rc == SQLITE_DONE;
    if (!rs.ok_) rs.rows_.clear();
    return rs;
}

// SQLite starts a write transaction on a read-only file too; nothing in it could be stored.
bool Database::begin() { return writable_ && ExecuteSql(QStringLiteral("BEGIN IMMEDIATE")); }
bool Database::commit() { return ExecuteSql(QStringLiteral("COMMIT")); }
void Database::rollback() { ExecuteSql(QStringLiteral("ROLLBACK")); }

qint64 Database::dataVersion() {
    RecordSet rs = OpenRecordSet(QStringLiteral("PRAGMA data_version"));
    return rs.IsEof() ? -1 : rs.ReadColumn(0).toLongLong();
}

qint64 Database::lastInsertId() const {
    return handle_ ? sqlite3_last_insert_rowid(handle_.get()) : 0;
}
int Database::changes() const { return handle_ ? sqlite3_changes(handle_.get()) : 0; }
QString Database::lastError() const {
    return handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_.get())) : QString();
}

QVariant RecordSet::ReadColumn(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return ReadColumn(static_cast<int>(i));
    return {};
}

QVariant RecordSet::ReadColumn(int index) const {
    if (IsEof() || IsBof() || index < 0 || index >= static_cast<int>(columns_.size())) return {};
    return rows_[static_cast<size_t>(pos_)][static_cast<size_t>(index)];
}

qint64 RecordSet::ReadInt(const QString& name) const {
    const QVariant v = ReadColumn(name);
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    return leadingNumber(v.toString());
}

void RecordSet::CloseRecordSet() {
    rows_.clear();
    columns_.clear();
    pos_ = 0;
}

QString readOnlyNotice(const QString& path) {
    return QStringLiteral("数据库“") + QDir::toNativeSeparators(path) +
           QStringLiteral(
               "”无法写入（文件或它所在的文件夹是只读的）。澜舟可以照常查找和复制，"
               "但这次所做的任何更改都不能保存！");
}

qint64 leadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value > (INT64_MAX - 9) / 10) break;  // absurdly long digit runs stop growing
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

}  // namespace db
