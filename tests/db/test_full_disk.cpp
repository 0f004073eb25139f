// A database on a disk that is full: a real file system of a few megabytes (support/SmallDisk.h)
// filled to the last few pages, so every write past them fails as it does on a full disk. What
// failed is said in SQLite's words and never blamed on a good file; nothing changes and nothing
// is left behind.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "support/SmallDisk.h"

namespace {

constexpr qint64 kDiskBytes = 4 * 1024 * 1024;

// Fills the disk at `folder` with one file, then gives back `room` bytes of it.
bool fillLeaving(const QString& folder, qint64 room) {
    QFile filler(QDir(folder).filePath(QStringLiteral("填满磁盘")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray block(64 * 1024, 'x');
    qint64 written = 0;
    for (;;) {
        const qint64 n = filler.write(block);
        if (n <= 0) break;
        written += n;
        if (n < block.size()) break;
    }
    return written > room && filler.resize(written - room);
}

qint64 count(db::Database& db, const QString& sql) {
    db::RecordSet rs = db.OpenRecordSet(sql);
    return rs.IsEof() ? -1 : rs.ReadColumn(0).toLongLong();
}

}  // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    int number_ = 0;

    QString diskFolder() { return dir_.filePath(QStringLiteral("disk%1").arg(++number_)); }

private Q_SLOTS:
    // The restore's working copy beside the database does not fit: the message says so with
    // SQLite's words, not that the backup is unreadable (which would have the user delete a good
    // backup); the database and the backup stay as they were, and no copy is left.
    void aRestoreThatDoesNotFitSaysWhatFailed() {
        const QString folder = diskFolder();
        testsupport::SmallDisk disk(folder, kDiskBytes);
        if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
        const QString path = QDir(folder).filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        {
            db::Transaction tx(db);
            for (int i = 0; i < 3000; ++i)
                QVERIFY(db.ExecuteSql(
                    QStringLiteral(
                        "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                    {QStringLiteral("商品%1 毛绒玩具 抱枕 靠垫").arg(i), QStringLiteral("sp"),
                     QStringLiteral("http://item.test/item.htm?id=%1").arg(i)}));
            QVERIFY(tx.commit());
        }
        const db::BackupResult backup = db::BackUpDatabase(path, db::BackupReason::Daily);
        QCOMPARE(backup.status, db::BackupResult::Status::Written);
        QVERIFY(QFileInfo(backup.path).size() > 256 * 1024);
        QVERIFY(db.ExecuteSql(QStringLiteral("delete from 找链接 where ID > 10")));
        QVERIFY(db.ExecuteSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(fillLeaving(folder, 64 * 1024));
        QFile backupFile(backup.path);
        QVERIFY(backupFile.open(QIODevice::ReadOnly));
        const QByteArray backupBytes = backupFile.readAll();
        backupFile.close();

        const db::RestoreResult r = db::RestoreBackup(path, backup.path);
        QCOMPARE(r.status, db::RestoreResult::Status::Failed);
        QVERIFY2(r.error.contains(QStringLiteral("database or disk is full")), qPrintable(r.error));
        QVERIFY2(r.error.contains(QStringLiteral("磁盘空间不足")), qPrintable(r.error));
        QVERIFY2(r.error.contains(QDir::toNativeSeparators(folder)), qPrintable(r.error));
        QVERIFY2(!r.error.contains(QStringLiteral("无法读取")), qPrintable(r.error));
        QCOMPARE(count(db, QStringLiteral("select count(*) from 找链接")), 10);
        QVERIFY(backupFile.open(QIODevice::ReadOnly));
        QCOMPARE(backupFile.readAll(), backupBytes);
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".lanzhou-*")}, QDir::Files | QDir::Hidden),
                 QStringList{});
    }

    // The first start on a full disk: the new database cannot be written, and the message says
    // so in SQLite's words; no half-made file is left.
    void aNewDatabaseOnAFullDiskIsNotMade() {
        const QString folder = diskFolder();
        testsupport::SmallDisk disk(folder, kDiskBytes);
        if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
        QVERIFY(fillLeaving(folder, 4096));
        const QString path = QDir(folder).filePath(QStringLiteral("岚铺数据库.db"));
        db::FileProblem problem;
        QCOMPARE(db::createFromTemplate(path, &problem), db::TemplateResult::Failed);
        QCOMPARE(problem.cause,
                 QStringLiteral(
                     "新的数据库无法写入（磁盘空间不足，SQLite：database or disk is full）。"));
        QVERIFY(!problem.advice.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("填满磁盘")});
    }
};

int main(int argc, char** argv) {
    testsupport::SmallDisk::enterPrivateMounts();  // while this process has one thread
    QCoreApplication app(argc, argv);
    FullDiskTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_full_disk.moc"
