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

// Every column some statement of the program reads or writes. The template's 找链接.是否修改 is
// left out: nothing uses it, so a file without it is still ours.
constexpr ProgramColumn kProgramColumns[] = {
    {"设置", "ID"},
    {"设置", "是否选择商品名称"},
    {"设置", "是否提醒"},
    {"设置", "是否声音"},
    {"设置", "网店名称"},
    {"设置", "窗口横坐标"},
    {"设置", "窗口竖坐标"},
    {"设置", "铃声路径"},
    {"设置", "是否最前"},
    {"设置", "自动隐藏"},
    {"设置", "闹铃信息框"},
    {"设置", "功能键"},
    {"设置", "主热键"},
    {"显示时间", "ID"},
    {"显示时间", "是否启动"},
    {"显示时间", "当前横向位置"},
    {"显示时间", "当前竖向位置"},
    {"显示时间", "随意移动"},
    {"显示时间", "背景时间"},
    {"显示时间", "背景其他"},
    {"显示时间", "颜色时间"},
    {"显示时间", "颜色其他"},
    {"显示时间", "字体时间"},
    {"显示时间", "字体其他"},
    {"显示时间", "效果时间"},
    {"显示时间", "效果其他"},
    {"显示时间", "加粗时间"},
    {"显示时间", "加粗其他"},
    {"显示时间", "大小时间"},
    {"显示时间", "大小其他"},
    {"找链接", "ID"},
    {"找链接", "商品名称"},
    {"找链接", "拼音"},
    {"找链接", "商品网址"},
    {"找链接历史", "ID"},
    {"找链接历史", "商品名称"},
    {"找链接历史", "商品网址"},
    {"闹钟", "ID"},
    {"闹钟", "提醒类型"},
    {"闹钟", "提醒内容"},
    {"闹钟", "提醒日期"},
    {"闹钟", "提醒时间"},
    {"闹钟", "每月时间"},
};

QString columnKey(const QString& table, const QString& column) {
    return QString(table + u'.' + column).toCaseFolded();  // SQLite names ignore ASCII case
}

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

std::span<const ProgramColumn> programColumns() { return kProgramColumns; }

bool hasProgramSchema(Database& db) {
    RecordSet rs =
        db.OpenRecordSet(QStringLiteral("select m.name as t, c.name as c from sqlite_master m,"
                                        " pragma_table_info(m.name) c where m.type='table'"));
    if (!rs.ok()) return false;
    QSet<QString> present;
    for (; !rs.IsEof(); rs.MoveNext())
        present.insert(
            columnKey(rs.ReadText(QStringLiteral("t")), rs.ReadText(QStringLiteral("c"))));
    return std::all_of(std::begin(kProgramColumns), std::end(kProgramColumns),
                       [&](const ProgramColumn& c) {
                           return present.contains(
                               columnKey(QString::fromUtf8(c.table), QString::fromUtf8(c.column)));
                       });
}

DatabasePlace platformDatabasePlace() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
               ? DatabasePlace::ProgramFolderWhileWritable
               : DatabasePlace::DataFolderUnlessPortable;
}

QString databasePathIn(const QString& programDir, const QString& dataDir, DatabasePlace place) {
    const QString fileName = QString::fromUtf16(kDatabaseFileName);
    const QString beside = QDir(programDir).filePath(fileName);
    // A copy beside the program is a portable installation, wherever it runs.
    if (QFileInfo::exists(beside) || dataDir.isEmpty()) return beside;
    const QFileInfo dir(programDir);
    if (place == DatabasePlace::ProgramFolderWhileWritable && dir.isDir() && dir.isWritable())
        return beside;
    return QDir(dataDir).filePath(fileName);
}

QString databasePath() {
    return databasePathIn(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                          platformDatabasePlace());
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
