#include "db/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>

#include "db/Database.h"
#include "db/FileProblems.h"
#include "db/Leftovers.h"
#include "db/Schema.h"
#include "db/Sqlite.h"

namespace db {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A file being built: it and SQLite's side files go unless the build is kept.
class BuildFile {
public:
    explicit BuildFile(QString path) : path_(std::move(path)) {}
    ~BuildFile() {
        if (!path_.isEmpty()) removeWithSideFiles(path_);
    }
    BuildFile(const BuildFile&) = delete;
    BuildFile& operator=(const BuildFile&) = delete;
    const QString& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    QString path_;
};

// An empty file with a fresh name in `folder`; empty when the folder takes none.
QString newFileIn(const QString& folder, const QString& pattern, QString* why) {
    QTemporaryFile file(folder + u'/' + pattern);
    file.setAutoRemove(false);
    if (!file.open()) {
        // The usual cause in the user's words; the system's otherwise.
        *why = QFileInfo(folder).isWritable() ? file.errorString()
                                              : QStringLiteral("没有写入这个文件夹的权限");
        return {};
    }
    return file.fileName();
}

struct BackupFinisher {
    void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};

// Copies the main database of `from` over the main database of `to` in one step, which holds
// `from`'s read lock throughout: the copy is one consistent state. Nothing when it worked, else
// SQLite's extended result code; `why` gets its words.
std::optional<int> copyDatabase(sqlite3* from, sqlite3* to, QString* why) {
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(to, "main", from, "main"));
    if (!backup) {
        *why = QString::fromUtf8(sqlite3_errmsg(to));
        return sqlite3_extended_errcode(to);
    }
    int rc;
    while ((rc = sqlite3_backup_step(backup.get(), -1)) == SQLITE_OK) {
    }
    // The step's error reaches `to` once the backup is finished.
    const int finished = sqlite3_backup_finish(backup.release());
    if (rc == SQLITE_DONE && finished == SQLITE_OK) return std::nullopt;
    *why = QString::fromUtf8(sqlite3_errmsg(to));
    if (why->isEmpty() || *why == QLatin1String("not an error"))
        *why = QString::fromUtf8(sqlite3_errstr(rc));
    const int code = sqlite3_extended_errcode(to);
    return code != SQLITE_OK ? code : rc == SQLITE_DONE ? finished : rc;
}

// Whether a failed copy failed on reading its source (a damaged file, a bad medium) rather than on
// writing its target.
bool failedReading(int code) {
    return (code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT ||
           code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ;
}

bool exec(sqlite3* handle, const char* sql) {
    return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<qint64> singleNumber(sqlite3* handle, const char* sql) {
    const Statement stmt = prepare(handle, sql);
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(stmt.get(), 0);
}

QString filePrefix(const QString& databasePath) {
    return QFileInfo(databasePath).completeBaseName() + u'_';
}

QString backupFileName(const QString& databasePath, const QDateTime& when, int sequence,
                       BackupReason reason) {
    QString name = filePrefix(databasePath) + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (sequence > 1) name += u'_' + QString::number(sequence);
    return name + u'_' + backupReasonText(reason) + QStringLiteral(".db");
}

// The backups of one database, newest first; product counts only when asked.
std::vector<BackupEntry> entriesOf(const QString& databasePath, bool withCounts) {
    const QString folder = backupFolder(databasePath);
    const QRegularExpression pattern(
        u'^' + QRegularExpression::escape(filePrefix(databasePath)) +
        QStringLiteral(R"((\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})(?:_(\d+))?_([^_/\\]+)\.db$)"));
    std::vector<BackupEntry> entries;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch()) continue;
        BackupEntry entry;
        entry.time = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        if (!entry.time.isValid()) continue;
        entry.path = QDir(folder).filePath(name);
        entry.sequence = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        entry.reason = m.captured(3);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.time != b.time ? a.time > b.time : a.sequence > b.sequence;
    });
    if (withCounts) {
        for (BackupEntry& entry : entries) {
            const Connection file = openConnection(entry.path, SQLITE_OPEN_READONLY);
            const std::optional<qint64> n =
                file ? singleNumber(file.get(), "select count(*) from 找链接") : std::nullopt;
            entry.products = n.value_or(-1);
        }
    }
    return entries;
}

