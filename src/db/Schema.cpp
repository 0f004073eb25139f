#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "db/Database.h"
#include "db/Sqlite.h"

namespace db {

namespace {

constexpr const char* kSchema[] = {
    "CREATE TABLE 设置 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 是否选择商品名称 INTEGER NOT NULL "
    "DEFAULT 0,"
    " 是否提醒 INTEGER NOT NULL DEFAULT 0, 是否声音 INTEGER NOT NULL DEFAULT 0, 网店名称 TEXT,"
    " 窗口横坐标 TEXT, 窗口竖坐标 TEXT, 铃声路径 TEXT, 是否最前 INTEGER NOT NULL DEFAULT 0,"
    " 自动隐藏 INTEGER NOT NULL DEFAULT 0, 闹铃信息框 INTEGER NOT NULL DEFAULT 0, 功能键 TEXT, "
    "主热键 TEXT)",
    "CREATE TABLE 显示时间 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 是否启动 INTEGER NOT NULL "
    "DEFAULT 0,"
    " 当前横向位置 INTEGER, 当前竖向位置 TEXT, 随意移动 TEXT, 背景时间 TEXT, 背景其他 TEXT, "
    "颜色时间 TEXT,"
    " 颜色其他 TEXT, 字体时间 TEXT, 字体其他 TEXT, 效果时间 TEXT, 效果其他 TEXT, 加粗时间 TEXT,"
    " 加粗其他 TEXT, 大小时间 TEXT, 大小其他 TEXT)",
    "CREATE TABLE 找链接 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 商品名称 TEXT, 拼音 TEXT, 商品网址 "
    "TEXT,"
    " 是否修改 TEXT)",
    "CREATE INDEX 找链接_商品网址 ON 找链接(商品网址)",
    "CREATE TABLE 找链接历史 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 商品名称 TEXT, 商品网址 TEXT)",
    "CREATE TABLE 闹钟 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 提醒类型 TEXT, 提醒内容 TEXT, "
    "提醒日期 TEXT,"
    " 提醒时间 TEXT, 每月时间 INTEGER NOT NULL DEFAULT 0)",
    "INSERT INTO 设置 (ID, 是否选择商品名称, 是否提醒, 是否声音, 网店名称, 窗口横坐标, 窗口竖坐标, "
    "铃声路径,"
    " 是否最前, 自动隐藏, 闹铃信息框, 功能键, 主热键)"
    " VALUES (1, 1, 1, 1, NULL, '220', '223', NULL, 1, 1, 1, '0', '192')",
    "INSERT INTO 显示时间 (ID, 是否启动, 当前横向位置, 当前竖向位置, 随意移动, 背景时间, 背景其他, "
    "颜色时间,"
    " 颜色其他, 字体时间, 字体其他, 效果时间, 效果其他, 加粗时间, 加粗其他, 大小时间, 大小其他)"
    " VALUES (3, 0, 300, '0', '真', '6447714', '12632256', '15527148', '16736866', '华文中宋', "
    "'新宋体',"
    " '3', '0', '真', '假', '24', '9')",
};

constexpr const char* kTables[] = {"设置", "显示时间", "找链接", "找链接历史", "闹钟"};

bool writeSchema(const QString& path) {
    const Connection handle = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!handle) return false;
    auto exec = [&](const char* sql) {
        return sqlite3_exec(handle.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // WAL is a property of the file, so it is set once here; DELETE-mode journalling is used
    // while the file is private and still being built.
    if (!exec("BEGIN")) return false;
    for (const char* sql : kSchema)
        if (!exec(sql)) return false;
    if (!exec("COMMIT")) return false;
    return exec("PRAGMA journal_mode=WAL");
}

}  // namespace

bool hasProgramSchema(Database& db) {
    RecordSet rs =
        db.OpenRecordSet(QStringLiteral("select name from sqlite_master where type='table'"));
    if (!rs.ok()) return false;
    int found = 0;
    for (; !rs.IsEof(); rs.MoveNext())
        for (const char* table : kTables)
            if (rs.ReadText(QStringLiteral("name")) == QString::fromUtf8(table)) ++found;
    return found == static_cast<int>(std::size(kTables));
}

QString databasePathIn(const QString& programDir, const QString& fallbackDir) {
    const QFileInfo dir(programDir);
    const QString inProgramDir = QDir(programDir).filePath(QString::fromUtf16(kDatabaseFileName));
    if (QFileInfo::exists(inProgramDir) || (dir.isDir() && dir.isWritable())) return inProgramDir;
    return QDir(fallbackDir).filePath(QString::fromUtf16(kDatabaseFileName));
}

QString databasePath() {
    return databasePathIn(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

TemplateResult createFromTemplate(const QString& path) {
    if (QFileInfo::exists(path)) return TemplateResult::AlreadyThere;
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) return TemplateResult::Failed;

    QString tempPath;
    {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.lanzhou-new-XXXXXX.db"));
        temp.setAutoRemove(false);
        if (!temp.open()) return TemplateResult::Failed;
        tempPath = temp.fileName();
    }
    auto discard = [&] {
        QFile::remove(tempPath);
        QFile::remove(tempPath + QStringLiteral("-wal"));
        QFile::remove(tempPath + QStringLiteral("-shm"));
    };
    if (!writeSchema(tempPath)) {
        discard();
        return TemplateResult::Failed;
    }
    // QFile::rename never replaces an existing file, so a database made meanwhile by another
    // copy of the program stays as it is.
    if (!QFile::rename(tempPath, path)) {
        discard();
        return QFileInfo::exists(path) ? TemplateResult::AlreadyThere : TemplateResult::Failed;
    }
    return TemplateResult::Created;
}

}  // namespace db
