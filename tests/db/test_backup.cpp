// Backups of the database: made before every emptying and kept ten deep, never an emptying
// without its copy, and a restore that brings the catalogue and the history back while the
// settings and alarms stay. Real files in temporary folders; under root the process gives up
// writing past permissions first, so a read-only folder is read-only.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/Backup.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/Settings.h"
#include "db/Sqlite.h"
#include "support/NotAFile.h"
#include "support/Unprivileged.h"
#include "support/WriteProtect.h"

using db::BackupReason;

namespace {

struct Product {
    QString name;
    QString key;
    QString link;
    bool operator==(const Product&) const = default;
};

const QDateTime kMorning(QDate(2026, 3, 2), QTime(9, 15, 30));

Product product(int i) {
    return {QStringLiteral("商品%1 \"特价\"").arg(i), QStringLiteral("sp%1").arg(i),
            QStringLiteral("http://item.test/%1").arg(i)};
}

bool addProducts(db::Database& db, int from, int count) {
    db::Transaction tx(db);
    for (int i = from; i < from + count; ++i) {
        const Product p = product(i);
        if (!db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {p.name, p.key, p.link}))
            return false;
    }
    return tx.commit();
}

QList<Product> productsIn(db::Database& db) {
    QList<Product> rows;
    for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接 order by ID"));
         !rs.IsEof(); rs.MoveNext())
        rows.push_back({rs.ReadText(QStringLiteral("商品名称")),
                        rs.ReadText(QStringLiteral("拼音")),
                        rs.ReadText(QStringLiteral("商品网址"))});
    return rows;
}

QList<Product> productsAt(const QString& path) {
    // Read-only and straight through SQLite: a backup is never changed by being looked at.
    const db::Connection c = db::openConnection(path, SQLITE_OPEN_READONLY);
    QList<Product> rows;
    const db::Statement s =
        db::prepare(c.get(), "select 商品名称, 拼音, 商品网址 from 找链接 order by ID");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
        const auto text = [&](int i) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i)));
        };
        rows.push_back({text(0), text(1), text(2)});
    }
    return rows;
}

QStringList historyIn(db::Database& db) {
    QStringList out;
    for (db::RecordSet rs =
             db.OpenRecordSet(QStringLiteral("select * from 找链接历史 order by ID"));
         !rs.IsEof(); rs.MoveNext())
        out << rs.ReadText(QStringLiteral("商品名称"));
    return out;
}

qint64 number(db::Database& db, const QString& sql) {
    db::RecordSet rs = db.OpenRecordSet(sql);
    return rs.IsEof() ? -1 : rs.ReadColumn(0).toLongLong();
}