// Old copies go once kBackupsKept newer ones are there. A copy that cannot be removed stays: it
// costs room, never data.
void prune(const QString& databasePath, const QString& written, const QString& keep) {
    const std::vector<BackupEntry> entries = entriesOf(databasePath, false);
    for (size_t i = kBackupsKept; i < entries.size(); ++i) {
        const QString& path = entries[i].path;
        if (path == written || (!keep.isEmpty() && QFileInfo(path) == QFileInfo(keep))) continue;
        QFile::remove(path);
    }
}

QString failedToWrite(const QString& folder, const QString& why) {
    return QStringLiteral("无法在备份文件夹“%1”中写入备份文件：%2").arg(native(folder), why);
}

BackupResult failed(QString error) { return {BackupResult::Status::Failed, {}, std::move(error)}; }

// The columns a table of ours holds, ID first, as a list for SQL.
QString columnList(const QString& table) {
    QStringList columns{QStringLiteral("ID")};
    for (const ProgramColumn& c : programColumns())
        if (c.table == table && c.column.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            columns << c.column;
    return columns.join(u',');
}

// Into the working copy of a backup (connection `copy`) go the live database's settings rows, the
// clock's look and the alarms, as they are now; the ID sequences of the catalogue and the history
// and the catalogue's change counter end above both files' values, so no ID is ever handed out
// twice and every reader of the counter sees a change. One transaction.
bool takeCurrentState(Database& copy, const QString& databasePath, QString* why) {
    if (!copy.ExecuteSql(QStringLiteral("ATTACH DATABASE ? AS live"), {databasePath})) {
        *why = copy.lastError();
        return false;
    }
    // A deferred transaction: BEGIN IMMEDIATE would take the write lock of the attached live
    // database too, which is only read here.
    bool ok = copy.ExecuteSql(QStringLiteral("BEGIN"));
    {
        for (const char16_t* t : {u"设置", u"显示时间", u"闹钟"}) {
            const QString table = QString::fromUtf16(t);
            const QString columns = columnList(table);
            ok = ok && copy.ExecuteSql(u"delete from main." % table) &&
                 copy.ExecuteSql(u"insert into main." % table % u" (" % columns % u") select " %
                                 columns % u" from live." % table) &&
                 copy.ExecuteSql(QStringLiteral("delete from main.sqlite_sequence where name=?"),
                                 {table}) &&
                 copy.ExecuteSql(QStringLiteral("insert into main.sqlite_sequence (name, seq)"
                                                " select name, seq from live.sqlite_sequence"
                                                " where name=?"),
                                 {table});
        }
        for (const char16_t* t : {u"找链接", u"找链接历史"}) {
            const QString table = QString::fromUtf16(t);
            ok = ok &&
                 copy.ExecuteSql(QStringLiteral("insert into main.sqlite_sequence (name, seq)"
                                                " select ?, 0 where not exists (select 1 from"
                                                " main.sqlite_sequence where name=?)"),
                                 {table, table}) &&
                 copy.ExecuteSql(QStringLiteral("update main.sqlite_sequence set seq=max(seq,"
                                                " coalesce((select seq from live.sqlite_sequence"
                                                " where name=?), 0)) where name=?"),
                                 {table, table});
        }
        ok = ok &&
             copy.ExecuteSql(QStringLiteral(
                 "update main.找链接变更 set 次数=max(次数, coalesce((select 次数 from"
                 " live.找链接变更 where ID=1), 0)) + 1 where ID=1")) &&
             copy.changes() == 1 &&
             // The log cannot say what the restore changed: a reader's copy from before it
             // must be built anew.
             copy.ExecuteSql(
                 QStringLiteral("update main.找链接变更 set 已清理至=次数 where ID=1")) &&
             copy.ExecuteSql(QStringLiteral("delete from main.找链接变更记录"));
        if (!ok) *why = copy.lastError();
        ok = ok && copy.ExecuteSql(QStringLiteral("COMMIT"));
        if (!ok) {
            if (why->isEmpty()) *why = copy.lastError();
            copy.rollback();
        }
    }
    copy.ExecuteSql(QStringLiteral("DETACH DATABASE live"));
    return ok;
}

}  // namespace

