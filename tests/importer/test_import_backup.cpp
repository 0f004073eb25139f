// A fresh import empties the catalogue only once a copy of the database is in its backup folder,
// and a copy that cannot be made ends the run with its cause and nothing deleted. The real job
// on its page, the fake shop on a real HTTP server on 127.0.0.1, a real database in a temporary
// folder; under root the process gives up writing past permissions first.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "importer/ImportJob.h"
#include "importer/ImportTexts.h"
#include "importer/ui/ImportPage.h"
#include "support/FakeShop.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"
#include "support/Unprivileged.h"
#include "support/WriteProtect.h"

using platform::Answer;
using testsupport::HttpServer;

namespace {

qint64 count(const QString& path, const QString& table) {
    db::Database db;
    if (!db.OpenDatabase(path)) return -1;
    db::RecordSet rs = db.OpenRecordSet(u"select count(ID) from " % table);
    return rs.IsEof() ? -1 : rs.ReadColumn(0).toLongLong();
}

QStringList names(const QString& path) {
    db::Database db;
    QStringList out;
    if (!db.OpenDatabase(path)) return out;
    for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 找链接 order by ID"));
         !rs.IsEof(); rs.MoveNext())
        out << rs.ReadText(QStringLiteral("商品名称"));
    return out;
}

}  // namespace

class TestImportBackup : public QObject {
    Q_OBJECT

private:
    HttpServer server_;
    QTemporaryDir dir_;
    QString path_;
    int n_ = 0;

    // The page as the main window holds it; the run is started as the user starts it.
    void runFreshImport(testsupport::MessageLog& log, int boxes) {
        QWidget window;
        auto* page = new importer::ImportPage(path_, testsupport::fakeShopSuffix(), &window);
        window.show();
        page->findChild<QLineEdit*>(QStringLiteral("编辑框网店网址"))
            ->setText(QStringLiteral("lanzhou"));
        log.answerNext(Answer::No);  // 全新导入
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("按钮开始导入")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), boxes, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(testsupport::dropRootFileAccess());
        QVERIFY(server_.listen());
        server_.proxyEverything();
    }

    void init() {
        server_.clearRequests();
        server_.setHandler(testsupport::fakeShopHandler());
        const QString folder = dir_.filePath(QString::number(++n_));
        QVERIFY(QDir().mkpath(folder));
        path_ = QDir(folder).filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
        db::Database db;
        QVERIFY(db.OpenDatabase(path_));
        QVERIFY(
            db.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values "
                                         "('旧商品', 'jsp', 'http://old.test/1')")));
        QVERIFY(db.ExecuteSql(QStringLiteral(
            "insert into 找链接历史 (商品名称, 商品网址) values ('旧商品', 'http://old.test/1')")));
    }

    void aFreshImportCopiesTheCatalogueBeforeEmptyingIt() {
        // What the backup folder holds by the time the first result page is asked for.
        std::vector<db::BackupEntry> atFirstPage;
        bool looked = false;
        QObject context;
        connect(&server_, &HttpServer::requestReceived, &context, [&](int index) {
            if (server_.requests()[index].path == testsupport::fakeShopPagePath(1) && !looked) {
                looked = true;
                atFirstPage = db::ListBackups(path_);
            }
        });
        testsupport::MessageLog log;
        runFreshImport(log, 2);
        QVERIFY2(log.texts().last().startsWith(QStringLiteral("成功导入商品数量：7")),
                 qPrintable(log.texts().last()));
        QVERIFY(!names(path_).contains(QStringLiteral("旧商品")));
        QCOMPARE(atFirstPage.size(), size_t(1));
        QCOMPARE(atFirstPage.front().reason, QStringLiteral("全新导入前"));
        QCOMPARE(atFirstPage.front().products, qint64(1));
        db::Database copy;
        QVERIFY(copy.OpenDatabase(atFirstPage.front().path));
        QCOMPARE(copy.OpenRecordSet(QStringLiteral("select 商品名称 from 找链接历史"))
                     .ReadText(QStringLiteral("商品名称")),
                 QStringLiteral("旧商品"));
    }

    void aFailedCopyEndsTheRunWithNothingDeleted() {
        const QString folder = db::backupFolder(path_);
        QVERIFY(QDir().mkpath(folder));
        testsupport::WriteProtect guard(folder);
        if (!guard.folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
        testsupport::MessageLog log;
        runFreshImport(log, 2);
        const platform::MessageRecord box = log.shown().last();
        const QString head = QStringLiteral(
                                 "备份数据库失败，数据库没有被清空，导入已中止，未导入任何商品！\r"
                                 "\n\r\n无法在备份文件夹“") +
                             QDir::toNativeSeparators(folder) + QStringLiteral("”中写入备份文件：");
        QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
        QCOMPARE(box.icon, platform::Icon::Warning);
        QCOMPARE(names(path_), QStringList{QStringLiteral("旧商品")});
        QCOMPARE(count(path_, QStringLiteral("找链接历史")), 1);
        // Ended before any result page.
        QVERIFY(!server_.requestedPaths().contains(testsupport::fakeShopPagePath(1)));
    }

    void theClosingWords() {
        importer::ImportSummary summary;
        summary.fresh = true;
        summary.backupError = QStringLiteral("磁盘已满");
        QCOMPARE(importer::ClosingText(importer::ImportJob::Outcome::BackupFailed, summary),
                 QStringLiteral("备份数据库失败，数据库没有被清空，导入已中止，未导入任何商品！"
                                "\r\n\r\n磁盘已满"));
    }
};

QTEST_MAIN(TestImportBackup)
#include "test_import_backup.moc"