QStringList backupNames(const QString& dbPath) {
    return QDir(db::backupFolder(dbPath)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString folder_;  // each test's database sits in a folder of its own
    QString path_;
    db::Database db_;
    int number_ = 0;

private Q_SLOTS:
    void initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

    void init() {
        db_.CloseDatabase();
        folder_ = dir_.filePath(QString::number(++number_));
        QVERIFY(QDir().mkpath(folder_));
        path_ = QDir(folder_).filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
        QVERIFY(db_.OpenDatabase(path_));
    }

    void deleteAllCopiesTheCatalogueFirst() {
        QVERIFY(addProducts(db_, 1, 3));
        QVERIFY(db_.ExecuteSql(QStringLiteral(
            "insert into 找链接历史 (商品名称, 商品网址) values ('旧', 'http://h/')")));
        const QList<Product> before = productsIn(db_);
        const qint64 changesBefore = db::catalogueChangeCount(db_);
        const db::EmptyResult emptied = db::EmptyCatalogue(db_);
        QVERIFY(emptied.ok());
        QCOMPARE(productsIn(db_), QList<Product>{});
        QCOMPARE(historyIn(db_), QStringList{});
        // One change that no copy from before can fold; the log's triggers are back after it.
        const db::ChangeLogState state = db::readChangeLog(db_.handle());
        QCOMPARE(state.count, changesBefore + 1);
        QCOMPARE(state.trimmedThrough, state.count);
        QVERIFY(addProducts(db_, 10, 1));
        QCOMPARE(db::catalogueChangeCount(db_), changesBefore + 2);
        // One file, named by the time and why, holding exactly what the emptying removed; no
        // log beside it, so it can be copied or read anywhere as it is.
        QVERIFY(QFileInfo(emptied.backupPath).isFile());
        QCOMPARE(QFileInfo(emptied.backupPath).dir().dirName(), QStringLiteral("备份"));
        QVERIFY2(QFileInfo(emptied.backupPath)
                     .fileName()
                     .contains(QRegularExpression(QStringLiteral(
                         R"(^岚铺数据库_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_删除全部商品前\.db$)"))),
                 qPrintable(emptied.backupPath));
        QCOMPARE(backupNames(path_), QStringList{QFileInfo(emptied.backupPath).fileName()});
        QCOMPARE(productsAt(emptied.backupPath), before);
        db::Database copy;
        QVERIFY(copy.OpenDatabase(emptied.backupPath));
        QCOMPARE(historyIn(copy), QStringList{QStringLiteral("旧")});
    }

    void anEmptyCatalogueNeedsNoCopy() {
        const db::EmptyResult emptied = db::EmptyCatalogue(db_);
        QVERIFY(emptied.ok());
        QVERIFY(emptied.backupPath.isEmpty());
        QVERIFY(!QFileInfo::exists(db::backupFolder(path_)));
    }

    // Nothing is deleted without its copy, whatever keeps the copy from being made.
    void aFailedCopyStopsTheEmptying_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("backup folder read-only") << "read-only";
        QTest::newRow("a file where the folder should be") << "file";
        QTest::newRow("database folder read-only") << "parent read-only";
    }
    void aFailedCopyStopsTheEmptying() {
        QFETCH(QString, fault);
        QVERIFY(addProducts(db_, 1, 2));
        const QList<Product> before = productsIn(db_);
        const QString folder = db::backupFolder(path_);
        std::optional<testsupport::WriteProtect> guard;
        if (fault == u"file") {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (fault == u"read-only") {
            QVERIFY(QDir().mkpath(folder));
            guard.emplace(folder);
            if (!guard->folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
        } else {
            // The database keeps its own connection open: the log files exist already.
            guard.emplace(folder_);
            if (!guard->folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
        }
        const db::EmptyResult emptied = db::EmptyCatalogue(db_);
        guard.reset();
        QCOMPARE(emptied.status, db::EmptyResult::Status::BackupFailed);
        QVERIFY2(emptied.error.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(emptied.error));
        QCOMPARE(productsIn(db_), before);
        if (fault == u"file")
            QVERIFY(QFileInfo(folder).isFile());
        else if (QFileInfo(folder).isDir())
            QCOMPARE(backupNames(path_), QStringList{});
        // The write lock went with the refusal: the next write works.
        QVERIFY(addProducts(db_, 10, 1));
    }

    void theNewestTenAreKept() {
        QVERIFY(addProducts(db_, 1, 1));
        // Another database's backups in the same folder are its own business.
        const QString other = QDir(folder_).filePath(QStringLiteral("其他.db"));
        QCOMPARE(db::createFromTemplate(other), db::TemplateResult::Created);
        {
            db::Database o;
            QVERIFY(o.OpenDatabase(other));
            QVERIFY(addProducts(o, 1, 1));
        }
        QVERIFY(db::BackUpDatabase(other, BackupReason::Daily, kMorning.addDays(-30)).ok());
        QStringList made;
        for (int i = 0; i < 12; ++i) {
            const db::BackupResult r =
                db::BackUpDatabase(path_, BackupReason::Daily, kMorning.addDays(i));
            QCOMPARE(r.status, db::BackupResult::Status::Written);
            made << QFileInfo(r.path).fileName();
        }
        // Two within one second are both kept, numbered.
        const db::BackupResult again =
            db::BackUpDatabase(path_, BackupReason::BeforeDeleteAll, kMorning.addDays(11));
        QVERIFY(again.ok());
        QCOMPARE(QFileInfo(again.path).fileName(),
                 QStringLiteral("岚铺数据库_2026-03-13_09-15-30_2_删除全部商品前.db"));

        const std::vector<db::BackupEntry> list = db::ListBackups(path_);
        QCOMPARE(list.size(), size_t(db::kBackupsKept));
        QCOMPARE(QFileInfo(list.front().path).fileName(), QFileInfo(again.path).fileName());
        QCOMPARE(list.front().reason, QStringLiteral("删除全部商品前"));
        QCOMPARE(list.front().time, kMorning.addDays(11));
        QCOMPARE(list.front().products, qint64(1));
        QCOMPARE(QFileInfo(list[1].path).fileName(), made.last());
        QCOMPARE(QFileInfo(list.back().path).fileName(), made[3]);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!QFileInfo::exists(QDir(db::backupFolder(path_)).filePath(made[i])));
        QCOMPARE(db::ListBackups(other).size(), size_t(1));
        // Nothing half made is left behind.
        for (const QString& name : backupNames(path_))
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
    }

    void theDayKnowsItsDailyCopy() {
        QVERIFY(addProducts(db_, 1, 1));
        QVERIFY(!db::HasDailyBackup(path_, kMorning.date()));
        QVERIFY(db::BackUpDatabase(path_, BackupReason::BeforeDeleteAll, kMorning).ok());
        QVERIFY(!db::HasDailyBackup(path_, kMorning.date()));
        QVERIFY(db::BackUpDatabase(path_, BackupReason::Daily, kMorning).ok());
        QVERIFY(db::HasDailyBackup(path_, kMorning.date()));
        QVERIFY(!db::HasDailyBackup(path_, kMorning.date().addDays(1)));
    }

    void aFileThatIsNoDatabaseIsListedAsUnreadable() {
        QVERIFY(addProducts(db_, 1, 2));
        QVERIFY(db::BackUpDatabase(path_, BackupReason::Daily, kMorning).ok());
        const QString junk =
            QDir(db::backupFolder(path_))
                .filePath(QStringLiteral("岚铺数据库_2026-03-03_10-00-00_每日备份.db"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("not a database at all, just text that happens to be here") > 0);
        f.close();
        const std::vector<db::BackupEntry> list = db::ListBackups(path_);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].products, qint64(-1));
        QCOMPARE(list[1].products, qint64(2));

        const db::RestoreResult r = db::RestoreBackup(path_, junk, kMorning);
        QCOMPARE(r.status, db::RestoreResult::Status::Unreadable);
        QVERIFY(r.error.contains(QStringLiteral("没有恢复")));
        QCOMPARE(productsIn(db_).size(), 2);
        QCOMPARE(db::ListBackups(path_).size(), size_t(2));  // no copy of the state before
    }

    // Whatever is put at a backup's name after the list was read, a FIFO among them (whose open
    // would wait for a writer for ever): the restore refuses it at once and changes nothing, and
    // the list, read again, leaves it out or reads it as unreadable, without waiting either.
    void somethingElseAtABackupsNameIsRefused_data() {
        testsupport::addNotAFileRows(testsupport::NotAFile::All);
        QTest::newRow("nothing") << QStringLiteral("none");
    }
    void somethingElseAtABackupsNameIsRefused() {
        QFETCH(QString, what);
        QVERIFY(addProducts(db_, 1, 2));
        const db::BackupResult b = db::BackUpDatabase(path_, BackupReason::Daily, kMorning);
        QVERIFY(b.ok());
        QCOMPARE(db::ListBackups(path_).size(), size_t(1));
        QVERIFY(addProducts(db_, 10, 1));
        QVERIFY(QFile::remove(b.path));
        const QString target = QDir(folder_).filePath(QStringLiteral("别处"));
        QLocalServer server;
        QVERIFY(testsupport::putAt(what, b.path, target, server, "not a database"));
        const QStringList fifos = testsupport::fifosOf(what, b.path, target);

        db::RestoreResult r;
        QVERIFY(testsupport::endsWithin(
            testsupport::kHangMs, [&] { r = db::RestoreBackup(path_, b.path, kMorning); }, fifos));
        QCOMPARE(r.status, db::RestoreResult::Status::Unreadable);
        QCOMPARE(productsIn(db_).size(), 3);
        std::vector<db::BackupEntry> list;
        QVERIFY(testsupport::endsWithin(
            testsupport::kHangMs, [&] { list = db::ListBackups(path_); }, fifos));
        for (const db::BackupEntry& entry : list) QCOMPARE(entry.products, qint64(-1));
    }

    // The catalogue and the history come back; the settings, the clock's look and the alarms
    // made since stay; no ID is handed out twice; the change counter ends above both files'.
    void restoreBringsTheCatalogueBackAndKeepsTheRest() {
        QVERIFY(addProducts(db_, 1, 3));
        QVERIFY(db_.ExecuteSql(QStringLiteral(
            "insert into 找链接历史 (商品名称, 商品网址) values ('备份时的', 'http://h/1')")));
        const QList<Product> saved = productsIn(db_);
        const db::EmptyResult emptied = db::EmptyCatalogue(db_);
        QVERIFY(emptied.ok());

        // Since then: new products, a new history entry, a setting, an alarm.
        QVERIFY(addProducts(db_, 100, 2));
        QVERIFY(db_.ExecuteSql(QStringLiteral(
            "insert into 找链接历史 (商品名称, 商品网址) values ('新的', 'http://h/2')")));
        db::GeneralSettings settings(db_);
        QVERIFY(settings.load());
        QVERIFY(settings.setShopName(QStringLiteral("newshop")));
        QVERIFY(settings.setAlwaysOnTop(false));
        QVERIFY(db_.ExecuteSql(
            QStringLiteral("insert into 闹钟 (提醒类型, 提醒内容, 提醒日期, 提醒时间)"
                           " values ('每天提醒', '喝水', '', '10:00:00')")));
        const qint64 maxId = number(db_, QStringLiteral("select max(ID) from 找链接"));
        const qint64 counterBefore = db::catalogueChangeCount(db_);
        const qint64 seenVersion = db_.dataVersion();

        const db::RestoreResult r = db::RestoreBackup(path_, emptied.backupPath, kMorning);
        QCOMPARE(r.status, db::RestoreResult::Status::Restored);
        QCOMPARE(r.products, qint64(3));
        QCOMPARE(productsIn(db_), saved);
        QCOMPARE(historyIn(db_), QStringList{QStringLiteral("备份时的")});
        QVERIFY(db_.dataVersion() != seenVersion);  // every other connection sees it
        QVERIFY(db::catalogueChangeCount(db_) > counterBefore);
        db::GeneralSettings reread(db_);
        QVERIFY(reread.load());
        QCOMPARE(reread.shopName(), QStringLiteral("newshop"));
        QCOMPARE(reread.alwaysOnTop(), false);
        QCOMPARE(number(db_, QStringLiteral("select count(*) from 闹钟 where 提醒内容='喝水'")), 1);
        QVERIFY(db_.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 商品网址) values ('x', 'y')")));
        QVERIFY(db_.lastInsertId() > maxId);
        QCOMPARE(db_.OpenRecordSet(QStringLiteral("PRAGMA journal_mode")).ReadColumn(0).toString(),
                 QStringLiteral("wal"));
        QCOMPARE(
            db_.OpenRecordSet(QStringLiteral("PRAGMA integrity_check")).ReadColumn(0).toString(),
            QStringLiteral("ok"));

        // What was there before the restore has a copy of its own, and the chosen one stays.
        QVERIFY(QFileInfo(r.currentBackup).isFile());
        QVERIFY(r.currentBackup.endsWith(QStringLiteral("_恢复备份前.db")));
        QCOMPARE(productsAt(r.currentBackup).size(), 2);
        QVERIFY(QFileInfo(emptied.backupPath).isFile());
    }

    // A reader that compares change counts must see the restore even when both files had counted
    // the same number of changes.
    void theCounterMovesWhenBothFilesCountedAlike() {
        QVERIFY(addProducts(db_, 1, 2));
        const db::BackupResult b = db::BackUpDatabase(path_, BackupReason::Daily, kMorning);
        QVERIFY(b.ok());
        QVERIFY(addProducts(db_, 50, 1));
        QVERIFY(db_.ExecuteSql(QStringLiteral("delete from 找链接 where 商品网址 like '%/1'")));
        const qint64 counted = db::catalogueChangeCount(db_);
        {
            db::Database copy;
            QVERIFY(copy.OpenDatabase(b.path));
            QVERIFY(copy.ExecuteSql(QStringLiteral("update 找链接变更 set 次数=?"), {counted}));
        }
        QVERIFY(db::RestoreBackup(path_, b.path, kMorning).status ==
                db::RestoreResult::Status::Restored);
        QCOMPARE(db::catalogueChangeCount(db_), counted + 1);
    }

    void theCurrentStateMustBeCopiedFirst() {
        QVERIFY(addProducts(db_, 1, 2));
        const db::BackupResult b = db::BackUpDatabase(path_, BackupReason::Daily, kMorning);
        QVERIFY(b.ok());
        QVERIFY(addProducts(db_, 10, 1));
        const QList<Product> now = productsIn(db_);
        db::RestoreResult r;
        {
            testsupport::WriteProtect guard(db::backupFolder(path_));
            if (!guard.folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
            r = db::RestoreBackup(path_, b.path, kMorning);
        }
        QCOMPARE(r.status, db::RestoreResult::Status::BackupFailed);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(productsIn(db_), now);
        // No working copy is left beside the database.
        const QStringList hidden =
            QDir(folder_).entryList({QStringLiteral(".lanzhou-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(hidden, QStringList{});
    }

    // A backup of another page size (made elsewhere, or by an older build) is restored all the
    // same: a file in write-ahead mode takes pages of its own size only.
    void aBackupOfAnotherPageSize() {
        QVERIFY(addProducts(db_, 1, 4));
        const db::BackupResult b = db::BackUpDatabase(path_, BackupReason::Daily, kMorning);
        QVERIFY(b.ok());
        {
            const db::Connection c = db::openConnection(b.path, SQLITE_OPEN_READWRITE);
            QCOMPARE(
                sqlite3_exec(c.get(), "PRAGMA page_size=1024; VACUUM;", nullptr, nullptr, nullptr),
                SQLITE_OK);
        }
        QVERIFY(db_.ExecuteSql(QStringLiteral("delete from 找链接")));
        const db::RestoreResult r = db::RestoreBackup(path_, b.path, kMorning);
        QCOMPARE(r.status, db::RestoreResult::Status::Restored);
        QCOMPARE(productsIn(db_).size(), 4);
        QCOMPARE(number(db_, QStringLiteral("PRAGMA page_size")), 4096);
    }

    // Another program holding the write lock for longer than the wait: nothing changes.
    void aLockedDatabaseIsNotRestored() {
        QVERIFY(addProducts(db_, 1, 2));
        const db::BackupResult b = db::BackUpDatabase(path_, BackupReason::Daily, kMorning);
        QVERIFY(addProducts(db_, 10, 1));
        db::Database other;
        QVERIFY(other.OpenDatabase(path_));
        QVERIFY(other.ExecuteSql(QStringLiteral("BEGIN IMMEDIATE")));
        const db::RestoreResult r = db::RestoreBackup(path_, b.path, kMorning);
        other.rollback();
        QCOMPARE(r.status, db::RestoreResult::Status::Failed);
        QVERIFY2(r.error.contains(QStringLiteral("其他程序")), qPrintable(r.error));
        QCOMPARE(productsIn(db_).size(), 3);
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "test_backup.moc"
