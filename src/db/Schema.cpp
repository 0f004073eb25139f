#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "db/Leftovers.h"
#include "db/Settings.h"
#include "db/Sqlite.h"
#include "text/PinyinKey.h"

namespace db {

namespace {

// 已告知: a one-time alarm whose moment passed while the program was not running, and the user
// has been told so once. Files from before it gain it when opened; until then (read-only) every
// such alarm reads as not yet told.
#define ALARM_TOLD_COLUMN "已告知 INTEGER NOT NULL DEFAULT 0"

// The tables whose rows the program builds itself; the two settings tables are declared by their
// typed rows (db/Settings.cpp), where their template values are written down once.
constexpr const char* kTables[] = {
    "CREATE TABLE 找链接 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 商品名称 TEXT, 拼音 TEXT,"
    " 商品网址 TEXT, 是否修改 TEXT)",
    "CREATE INDEX 找链接_商品网址 ON 找链接(商品网址)",
    "CREATE TABLE 找链接历史 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 商品名称 TEXT, 商品网址 TEXT)",
    "CREATE TABLE 闹钟 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 提醒类型 TEXT, 提醒内容 TEXT,"
    " 提醒日期 TEXT, 提醒时间 TEXT, 每月时间 INTEGER NOT NULL DEFAULT 0, " ALARM_TOLD_COLUMN ")",
};

// The changes to 找链接, whoever makes them, moved by triggers: a counter (次数) that every insert,
// update and delete moves by one, and a log of the IDs each one touched (找链接变更记录), stamped
// with the counter's new value. A reader holding a copy of the catalogue as of count c reads the
// rows logged after c and knows exactly which rows to read again, instead of reading the whole
// table; a write to another table (the window's place, the clock's look) moves neither. The log
// is trimmed by the reader that folded it (CatalogueSearch); 已清理至 says up to which count rows
// may be gone, so a copy older than that knows it must be built anew. 标识 tells this database
// from any other, for the files that depend on it (the finder's cache of its copy); 缓存标记 is
// the random mark of the cache written last, which that cache carries too: the count alone cannot
// tell this file from an older copy of it put back in its place and changed as often since.
constexpr const char* kChangeCounterTable =
    "CREATE TABLE IF NOT EXISTS 找链接变更 (ID INTEGER PRIMARY KEY CHECK (ID = 1),"
    " 次数 INTEGER NOT NULL, 已清理至 INTEGER NOT NULL DEFAULT 0, 标识 TEXT, 缓存标记 TEXT)";
constexpr const char* kChangeLogTable =
    "CREATE TABLE IF NOT EXISTS 找链接变更记录 (序号 INTEGER NOT NULL, 商品ID INTEGER NOT NULL,"
    " PRIMARY KEY (序号, 商品ID)) WITHOUT ROWID";
constexpr const char* kChangeTriggers[] = {
    "CREATE TRIGGER 找链接_增 AFTER INSERT ON 找链接 BEGIN"
    " UPDATE 找链接变更 SET 次数 = 次数 + 1 WHERE ID = 1;"
    " INSERT OR IGNORE INTO 找链接变更记录 (序号, 商品ID) SELECT 次数, NEW.ID FROM 找链接变更"
    " WHERE ID = 1; END",
    "CREATE TRIGGER 找链接_改 AFTER UPDATE ON 找链接 BEGIN"
    " UPDATE 找链接变更 SET 次数 = 次数 + 1 WHERE ID = 1;"
    " INSERT OR IGNORE INTO 找链接变更记录 (序号, 商品ID) SELECT 次数, OLD.ID FROM 找链接变更"
    " WHERE ID = 1;"
    " INSERT OR IGNORE INTO 找链接变更记录 (序号, 商品ID) SELECT 次数, NEW.ID FROM 找链接变更"
    " WHERE ID = 1 AND NEW.ID IS NOT OLD.ID; END",
    "CREATE TRIGGER 找链接_删 AFTER DELETE ON 找链接 BEGIN"
    " UPDATE 找链接变更 SET 次数 = 次数 + 1 WHERE ID = 1;"
    " INSERT OR IGNORE INTO 找链接变更记录 (序号, 商品ID) SELECT 次数, OLD.ID FROM 找链接变更"
    " WHERE ID = 1; END",
};
constexpr const char* kTriggerNames[] = {"找链接_增", "找链接_改", "找链接_删"};

// Products without a search key: older versions stored none for a product added by hand, and
// initials never find such a product. A file from before gives each of them the key of its name
// once, when it is first opened for writing, and gains the partial index, which then says that it
// has been done (the template has it from the start). The index holds the rows without a key
// alone, so that finding them is one look-up however large the catalogue; a name of blanks alone
// has no key to give.
constexpr const char* kKeylessIndex =
    "CREATE INDEX IF NOT EXISTS 找链接_无拼音 ON 找链接(拼音) WHERE 拼音 IS NULL OR 拼音 = ''";
constexpr const char* kKeylessRows =
    "SELECT ID, 商品名称 FROM 找链接 WHERE (拼音 IS NULL OR 拼音 = '')"
    " AND trim(商品名称, ' \u3000') <> ''";
// From more rows than this, products given their keys at once go without the change log
// (BulkCatalogueChange), as any large change does.
constexpr std::size_t kKeyFillBatch = 4096;

// Keys stored before names were read by words: each hanzi by its one reading in the key table
// (银行卡套 yxkt, where the word gives yhkt). A file from before gives every product whose key is
// the one that rule made for its name the key its name has now, once, when it is first opened for
// writing; a key typed by hand differs from both and stays. The index, empty whatever the rows,
// says that it has been done (the template has it from the start).
constexpr const char* kWordKeysMark =
    "CREATE INDEX IF NOT EXISTS 找链接_词拼音 ON 找链接(ID) WHERE 0";
constexpr const char* kKeyedRows =
    "SELECT ID, 商品名称, 拼音 FROM 找链接"
    " WHERE typeof(商品名称) = 'text' AND typeof(拼音) = 'text' AND 拼音 <> ''";

bool execAll(sqlite3* handle, std::initializer_list<const char*> statements) {
    for (const char* sql : statements)
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    return true;
}

bool hasColumn(sqlite3* handle, const char* table, const char* column) {
    const Statement stmt = prepare(handle, "select 1 from pragma_table_info(?) where name=?");
    if (!stmt) return false;
    sqlite3_bind_text(stmt.get(), 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt.get(), 2, column, -1, SQLITE_STATIC);
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool hasSchemaEntry(sqlite3* handle, const char* type, const char* name) {
    const Statement stmt = prepare(handle, "select 1 from sqlite_master where type=? and name=?");
    if (!stmt) return false;
    sqlite3_bind_text(stmt.get(), 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt.get(), 2, name, -1, SQLITE_STATIC);
    return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool hasTable(sqlite3* handle, const char* table) { return hasSchemaEntry(handle, "table", table); }

// Whether the three triggers are there and write the log.
bool hasLogTriggers(sqlite3* handle) {
    const Statement stmt = prepare(handle,
                                   "select count(*) from sqlite_master where type='trigger' and"
                                   " name in ('找链接_增', '找链接_改', '找链接_删') and"
                                   " sql like '%找链接变更记录%'");
    return stmt && sqlite3_step(stmt.get()) == SQLITE_ROW && sqlite3_column_int(stmt.get(), 0) == 3;
}

bool hasChangeLog(sqlite3* handle) {
    return hasTable(handle, "找链接变更记录") && hasColumn(handle, "找链接变更", "已清理至") &&
           hasColumn(handle, "找链接变更", "标识") && hasColumn(handle, "找链接变更", "缓存标记") &&
           hasLogTriggers(handle);
}

bool dropLogTriggers(sqlite3* handle) {
    for (const char* name : kTriggerNames) {
        const QByteArray drop = QByteArrayLiteral("DROP TRIGGER IF EXISTS ") + name;
        if (!execAll(handle, {drop.constData()})) return false;
    }
    return true;
}

bool createLogTriggers(sqlite3* handle) {
    for (const char* sql : kChangeTriggers)
        if (!execAll(handle, {sql})) return false;
    return true;
}

// Gives a file the counter, the log and their triggers, whatever of them it has: nothing (a file
// older than the counter), the counter alone with triggers that only count, or all of it. Run
// inside one transaction. What was changed before the log existed was never logged: 已清理至
// moves up to the count, so a copy made before knows to build itself anew.
bool installChangeLog(sqlite3* handle) {
    const bool hadLog = hasTable(handle, "找链接变更记录");
    if (!execAll(handle, {kChangeCounterTable})) return false;
    if (!hasColumn(handle, "找链接变更", "已清理至") &&
        !execAll(handle, {"ALTER TABLE 找链接变更 ADD COLUMN 已清理至 INTEGER NOT NULL DEFAULT 0"}))
        return false;
    if (!hasColumn(handle, "找链接变更", "标识") &&
        !execAll(handle, {"ALTER TABLE 找链接变更 ADD COLUMN 标识 TEXT"}))
        return false;
    if (!hasColumn(handle, "找链接变更", "缓存标记") &&
        !execAll(handle, {"ALTER TABLE 找链接变更 ADD COLUMN 缓存标记 TEXT"}))
        return false;
    if (!execAll(handle, {"INSERT OR IGNORE INTO 找链接变更 (ID, 次数, 已清理至) VALUES (1, 0, 0)",
                          "UPDATE 找链接变更 SET 标识 = lower(hex(randomblob(16)))"
                          " WHERE ID = 1 AND (标识 IS NULL OR 标识 = '')",
                          kChangeLogTable}))
        return false;
    if (!hadLog && !execAll(handle, {"UPDATE 找链接变更 SET 已清理至 = 次数 WHERE ID = 1"}))
        return false;
    return hasLogTriggers(handle) || (dropLogTriggers(handle) && createLogTriggers(handle));
}

// The products that have no key and whose names give one: ID and name.
std::vector<std::pair<qint64, QString>> keylessRows(sqlite3* handle) {
    std::vector<std::pair<qint64, QString>> rows;
    const Statement stmt = prepare(handle, kKeylessRows);
    if (!stmt) return rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        rows.emplace_back(
            sqlite3_column_int64(stmt.get(), 0),
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)),
                              sqlite3_column_bytes(stmt.get(), 1)));
    return rows;
}

// Sets each row's key, inside the caller's transaction: more rows than one fill's read as a
// change that has every reader's copy built anew, fewer through the change log.
bool setKeys(Database& db, const std::vector<std::pair<qint64, QByteArray>>& keys) {
    if (keys.empty()) return true;
    std::optional<BulkCatalogueChange> bulk;
    if (keys.size() > kKeyFillBatch && !bulk.emplace(db).active()) return false;
    const Statement update = prepare(db.handle(), "UPDATE 找链接 SET 拼音 = ? WHERE ID = ?");
    if (!update) return false;
    for (const auto& [id, key] : keys) {
        sqlite3_bind_text(update.get(), 1, key.constData(), static_cast<int>(key.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(update.get(), 2, id);
        const int rc = sqlite3_step(update.get());
        sqlite3_reset(update.get());
        if (rc != SQLITE_DONE) return false;
    }
    return !bulk || bulk->finish();
}

// Gives every product without a key the key of its name.
bool fillMissingKeys(Database& db) {
    std::vector<std::pair<qint64, QByteArray>> keys;
    for (const auto& [id, name] : keylessRows(db.handle()))
        keys.emplace_back(id, text::PinyinKeyForName(name).toUtf8());
    return setKeys(db, keys);
}

// Gives every product keyed by the rule of before (kWordKeysMark) the key its name has now.
bool rekeyByWords(Database& db) {
    std::vector<std::pair<qint64, QByteArray>> keys;
    {
        const Statement rows = prepare(db.handle(), kKeyedRows);
        if (!rows) return false;
        sqlite3_stmt* st = rows.get();
        const auto textAt = [st](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                     sqlite3_column_bytes(st, column));
        };
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString name = textAt(1);
            const QString key = textAt(2);
            if (key != text::PinyinKeyForNameByCharacters(name)) continue;
            const QString byWords = text::PinyinKeyForName(name);
            if (byWords != key) keys.emplace_back(sqlite3_column_int64(st, 0), byWords.toUtf8());
        }
        if (rc != SQLITE_DONE) return false;
    }
    return setKeys(db, keys);
}

struct SettingsTable {
    const char16_t* name;
    std::span<const SettingColumn> columns;
    int templateId;
};
const SettingsTable kSettingsTables[] = {
    {kGeneralSettingsTable, generalSettingColumns(), 1},
    {kClockSettingsTable, clockSettingColumns(), 3},
};

bool createSettingsTable(sqlite3* handle, const SettingsTable& t) {
    const QString table = QString::fromUtf16(t.name);
    QString create = QStringLiteral("CREATE TABLE ") + table +
                     QStringLiteral(" (ID INTEGER PRIMARY KEY AUTOINCREMENT");
    QString names = QStringLiteral("ID");
    QString marks = QStringLiteral("?");
    for (const SettingColumn& c : t.columns) {
        const QString name = QString::fromUtf16(c.name);
        create += QStringLiteral(", ") + name + u' ' + QString::fromLatin1(c.declaration);
        names += u',' + name;
        marks += QStringLiteral(",?");
    }
    create += u')';
    if (sqlite3_exec(handle, create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    const Statement insert = prepare(handle, QStringLiteral("INSERT INTO ") + table + u'(' + names +
                                                 QStringLiteral(") VALUES (") + marks + u')');
    if (!insert) return false;
    sqlite3_bind_int(insert.get(), 1, t.templateId);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const QVariant& v = t.columns[i].templateValue;
        const int at = static_cast<int>(i) + 2;
        if (v.isNull()) {
            sqlite3_bind_null(insert.get(), at);
        } else if (v.typeId() == QMetaType::Int) {
            sqlite3_bind_int(insert.get(), at, v.toInt());
        } else {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(insert.get(), at, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

// Every column some statement of the program reads or writes. The template's 找链接.是否修改 is
// left out: nothing uses it, so a file without it is still ours.
constexpr struct {
    const char* table;
    const char* column;
} kCatalogueColumns[] = {
    {"找链接", "ID"},           {"找链接", "商品名称"}, {"找链接", "拼音"},
    {"找链接", "商品网址"},     {"找链接历史", "ID"},   {"找链接历史", "商品名称"},
    {"找链接历史", "商品网址"}, {"闹钟", "ID"},         {"闹钟", "提醒类型"},
    {"闹钟", "提醒内容"},       {"闹钟", "提醒日期"},   {"闹钟", "提醒时间"},
    {"闹钟", "每月时间"},
};

std::vector<ProgramColumn> allProgramColumns() {
    std::vector<ProgramColumn> all;
    for (const SettingsTable& t : kSettingsTables) {
        const QString table = QString::fromUtf16(t.name);
        all.push_back({table, QStringLiteral("ID")});
        for (const SettingColumn& c : t.columns)
            if (!c.addedLater) all.push_back({table, QString::fromUtf16(c.name)});
    }
    for (const auto& c : kCatalogueColumns)
        all.push_back({QString::fromUtf8(c.table), QString::fromUtf8(c.column)});
    return all;
}

QString columnKey(const QString& table, const QString& column) {
    return QString(table + u'.' + column).toCaseFolded();  // SQLite names ignore ASCII case
}

// Empty when the file was written; SQLite's words otherwise.
QString writeSchema(const QString& path) {
    const Connection handle = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!handle) return QStringLiteral("unable to open database file");
    auto exec = [&](const char* sql) {
        return sqlite3_exec(handle.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // WAL is a property of the file, so it is set once here; DELETE-mode journalling is used
    // while the file is private and still being built.
    bool ok = exec("BEGIN");
    for (const SettingsTable& t : kSettingsTables) ok = ok && createSettingsTable(handle.get(), t);
    for (const char* sql : kTables) ok = ok && exec(sql);
    ok = ok && exec(kKeylessIndex) && exec(kWordKeysMark) && installChangeLog(handle.get()) &&
         exec("COMMIT") && exec("PRAGMA journal_mode=WAL");
    return ok ? QString() : QString::fromUtf8(sqlite3_errmsg(handle.get()));
}

}  // namespace

std::span<const ProgramColumn> programColumns() {
    static const std::vector<ProgramColumn> columns = allProgramColumns();
    return columns;
}

bool hasProgramSchema(Database& db) {
    RecordSet rs =
        db.OpenRecordSet(QStringLiteral("select m.name as t, c.name as c from sqlite_master m,"
                                        " pragma_table_info(m.name) c where m.type='table'"));
    if (!rs.ok()) return false;
    QSet<QString> present;
    for (; !rs.IsEof(); rs.MoveNext())
        present.insert(
            columnKey(rs.ReadText(QStringLiteral("t")), rs.ReadText(QStringLiteral("c"))));
    const std::span<const ProgramColumn> wanted = programColumns();
    return std::all_of(wanted.begin(), wanted.end(), [&](const ProgramColumn& c) {
        return present.contains(columnKey(c.table, c.column));
    });
}

namespace {

// The settings columns added after a file was made that the file still lacks.
std::vector<std::pair<QString, const SettingColumn*>> missingLaterColumns(Database& db) {
    std::vector<std::pair<QString, const SettingColumn*>> missing;
    for (const SettingsTable& t : kSettingsTables) {
        const QString table = QString::fromUtf16(t.name);
        for (const SettingColumn& c : t.columns) {
            if (!c.addedLater) continue;
            RecordSet rs =
                db.OpenRecordSet(QStringLiteral("select 1 from pragma_table_info(?) where name=?"),
                                 {table, QString::fromUtf16(c.name)});
            if (rs.ok() && rs.IsEof()) missing.push_back({table, &c});
        }
    }
    return missing;
}

}  // namespace

bool needsUpgrade(Database& db) {
    sqlite3* handle = db.handle();
    return !hasChangeLog(handle) || !missingLaterColumns(db).empty() ||
           !hasColumn(handle, "闹钟", "已告知") ||
           !hasSchemaEntry(handle, "index", "找链接_无拼音") ||
           !hasSchemaEntry(handle, "index", "找链接_词拼音");
}

bool upgradeSchema(Database& db) {
    if (!installChangeLog(db.handle())) return false;
    if (!hasSchemaEntry(db.handle(), "index", "找链接_词拼音") &&
        (!execAll(db.handle(), {kWordKeysMark}) || !rekeyByWords(db)))
        return false;
    if (!hasSchemaEntry(db.handle(), "index", "找链接_无拼音") &&
        (!execAll(db.handle(), {kKeylessIndex}) || !fillMissingKeys(db)))
        return false;
    if (!hasColumn(db.handle(), "闹钟", "已告知") &&
        !execAll(db.handle(), {"ALTER TABLE 闹钟 ADD COLUMN " ALARM_TOLD_COLUMN}))
        return false;
    for (const auto& [table, c] : missingLaterColumns(db))
        if (!db.ExecuteSql(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                           QString::fromUtf16(c->name) + u' ' +
                           QString::fromLatin1(c->declaration)))
            return false;
    return true;
}

qint64 catalogueChangeCount(Database& db) { return readChangeLog(db.handle()).count; }

ChangeLogState readChangeLog(sqlite3* handle) {
    ChangeLogState state;
    {
        const Statement stmt =
            prepare(handle, "select 次数, 已清理至, 标识 from 找链接变更 where ID=1");
        if (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
            state.count = sqlite3_column_int64(stmt.get(), 0);
            state.trimmedThrough = sqlite3_column_int64(stmt.get(), 1);
            const auto* identity =
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2));
            state.identity = identity ? QByteArray(identity) : QByteArray();
            state.hasLog = !state.identity.isEmpty();
            // Apart: a file opened read-only may lack the column, and keeps its log without it.
            const Statement mark = prepare(handle, "select 缓存标记 from 找链接变更 where ID=1");
            if (mark && sqlite3_step(mark.get()) == SQLITE_ROW)
                if (const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(mark.get(), 0)))
                    state.cacheMark = QByteArray(text);
            return state;
        }
    }
    // A file whose counter came before the log (opened read-only, so not upgraded).
    const Statement stmt = prepare(handle, "select 次数 from 找链接变更 where ID=1");
    if (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
        state.count = sqlite3_column_int64(stmt.get(), 0);
    return state;
}

namespace {

bool trimLog(sqlite3* handle, qint64 through, const QByteArray* cacheMark) {
    // One transaction: the mark never says more is gone than is, nor less.
    if (!execAll(handle, {"BEGIN IMMEDIATE"})) return false;
    const Statement mark = prepare(
        handle, "update 找链接变更 set 已清理至 = max(已清理至, ?1) where ID = 1 and 次数 >= ?1");
    const Statement trim = prepare(handle, "delete from 找链接变更记录 where 序号 <= ?");
    const Statement cache =
        cacheMark ? prepare(handle, "update 找链接变更 set 缓存标记 = ? where ID = 1") : nullptr;
    bool ok = mark && trim && (!cacheMark || cache);
    if (ok) {
        sqlite3_bind_int64(mark.get(), 1, through);
        sqlite3_bind_int64(trim.get(), 1, through);
        ok = sqlite3_step(mark.get()) == SQLITE_DONE && sqlite3_changes(handle) == 1 &&
             sqlite3_step(trim.get()) == SQLITE_DONE;
    }
    if (ok && cacheMark) {
        sqlite3_bind_text(cache.get(), 1, cacheMark->constData(),
                          static_cast<int>(cacheMark->size()), SQLITE_STATIC);
        ok = sqlite3_step(cache.get()) == SQLITE_DONE && sqlite3_changes(handle) == 1;
    }
    if (ok && execAll(handle, {"COMMIT"})) return true;
    execAll(handle, {"ROLLBACK"});
    return false;
}

}  // namespace

bool trimChangeLog(sqlite3* handle, qint64 through) { return trimLog(handle, through, nullptr); }

bool trimChangeLogForCache(sqlite3* handle, qint64 through, const QByteArray& cacheMark) {
    return !cacheMark.isEmpty() && trimLog(handle, through, &cacheMark);
}

BulkCatalogueChange::BulkCatalogueChange(Database& db)
    : db_(db), active_(dropLogTriggers(db.handle())) {}

bool BulkCatalogueChange::finish() {
    if (!active_) return false;
    active_ = false;
    sqlite3* handle = db_.handle();
    if (!execAll(handle, {"UPDATE 找链接变更 SET 次数 = 次数 + 1 WHERE ID = 1"}) ||
        sqlite3_changes(handle) != 1 ||
        !execAll(handle, {"UPDATE 找链接变更 SET 已清理至 = 次数 WHERE ID = 1",
                          "DELETE FROM 找链接变更记录"}))
        return false;
    return createLogTriggers(handle);
}

DatabasePlace platformDatabasePlace(const QString& programDir) {
    const bool unpacked =
        QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows &&
        !QFileInfo::exists(
            QDir(programDir).filePath(QString::fromUtf16(kInstalledMarkerFileName)));
    return unpacked ? DatabasePlace::ProgramFolderWhileWritable
                    : DatabasePlace::DataFolderUnlessPortable;
}

namespace {

// Whether a file can be made in `folder`, found by making one: Qt reads no Windows access list by
// default, so a folder under C:\Program Files, where a user may not write, passes for writable.
bool takesNewFiles(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QLatin1String(kFolderProbeTemporary)));
    return probe.open();
}

}  // namespace

QString databasePathIn(const QString& programDir, const QString& dataDir, DatabasePlace place) {
    const QString fileName = QString::fromUtf16(kDatabaseFileName);
    const QString beside = QDir(programDir).filePath(fileName);
    // A copy beside the program is a portable installation, wherever it runs.
    if (QFileInfo::exists(beside) || dataDir.isEmpty()) return beside;
    if (place == DatabasePlace::ProgramFolderWhileWritable && takesNewFiles(programDir))
        return beside;
    return QDir(dataDir).filePath(fileName);
}

QString databasePath() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return databasePathIn(programDir,
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                          platformDatabasePlace(programDir));
}

TemplateResult createFromTemplate(const QString& path, FileProblem* problem) {
    const QFileInfo target(path);
    if (target.exists()) return TemplateResult::AlreadyThere;
    const QString folder = target.absolutePath();
    const auto fail = [&](const QString& cause, const QString& advice) {
        if (problem) *problem = {cause, advice};
        return TemplateResult::Failed;
    };
    const QString again = QStringLiteral("，再重新启动澜舟。");
    const QString checkFolder = QStringLiteral("请检查这个文件夹和磁盘空间") + again;
    const QString mayWrite =
        QStringLiteral("请让当前用户可以写入这个文件夹（修改它的权限或所有者）") + again;
    // A link whose file is gone: whatever is made goes where it points, or nowhere.
    if (target.isSymLink())
        return fail(QStringLiteral("这是指向“%1”的链接，而它指向的文件不存在。")
                        .arg(QDir::toNativeSeparators(target.symLinkTarget())),
                    QStringLiteral("请删除这个链接，或者把数据库文件放到它指向的地方") + again);
    if (!QDir().mkpath(folder)) {
        // The nearest folder above that is there says why.
        QFileInfo above(folder);
        while (!above.exists() && !above.isRoot() &&
               above.absolutePath() != above.absoluteFilePath())
            above = QFileInfo(above.absolutePath());
        const QString there = QDir::toNativeSeparators(above.absoluteFilePath());
        if (above.exists() && !above.isDir())
            return fail(QStringLiteral("“%1”是一个文件，不是文件夹，数据库所在的文件夹无法建立。")
                            .arg(there),
                        QStringLiteral("请把这个文件移到别处或改名") + again);
        if (above.isDir() && !above.isWritable())
            return fail(QStringLiteral("没有在文件夹“%1”中新建文件夹的权限。").arg(there),
                        mayWrite);
        return fail(QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder)),
                    checkFolder);
    }

    QString tempPath;
    {
        QTemporaryFile temp(folder + u'/' + QLatin1String(kTemplateTemporary));
        temp.setAutoRemove(false);
        if (!temp.open()) {
            if (!QFileInfo(folder).isWritable())
                return fail(QStringLiteral("没有在文件夹“%1”中新建文件的权限。")
                                .arg(QDir::toNativeSeparators(folder)),
                            mayWrite);
            return fail(QStringLiteral("无法在文件夹“%1”中新建文件（%2）。")
                            .arg(QDir::toNativeSeparators(folder), temp.errorString()),
                        checkFolder);
        }
        tempPath = temp.fileName();
    }
    const auto discard = [&] { removeWithSideFiles(tempPath); };
    if (const QString words = writeSchema(tempPath); !words.isEmpty()) {
        discard();
        return fail(QStringLiteral("新的数据库无法写入（%1）。").arg(sqliteReason(words)),
                    checkFolder);
    }
    // QFile::rename never replaces an existing file, so a database made meanwhile by another
    // copy of the program stays as it is.
    QFile temp(tempPath);
    if (!temp.rename(path)) {
        const QString why = temp.errorString();
        discard();
        if (QFileInfo::exists(path)) return TemplateResult::AlreadyThere;
        return fail(QStringLiteral("新的数据库无法改名为“%1”（%2）。").arg(target.fileName(), why),
                    checkFolder);
    }
    return TemplateResult::Created;
}

}  // namespace db
