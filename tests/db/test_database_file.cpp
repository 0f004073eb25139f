// The database file itself: where it lives, a file or folder that cannot be written, and a file
// whose tables lack the program's columns. Real files in temporary folders; under root the
// process gives up writing past permissions first, so read-only means what it means for a user.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <optional>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Settings.h"
#include "db/Sqlite.h"
#include "support/Unprivileged.h"
#include "support/WriteProtect.h"
#include "text/PinyinKey.h"

using testsupport::kNoReadOnlyFolders;
using testsupport::WriteProtect;

using db::DatabasePlace;

Q_DECLARE_METATYPE(db::DatabasePlace)

namespace {

const QString kFileName = QString::fromUtf16(db::kDatabaseFileName);

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool makeFile(const QString& path, const QByteArray& bytes = {}) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A template database with one product, closed so that everything is in the one file.
bool makeCatalogue(const QString& path) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created) return false;
    db::Database db;
    return db.OpenDatabase(path) &&
           db.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 商品网址) values (?, ?)"),
                         {QStringLiteral("中国结"), QStringLiteral("http://item.example/1")});
}

// Rebuilds `table` without `column`, keeping its rows, as an older or foreign file would be.
bool dropColumn(const QString& path, const QString& table, const QString& column) {
    db::Database db;
    if (!db.OpenDatabase(path)) return false;
    QStringList keep;
    for (db::RecordSet rs =
             db.OpenRecordSet(QStringLiteral("select name from pragma_table_info(?)"), {table});
         !rs.IsEof(); rs.MoveNext())
        if (rs.ReadText(QStringLiteral("name")) != column)
            keep << rs.ReadText(QStringLiteral("name"));
    db::Transaction tx(db);
    return db.ExecuteSql(QStringLiteral("create table 旧表 as select ") + keep.join(u',') +
                         QStringLiteral(" from ") + table) &&
           db.ExecuteSql(QStringLiteral("drop table ") + table) &&
           db.ExecuteSql(QStringLiteral("alter table 旧表 rename to ") + table) && tx.commit();
}

}  // namespace

class DatabaseFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

    void theDatabaseLivesInTheDataFolderUnlessACopySitsBesideTheProgram_data() {
        QTest::addColumn<DatabasePlace>("place");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("programFolderWritable");
        QTest::addColumn<bool>("besideProgram");
        const auto onLinux = DatabasePlace::DataFolderUnlessPortable;
        const auto onWindows = DatabasePlace::ProgramFolderWhileWritable;
        QTest::newRow("linux: fresh run") << onLinux << false << true << false;
        QTest::newRow("linux: portable copy") << onLinux << true << true << true;
        QTest::newRow("linux: portable copy, read-only folder") << onLinux << true << false << true;
        QTest::newRow("windows: fresh run") << onWindows << false << true << true;
        QTest::newRow("windows: fresh run, read-only folder")
            << onWindows << false << false << false;
        QTest::newRow("windows: copy in a read-only folder") << onWindows << true << false << true;
    }
    void theDatabaseLivesInTheDataFolderUnlessACopySitsBesideTheProgram() {
        QFETCH(DatabasePlace, place);
        QFETCH(bool, portable);
        QFETCH(bool, programFolderWritable);
        QFETCH(bool, besideProgram);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin"));
        const QString data = dir.filePath(QStringLiteral("data/lanzhou"));
        QVERIFY(QDir().mkpath(program));
        if (portable) QVERIFY(makeCatalogue(QDir(program).filePath(kFileName)));
        std::optional<WriteProtect> readOnly;
        if (!programFolderWritable) {
            readOnly.emplace(program);
            if (!readOnly->folderRefusesNewFiles()) QSKIP(kNoReadOnlyFolders);
        }

        const QString path = db::databasePathIn(program, data, place);
        QCOMPARE(path, QDir(besideProgram ? program : data).filePath(kFileName));
        // A fresh run makes the file there, and only there.
        if (!portable) {
            QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
            QVERIFY(!QFileInfo::exists(QDir(besideProgram ? data : program).filePath(kFileName)));
        }
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
    }

    // Linux: the user's data folder; Windows: beside the program, as the test's own folder takes
    // new files.
    void thisProcessFollowsItsSystemsRule() {
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")).toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("lanzhou"));
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows) {
            QCOMPARE(db::platformDatabasePlace(QCoreApplication::applicationDirPath()),
                     DatabasePlace::ProgramFolderWhileWritable);
            QCOMPARE(db::databasePath(), beside);
            QCOMPARE(
                QDir(QCoreApplication::applicationDirPath())
                    .entryList({QStringLiteral(".lanzhou-probe-*")}, QDir::Files | QDir::Hidden),
                QStringList());
            return;
        }
        const QString expected =
            QFileInfo::exists(beside)  // someone's portable copy beside the test binary
                ? beside
                : dir.filePath(QStringLiteral("share/lanzhou/") + kFileName);
        QCOMPARE(db::platformDatabasePlace(QCoreApplication::applicationDirPath()),
                 DatabasePlace::DataFolderUnlessPortable);
        QCOMPARE(db::databasePath(), expected);
    }

    // The installer leaves its file beside the program: an installed Windows copy keeps its
    // database in the user's data folder even though its own folder takes new files; one
    // unpacked from the zip keeps it beside itself. Linux has the one rule.
    void anInstalledCopyKeepsItsDatabaseInTheDataFolder_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<DatabasePlace>("onWindows");
        QTest::newRow("installed") << true << DatabasePlace::DataFolderUnlessPortable;
        QTest::newRow("unpacked") << false << DatabasePlace::ProgramFolderWhileWritable;
    }
    void anInstalledCopyKeepsItsDatabaseInTheDataFolder() {
        QFETCH(bool, installed);
        QFETCH(DatabasePlace, onWindows);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("Programs/lanzhou"));
        const QString data = dir.filePath(QStringLiteral("AppData/lanzhou"));
        QVERIFY(QDir().mkpath(program));
        if (installed)
            QVERIFY(makeFile(QDir(program).filePath(
                QString::fromUtf16(db::kInstalledMarkerFileName))));
        const bool windows =
            QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
        const DatabasePlace place = db::platformDatabasePlace(program);
        QCOMPARE(place, windows ? onWindows : DatabasePlace::DataFolderUnlessPortable);
        const bool besideProgram = place == DatabasePlace::ProgramFolderWhileWritable;
        const QString path = db::databasePathIn(program, data, place);
        QCOMPARE(path, QDir(besideProgram ? program : data).filePath(kFileName));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        QVERIFY(!QFileInfo::exists(QDir(besideProgram ? data : program).filePath(kFileName)));
    }

    void aFileThatCannotBeWrittenOpensReadOnly_data() {
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("writable") << false << false;
        QTest::newRow("read-only file") << true << false;
        QTest::newRow("read-only folder") << false << true;
        QTest::newRow("both") << true << true;
    }
    void aFileThatCannotBeWrittenOpensReadOnly() {
        QFETCH(bool, fileReadOnly);
        QFETCH(bool, folderReadOnly);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("shop"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(kFileName);
        QVERIFY(makeCatalogue(path));
        const QByteArray before = fileHash(path);
        std::optional<WriteProtect> file, folderGuard;
        if (fileReadOnly) file.emplace(path);
        if (folderReadOnly) {
            folderGuard.emplace(folder);
            if (!folderGuard->folderRefusesNewFiles()) QSKIP(kNoReadOnlyFolders);
        }
        const bool writable = !fileReadOnly && !folderReadOnly;
        {
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QCOMPARE(db.isWritable(), writable);
            // Reading works either way.
            QCOMPARE(db.OpenRecordSet(QStringLiteral("select * from 找链接"))
                         .ReadText(QStringLiteral("商品名称")),
                     QStringLiteral("中国结"));
            QCOMPARE(db.OpenRecordSet(QStringLiteral("select * from 设置"))
                         .ReadText(QStringLiteral("窗口横坐标")),
                     QStringLiteral("220"));
            // Writes fail and say so, one statement or a transaction.
            QCOMPARE(db.ExecuteSql(QStringLiteral("update 设置 set 窗口横坐标='5'")), writable);
            db::Transaction tx(db);
            QCOMPARE(tx.active(), writable);
            if (writable) db.ExecuteSql(QStringLiteral("update 设置 set 窗口横坐标='220'"));
            QCOMPARE(tx.commit(), writable);
        }
        if (!writable) QCOMPARE(fileHash(path), before);
        if (folderReadOnly)  // nothing could be left beside it either
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{kFileName});
    }

    void aFileWhoseTablesLackTheProgramsColumnsIsRefusedAndUntouched_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ours");
        for (const db::ProgramColumn& c : db::programColumns()) {
            QTest::addRow("%s without %s", qPrintable(c.table), qPrintable(c.column))
                << c.table << c.column << false;
        }
        // Made by the template but used by nothing.
        QTest::newRow("找链接 without 是否修改") << "找链接"
                                                 << "是否修改" << true;
    }
    void aFileWhoseTablesLackTheProgramsColumnsIsRefusedAndUntouched() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, ours);
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(makeCatalogue(path));
        QVERIFY(dropColumn(path, table, column));
        const QByteArray before = fileHash(path);

        db::Database db;
        QCOMPARE(db.OpenDatabase(path), ours);
        QCOMPARE(db.isOpen(), ours);
        // A file that is ours is opened as usual: one from before the catalogue's change
        // counter gains it (recreating 找链接 here took its triggers). One that is not ours
        // stays byte for byte as it was.
        if (ours) QVERIFY(!db::needsUpgrade(db));
        db.CloseDatabase();
        if (!ours) QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kFileName});
    }

    // A file from before the catalogue's change counter, the smart-pinyin and ~ switches, the
    // mark of missed alarms told and the clock's own time server gains them when opened; the
    // counter then moves with every insert, update and delete of 找链接, whoever makes them,
    // the switches are on, the stored alarms are kept, none told yet, and the server is empty.
    void anOlderFileGainsTheChangeCounter() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(makeCatalogue(path));
        {
            db::Database old;
            QVERIFY(old.OpenDatabase(path));
            for (const char* sql :
                 {"drop trigger 找链接_增", "drop trigger 找链接_改", "drop trigger 找链接_删",
                  "drop table 找链接变更", "alter table 设置 drop column 拼音智能匹配",
                  "alter table 闹钟 drop column 已告知",
                  "insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间) values"
                  " ('临时提醒', '旧的', '2011年10月04日', '08:00:00')",
                  "alter table 显示时间 drop column 时间服务器",
                  "alter table 设置 drop column 波浪键热键"})
                QVERIFY(old.ExecuteSql(QString::fromUtf8(sql)));
        }
        {
            // Read-only, it cannot gain it: readers are told there is none.
            WriteProtect readOnly(path);
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QVERIFY(db::needsUpgrade(db));
            QCOMPARE(db::catalogueChangeCount(db), -1);
            db::GeneralSettings settings(db);
            QVERIFY(settings.load());
            // The template's values while the columns are missing.
            QVERIFY(settings.smartPinyin());
            QVERIFY(settings.tildeHotKey());
            db::ClockSettings clock(db);
            QVERIFY(clock.load());
            QCOMPARE(clock.timeServer(), QString());  // the built-in servers
        }
        // SQLite's Unix VFS made the log files with the database's read-only mode; while they
        // stay so the file still opens read-only (and says so), and once the user gives them
        // write permission back too it is writable again. Its Windows VFS makes them writable.
        if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows) {
            db::Database stillReadOnly;
            QVERIFY(stillReadOnly.OpenDatabase(path));
            QVERIFY(!stillReadOnly.isWritable());
        }
        for (const QString& log :
             QStringList{path + QStringLiteral("-shm"), path + QStringLiteral("-wal")})
            if (QFileInfo::exists(log))
                QFile::setPermissions(log, QFile::permissions(log) | QFile::WriteOwner);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        QVERIFY(!db::needsUpgrade(db));
        QCOMPARE(
            db.OpenRecordSet(QStringLiteral("select 拼音智能匹配 from 设置")).ReadColumn(0).toInt(),
            1);
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select 提醒内容 || 已告知 from 闹钟"))
                     .ReadColumn(0)
                     .toString(),
                 QStringLiteral("旧的0"));
        // The clock's own time server, empty, and kept once set.
        db::ClockSettings clock(db);
        QVERIFY(clock.load());
        QCOMPARE(clock.timeServer(), QString());
        QVERIFY(clock.setTimeServer(QStringLiteral("ntp.example.cn")));
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select 时间服务器 from 显示时间"))
                     .ReadText(QStringLiteral("时间服务器")),
                 QStringLiteral("ntp.example.cn"));
        QCOMPARE(
            db.OpenRecordSet(QStringLiteral("select 波浪键热键 from 设置")).ReadColumn(0).toInt(), 1);
        const qint64 start = db::catalogueChangeCount(db);
        QCOMPARE(start, 0);
        QCOMPARE(
            db.OpenRecordSet(QStringLiteral("select count(*) from 找链接")).ReadColumn(0).toInt(),
            1);
        db::Database other;
        QVERIFY(other.OpenDatabase(path));
        QVERIFY(
            other.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称) values ('a'), ('b')")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 找链接 set 拼音='x' where 商品名称='a'")));
        QVERIFY(other.ExecuteSql(QStringLiteral("delete from 找链接 where 商品名称='b'")));
        QCOMPARE(db::catalogueChangeCount(db), start + 4);
        QVERIFY(other.ExecuteSql(QStringLiteral("update 设置 set 网店名称='x'")));
        QCOMPARE(db::catalogueChangeCount(db), start + 4);
    }

    // A file whose counter came before the change log (three triggers that only count) gains
    // the log when opened: the old triggers are replaced in the same transaction, everything
    // before now counts as trimmed (it was never logged), and from then on every insert, update
    // and delete logs the IDs it touched under the count it reached. Read-only, the file keeps
    // its counter and readers are told it has no log.
    void aFileWithTheCounterAloneGainsTheLog() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(makeCatalogue(path));
        {
            db::Database old;
            QVERIFY(old.OpenDatabase(path));
            for (const char* sql :
                 {"drop trigger 找链接_增", "drop trigger 找链接_改", "drop trigger 找链接_删",
                  "drop table 找链接变更", "drop table 找链接变更记录",
                  "create table 找链接变更 (ID INTEGER PRIMARY KEY CHECK (ID = 1),"
                  " 次数 INTEGER NOT NULL)",
                  "insert into 找链接变更 (ID, 次数) values (1, 7)",
                  "create trigger 找链接_增 after insert on 找链接"
                  " begin update 找链接变更 set 次数 = 次数 + 1; end",
                  "create trigger 找链接_改 after update on 找链接"
                  " begin update 找链接变更 set 次数 = 次数 + 1; end",
                  "create trigger 找链接_删 after delete on 找链接"
                  " begin update 找链接变更 set 次数 = 次数 + 1; end"})
                QVERIFY2(old.ExecuteSql(QString::fromUtf8(sql)), sql);
        }
        {
            WriteProtect readOnly(path);
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QVERIFY(!db.isWritable());
            QVERIFY(db::needsUpgrade(db));
            const db::ChangeLogState state = db::readChangeLog(db.handle());
            QCOMPARE(state.count, 7);
            QVERIFY(!state.hasLog);
        }
        for (const QString& log :
             QStringList{path + QStringLiteral("-shm"), path + QStringLiteral("-wal")})
            if (QFileInfo::exists(log))
                QFile::setPermissions(log, QFile::permissions(log) | QFile::WriteOwner);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        QVERIFY(db.isWritable());
        QVERIFY(!db::needsUpgrade(db));
        const db::ChangeLogState upgraded = db::readChangeLog(db.handle());
        QCOMPARE(upgraded.count, 7);
        QCOMPARE(upgraded.trimmedThrough, 7);
        QVERIFY(upgraded.hasLog);
        QCOMPARE(upgraded.identity.size(), 32);
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select count(*) from sqlite_master where"
                                                 " type='trigger' and sql like '%找链接变更记录%'"))
                     .ReadColumn(0)
                     .toInt(),
                 3);

        db::Database other;
        QVERIFY(other.OpenDatabase(path));
        QVERIFY(
            other.ExecuteSql(QStringLiteral("insert into 找链接 (ID, 商品名称) values (50, 'a'),"
                                            " (51, 'b')")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 找链接 set 拼音='x' where ID=50")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 找链接 set ID=60 where ID=51")));
        QVERIFY(other.ExecuteSql(QStringLiteral("delete from 找链接 where ID=50")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 设置 set 网店名称='x'")));
        QCOMPARE(db::readChangeLog(db.handle()).count, 12);
        db::RecordSet logged = db.OpenRecordSet(
            QStringLiteral("select 序号, 商品ID from 找链接变更记录 order by 序号, 商品ID"));
        QStringList rows;
        for (; !logged.IsEof(); logged.MoveNext())
            rows << logged.ReadText(QStringLiteral("序号")) + u':' +
                        logged.ReadText(QStringLiteral("商品ID"));
        QCOMPARE(rows, (QStringList{QStringLiteral("8:50"), QStringLiteral("9:51"),
                                    QStringLiteral("10:50"), QStringLiteral("11:51"),
                                    QStringLiteral("11:60"), QStringLiteral("12:50")}));
        // Opening it again changes nothing: the upgrade is made once.
        db.CloseDatabase();
        QVERIFY(db.OpenDatabase(path));
        QCOMPARE(db::readChangeLog(db.handle()).trimmedThrough, 7);
        QCOMPARE(db::readChangeLog(db.handle()).identity, upgraded.identity);
    }

    // Products added by hand in older versions have no key, so initials never find them. A file
    // from before gives each of them the key of its name once, in the one transaction of its
    // upgrade: through the change log, so that a reader's copy (or its cache file) reads those
    // rows again; a name of blanks has none to give. Read-only, nothing changes. A row stored
    // without a key afterwards, by another program, stays as it is.
    void anOlderFileGivesItsProductsTheirKeysOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        {
            db::Database old;
            QVERIFY(old.OpenDatabase(path));
            QVERIFY(old.ExecuteSql(QStringLiteral(
                "insert into 找链接 (ID, 商品名称, 拼音, 商品网址) values"
                " (1, '蓝牙耳机', NULL, 'http://a/1'), (2, '3M 网卡', '', 'http://a/2'),"
                " (3, '无线网卡', 'wxwk', 'http://a/3'), (4, '  ', NULL, 'http://a/4'),"
                " (5, '\u3000', '', 'http://a/5'), (6, NULL, NULL, 'http://a/6')")));
            QVERIFY(old.ExecuteSql(QStringLiteral("drop index 找链接_无拼音")));
        }
        const auto keys = [](db::Database& db) {
            QStringList out;
            for (db::RecordSet rs = db.OpenRecordSet(
                     QStringLiteral("select coalesce(拼音, '<null>') from 找链接 order by ID"));
                 !rs.IsEof(); rs.MoveNext())
                out << rs.ReadColumn(0).toString();
            return out;
        };
        const QStringList before = {QStringLiteral("<null>"), QString(), QStringLiteral("wxwk"),
                                    QStringLiteral("<null>"), QString(), QStringLiteral("<null>")};
        const QStringList after = {QStringLiteral("ly耳j"),
                                   QStringLiteral("3Mwk"),
                                   QStringLiteral("wxwk"),
                                   QStringLiteral("<null>"),
                                   QString(),
                                   QStringLiteral("<null>")};
        qint64 counted = 0;
        {
            WriteProtect readOnly(path);
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QVERIFY(!db.isWritable());
            QVERIFY(db::needsUpgrade(db));
            QCOMPARE(keys(db), before);
            counted = db::catalogueChangeCount(db);
        }
        for (const QString& log :
             QStringList{path + QStringLiteral("-shm"), path + QStringLiteral("-wal")})
            if (QFileInfo::exists(log))
                QFile::setPermissions(log, QFile::permissions(log) | QFile::WriteOwner);

        // An update that fails halfway (a trigger another program left) leaves the file as it
        // was, and the file still opens.
        const db::Connection other = db::openConnection(path, SQLITE_OPEN_READWRITE);
        const auto run = [&other](const char* sql) {
            return sqlite3_exec(other.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        QVERIFY(
            run("create trigger 不许改 before update of 拼音 on 找链接 when NEW.ID = 2"
                " begin select raise(abort, 'no'); end"));
        {
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QCOMPARE(keys(db), before);
            QVERIFY(db::needsUpgrade(db));
            QCOMPARE(db::catalogueChangeCount(db), counted);
        }
        QVERIFY(run("drop trigger 不许改"));

        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        QCOMPARE(keys(db), after);
        QVERIFY(!db::needsUpgrade(db));
        QCOMPARE(db::catalogueChangeCount(db), counted + 2);
        db::RecordSet logged = db.OpenRecordSet(
            QStringLiteral("select 商品ID from 找链接变更记录 where 序号 > ? order by 商品ID"),
            {counted});
        QStringList ids;
        for (; !logged.IsEof(); logged.MoveNext()) ids << logged.ReadColumn(0).toString();
        QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

        QVERIFY(db.ExecuteSql(
            QStringLiteral("insert into 找链接 (ID, 商品名称, 拼音) values (7, '手填', '')")));
        db.CloseDatabase();
        QVERIFY(db.OpenDatabase(path));
        QCOMPARE(keys(db), after + QStringList{QString()});
        QCOMPARE(db::catalogueChangeCount(db), counted + 3);
    }

    // Many keys made on opening go in one change without the log, as any large change does:
    // every reader's copy is built anew, and the log's triggers are back afterwards. Products
    // without a key get theirs; keys made by characters in an older version get their words'.
    void manyKeysMadeOnOpeningGoInOneChange_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("oldKey");  // empty: no key, NULL and '' by turns
        QTest::addColumn<QString>("doneMark");
        QTest::addColumn<QString>("newKey");
        QTest::newRow("without a key") << 10000 << QStringLiteral("中国结") << QString()
                                       << QStringLiteral("找链接_无拼音") << QStringLiteral("zgj");
        QTest::newRow("made by characters")
            << 5000 << QStringLiteral("银行卡套") << QStringLiteral("yxkt")
            << QStringLiteral("找链接_词拼音") << QStringLiteral("yhkt");
    }
    void manyKeysMadeOnOpeningGoInOneChange() {
        QFETCH(int, rows);
        QFETCH(QString, name);
        QFETCH(QString, oldKey);
        QFETCH(QString, doneMark);
        QFETCH(QString, newKey);
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        {
            db::Database old;
            QVERIFY(old.OpenDatabase(path));
            db::Transaction tx(old);
            for (int i = 0; i < rows; ++i) {
                const QVariant key = !oldKey.isEmpty() ? QVariant(oldKey + QString::number(i))
                                     : i % 2           ? QVariant(QString())
                                                       : QVariant();
                QVERIFY(old.ExecuteSql(
                    QStringLiteral("insert into 找链接 (商品名称, 拼音) values (?, ?)"),
                    {QVariant(name + QString::number(i)), key}));
            }
            QVERIFY(tx.commit());
            QVERIFY(old.ExecuteSql(QStringLiteral("drop index ") + doneMark));
        }
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select count(*) from 找链接 where 拼音 = ? || "
                                                 "substr(商品名称, ?)"),
                                  {newKey, name.size() + 1})
                     .ReadColumn(0)
                     .toInt(),
                 rows);
        const db::ChangeLogState state = db::readChangeLog(db.handle());
        QCOMPARE(state.trimmedThrough, state.count);
        QCOMPARE(db.OpenRecordSet(QStringLiteral("select count(*) from 找链接变更记录"))
                     .ReadColumn(0)
                     .toInt(),
                 0);
        QVERIFY(db.ExecuteSql(QStringLiteral("update 找链接 set 拼音 = 'x' where ID = 1")));
        QCOMPARE(db::readChangeLog(db.handle()).count, state.count + 1);
    }

    // Keys stored before names were read by words are made anew once, when a file from before is
    // first opened for writing: those equal to the old rule's key for their name, through the
    // change log when few; a key typed by hand, and one already by words, stay.
    void anOlderFileGetsTheKeysOfItsWordsOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        QCOMPARE(text::PinyinKeyForNameByCharacters(QStringLiteral("银行卡套")),
                 QStringLiteral("yxkt"));
        QCOMPARE(text::PinyinKeyForNameByCharacters(QStringLiteral("蛤蜊 鲜活")),
                 QStringLiteral("hlxh"));
        {
            db::Database old;
            QVERIFY(old.OpenDatabase(path));
            QVERIFY(old.ExecuteSql(QStringLiteral(
                "insert into 找链接 (ID, 商品名称, 拼音) values"
                " (1, '银行卡套', 'yxkt'), (2, '银行卡套', 'yhkt'), (3, '银行卡套', '银行k'),"
                " (4, '无线网卡', 'wxwk'), (5, '蛤蜊 鲜活', 'hlxh'), (6, NULL, 'yxkt'),"
                " (7, '银行卡套', NULL)")));
            QVERIFY(old.ExecuteSql(QStringLiteral("drop index 找链接_词拼音")));
        }
        const auto keys = [](db::Database& db) {
            QStringList out;
            for (db::RecordSet rs = db.OpenRecordSet(
                     QStringLiteral("select coalesce(拼音, '<null>') from 找链接 order by ID"));
                 !rs.IsEof(); rs.MoveNext())
                out << rs.ReadColumn(0).toString();
            return out;
        };
        qint64 counted = 0;
        {
            WriteProtect readOnly(path);
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QVERIFY(db::needsUpgrade(db));
            counted = db::catalogueChangeCount(db);
        }
        for (const QString& log :
             QStringList{path + QStringLiteral("-shm"), path + QStringLiteral("-wal")})
            if (QFileInfo::exists(log))
                QFile::setPermissions(log, QFile::permissions(log) | QFile::WriteOwner);
        const QStringList after = {QStringLiteral("yhkt"),  QStringLiteral("yhkt"),
                                   QStringLiteral("银行k"), QStringLiteral("wxwk"),
                                   QStringLiteral("glxh"),  QStringLiteral("yxkt"),
                                   QStringLiteral("<null>")};
        {
            db::Database db;
            QVERIFY(db.OpenDatabase(path));
            QCOMPARE(keys(db), after);
            QVERIFY(!db::needsUpgrade(db));
            // 1 and 5 made anew, each through the log (7 has no key: the fill's to give).
            QCOMPARE(db::catalogueChangeCount(db), counted + 2);
            db::RecordSet logged = db.OpenRecordSet(
                QStringLiteral("select 商品ID from 找链接变更记录 where 序号 > ? order by 商品ID"),
                {counted});
            QStringList ids;
            for (; !logged.IsEof(); logged.MoveNext()) ids << logged.ReadColumn(0).toString();
            QCOMPARE(ids, (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
            // An old key written afterwards, by another program, stays as it is.
            QVERIFY(db.ExecuteSql(QStringLiteral("update 找链接 set 拼音 = 'yxkt' where ID = 2")));
        }
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        QCOMPARE(keys(db)[1], QStringLiteral("yxkt"));
        QCOMPARE(db::catalogueChangeCount(db), counted + 3);
    }

    // Trimming deletes the log up to a count and says so, in one step; a count the file has
    // not reached is refused.
    void theLogIsTrimmedUpToACount() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        // A fresh file, so that the log holds the five inserts below and nothing else.
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        for (int i = 0; i < 5; ++i)
            QVERIFY(db.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称) values (?)"), {i}));
        const qint64 count = db::readChangeLog(db.handle()).count;
        const auto logged = [&db] {
            return db.OpenRecordSet(QStringLiteral("select count(*) from 找链接变更记录"))
                .ReadColumn(0)
                .toInt();
        };
        QCOMPARE(logged(), 5);
        QVERIFY(!db::trimChangeLog(db.handle(), count + 1));
        QCOMPARE(logged(), 5);
        QVERIFY(db::trimChangeLog(db.handle(), count - 2));
        QCOMPARE(logged(), 2);
        QCOMPARE(db::readChangeLog(db.handle()).trimmedThrough, count - 2);
        QVERIFY(db::trimChangeLog(db.handle(), count - 4));  // never backwards
        QCOMPARE(db::readChangeLog(db.handle()).trimmedThrough, count - 2);
    }

    void everyColumnTheProgramUsesIsInTheTemplate() {
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        QVERIFY(makeCatalogue(path));
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        for (const db::ProgramColumn& c : db::programColumns())
            QVERIFY2(db.OpenRecordSet(QStringLiteral("select 1 from pragma_table_info(?) where "
                                                     "name=?"),
                                      {c.table, c.column})
                             .rowCount() == 1,
                     qPrintable(c.column));
    }

    void filesThatAreNotOursStayAsTheyAre_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("mine, not a database\n");
        QTest::newRow("another program's SQLite file") << QByteArray("sqlite");
    }
    void filesThatAreNotOursStayAsTheyAre() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(kFileName);
        if (bytes == "sqlite") {
            const db::Connection other =
                db::openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            QVERIFY(other);
            QCOMPARE(sqlite3_exec(other.get(),
                                  "pragma journal_mode=wal; create table 设置 (ID integer);"
                                  " create table 找链接 (商品名称 text)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        } else {
            QVERIFY(makeFile(path, bytes));
        }
        const QByteArray before = fileHash(path);
        db::Database db;
        QVERIFY(!db.OpenDatabase(path));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::AlreadyThere);
        QCOMPARE(fileHash(path), before);
    }
};

QTEST_GUILESS_MAIN(DatabaseFileTest)
#include "test_database_file.moc"