QString backupReasonText(BackupReason reason) {
    switch (reason) {
        case BackupReason::Daily:
            return QStringLiteral("每日备份");
        case BackupReason::BeforeDeleteAll:
            return QStringLiteral("删除全部商品前");
        case BackupReason::BeforeFreshImport:
            return QStringLiteral("全新导入前");
        case BackupReason::BeforeRestore:
            return QStringLiteral("恢复备份前");
    }
    return {};
}

QString backupFolder(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteDir().filePath(QString::fromUtf16(kBackupFolderName));
}

BackupResult BackUpDatabase(const QString& databasePath, BackupReason reason, const QDateTime& now,
                            const QString& keep) {
    const Connection source = openConnection(databasePath, SQLITE_OPEN_READONLY);
    const std::optional<qint64> rows =
        source ? singleNumber(source.get(),
                              "select (select count(*) from 找链接) + (select count(*) from"
                              " 找链接历史)")
               : std::nullopt;
    if (!rows)
        return failed(
            QStringLiteral("无法读取数据库“%1”：%2")
                .arg(native(databasePath), source ? QString::fromUtf8(sqlite3_errmsg(source.get()))
                                                  : QStringLiteral("无法打开文件")));
    if (*rows == 0) return {BackupResult::Status::NothingToKeep, {}, {}};

    const QString folder = backupFolder(databasePath);
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("无法创建备份文件夹“%1”。").arg(native(folder)));
    QString why;
    BuildFile build(newFileIn(folder, QLatin1String(kBackupTemporary), &why));
    if (build.path().isEmpty()) return failed(failedToWrite(folder, why));
    {
        const Connection target = openConnection(build.path(), SQLITE_OPEN_READWRITE);
        if (!target) return failed(failedToWrite(folder, QStringLiteral("无法打开文件")));
        if (copyDatabase(source.get(), target.get(), &why))
            return failed(failedToWrite(folder, why));
    }
    {
        // The copy carries the live file's write-ahead mode; a backup is one file that needs no
        // log beside it.
        const Connection target = openConnection(build.path(), SQLITE_OPEN_READWRITE);
        if (!target || !exec(target.get(), "PRAGMA journal_mode=DELETE"))
            return failed(failedToWrite(
                folder, target ? QString::fromUtf8(sqlite3_errmsg(target.get())) : QString()));
    }
    // Copies made within one second are numbered, whatever their reason, so that the newest is
    // always known; QFile::rename never replaces a file.
    const std::vector<BackupEntry> existing = entriesOf(databasePath, false);
    const QDateTime second = QDateTime::fromString(
        now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int sequence = 1; sequence < 1000; ++sequence) {
        const bool taken = std::any_of(existing.begin(), existing.end(), [&](const BackupEntry& e) {
            return e.time == second && e.sequence == sequence;
        });
        const QString path =
            QDir(folder).filePath(backupFileName(databasePath, now, sequence, reason));
        if (taken || QFileInfo::exists(path)) continue;
        if (!QFile::rename(build.path(), path)) {
            // Another copy (the day's, made on its own thread) took the name meanwhile.
            if (QFileInfo::exists(path)) continue;
            break;
        }
        build.keep();
        prune(databasePath, path, keep);
        return {BackupResult::Status::Written, path, {}};
    }
    return failed(failedToWrite(folder, QStringLiteral("无法给备份文件命名")));
}

std::vector<BackupEntry> ListBackups(const QString& databasePath) {
    return entriesOf(databasePath, true);
}

bool HasDailyBackup(const QString& databasePath, QDate day) {
    const QString daily = backupReasonText(BackupReason::Daily);
    const std::vector<BackupEntry> entries = entriesOf(databasePath, false);
    return std::any_of(entries.begin(), entries.end(), [&](const BackupEntry& e) {
        return e.reason == daily && e.time.date() == day;
    });
}

RestoreResult RestoreBackup(const QString& databasePath, const QString& backupPath,
                            const QDateTime& now) {
    RestoreResult result;
    const auto fail = [&](RestoreResult::Status status, const QString& error) {
        result.status = status;
        result.error = error;
        return result;
    };
    const QString unreadable =
        QStringLiteral("备份文件“%1”无法读取，或者不是澜舟的数据库，没有恢复！")
            .arg(native(backupPath));

    // A working copy beside the database: the chosen file itself is never changed.
    QString why;
    const QString folder = QFileInfo(databasePath).absolutePath();
    BuildFile work(newFileIn(folder, QLatin1String(kRestoreTemporary), &why));
    if (work.path().isEmpty())
        return fail(RestoreResult::Status::Failed,
                    QStringLiteral("无法在数据库所在的文件夹“%1”中写入临时文件：%2")
                        .arg(native(folder), why));
    // What fails from here on is either the chosen file, which is only read, or the working copy,
    // which is written: the user is told which, since a backup wrongly called unreadable may be
    // deleted.
    const auto notWritten = [&](const QString& words) {
        return fail(RestoreResult::Status::Failed,
                    QStringLiteral(
                        "恢复失败，数据库没有改变：无法在数据库所在的文件夹“%1”中写入恢复用的副本"
                        "（%2）。备份文件没有问题，也没有被改动。")
                        .arg(native(folder), sqliteReason(words)));
    };
    {
        const Connection from = openConnection(backupPath, SQLITE_OPEN_READONLY);
        if (!from || !singleNumber(from.get(), "select count(*) from 找链接"))
            return fail(RestoreResult::Status::Unreadable, unreadable);
        const Connection to = openConnection(work.path(), SQLITE_OPEN_READWRITE);
        if (!to) return notWritten(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
        if (const std::optional<int> code = copyDatabase(from.get(), to.get(), &why))
            return failedReading(*code) ? fail(RestoreResult::Status::Unreadable, unreadable)
                                        : notWritten(why);
    }
    Database copy;  // closes before `work` removes the file
    if (!copy.OpenDatabase(work.path())) {
        const OpenFailure failure = copy.openFailure();
        if (failure == OpenFailure::NotOurs || failure == OpenFailure::NotDatabase)
            return fail(RestoreResult::Status::Unreadable, unreadable);
        return notWritten(copy.openError());
    }
    if (!copy.isWritable()) return notWritten(QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));

    const BackupResult before =
        BackUpDatabase(databasePath, BackupReason::BeforeRestore, now, backupPath);
    if (!before.ok()) return fail(RestoreResult::Status::BackupFailed, before.error);
    result.currentBackup = before.path;

    if (!takeCurrentState(copy, databasePath, &why)) return notWritten(why);

    const auto notRestored = [&](const QString& reason) {
        return fail(RestoreResult::Status::Failed,
                    QStringLiteral("恢复失败，数据库没有改变：") + reason);
    };
    const Connection target = openConnection(databasePath, SQLITE_OPEN_READWRITE);
    if (!target) return notRestored(QStringLiteral("无法打开数据库。"));
    // A database in write-ahead mode takes a copy only of its own page size.
    const std::optional<qint64> livePage = singleNumber(target.get(), "PRAGMA page_size");
    const std::optional<qint64> copyPage = singleNumber(copy.handle(), "PRAGMA page_size");
    if (livePage && copyPage && *livePage != *copyPage) {
        const QByteArray resize = "PRAGMA page_size=" + QByteArray::number(*livePage);
        if (!exec(copy.handle(), "PRAGMA journal_mode=DELETE") ||
            !exec(copy.handle(), resize.constData()) || !exec(copy.handle(), "VACUUM"))
            return notWritten(copy.lastError());
    }
    if (const std::optional<int> code = copyDatabase(copy.handle(), target.get(), &why)) {
        if ((*code & 0xFF) == SQLITE_BUSY || (*code & 0xFF) == SQLITE_LOCKED)
            return notRestored(QStringLiteral("数据库正被其他程序使用，请稍后再试。"));
        return notRestored(QStringLiteral("无法把备份写入数据库（%1）。").arg(sqliteReason(why)));
    }
    result.status = RestoreResult::Status::Restored;
    result.products = singleNumber(target.get(), "select count(*) from 找链接").value_or(0);
    return result;
}

}  // namespace db
