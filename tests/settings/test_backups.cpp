// The settings feature's side of the backups: 恢复备份… lists them and restores one, after which
// the finder finds the restored rows without a restart; the first start of a day makes the day's
// copy. The real feature and page made from a FeatureFixture (a real database, typed settings,
// a fake clock), boxes answered from a queue.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "db/Backup.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "search/CatalogueSearch.h"
#include "settings/DailyBackup.h"
#include "settings/ui/RestoreDialog.h"
#include "settings/ui/SettingsFeature.h"
#include "settings/ui/SettingsPage.h"
#include "support/FeatureFixture.h"
#include "support/MessageLog.h"

using platform::Answer;

namespace {

QString link(int i) { return QStringLiteral("http://item.test/item.htm?id=%1").arg(i); }

const QDateTime kNow(QDate(2026, 1, 1), QTime(8, 0));  // the fixture's clock

}  // namespace

class TestBackups : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::FeatureFixture> fx_;
    std::unique_ptr<feature::Feature> feature_;
    std::unique_ptr<QWidget> window_;
    settings::SettingsPage* page_ = nullptr;

    void addProducts(db::Database& db, const QStringList& names, int firstId) {
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {names[i], QString(), link(firstId + i)}));
    }
    qint64 products() {
        db::RecordSet rs =
            fx_->connection.OpenRecordSet(QStringLiteral("select count(*) from 找链接"));
        return rs.ReadColumn(0).toLongLong();
    }
    settings::RestoreDialog* openDialog() {
        QTest::mouseClick(page_->findChild<QToolButton*>(QStringLiteral("按钮恢复备份")),
                          Qt::LeftButton);
        auto* dialog = page_->findChild<settings::RestoreDialog*>(QStringLiteral("恢复备份窗口"));
        if (!dialog || !dialog->isVisible()) qFatal("no restore dialog");
        return dialog;
    }
    static QStringList rowsOf(settings::RestoreDialog* dialog) {
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("表格备份列表"));
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            out << cells.join(u'|');
        }
        return out;
    }
    static QPushButton* restoreButton(settings::RestoreDialog* dialog) {
        return dialog->findChild<QPushButton*>(QStringLiteral("按钮恢复所选备份"));
    }
    QStringList backupFiles() { return QDir(db::backupFolder(fx_->dbPath)).entryList(QDir::Files); }

private Q_SLOTS:
    void init() {
        fx_ = std::make_unique<testsupport::FeatureFixture>();
        feature_ = settings::createFeature(fx_->context());
        window_ = std::make_unique<QWidget>();
        window_->resize(265, 310);  // the main window's page area, in its font
        QFont font = window_->font();
        font.setPixelSize(12);
        window_->setFont(font);
        page_ = static_cast<settings::SettingsPage*>(feature_->createPage(window_.get()));
        page_->setGeometry(0, 0, 265, 310);
        window_->show();
    }
    void cleanup() {
        window_.reset();
        feature_.reset();
        fx_.reset();
    }

    // The page is full: the button shares the clock group's row, takes no height, and leaves the
    // group its whole title.
    void thePageGainsOneButtonAndNoHeight() {
        auto* button = page_->findChild<QToolButton*>(QStringLiteral("按钮恢复备份"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("恢复备份…"));
        auto* clock = page_->findChild<QGroupBox*>(QStringLiteral("分组框显示时间"));
        const int withButton = page_->minimumSizeHint().height();
        button->hide();
        QCOMPARE(page_->minimumSizeHint().height(), withButton);
        button->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(page_->rect().contains(button->geometry()));
        QVERIFY(button->geometry().left() > clock->geometry().right());
        QVERIFY2(clock->width() >= clock->minimumSizeHint().width(),
                 qPrintable(QString::number(clock->width())));
    }

    void theListShowsEveryBackupNewestFirst() {
        addProducts(fx_->connection, {QStringLiteral("中国结"), QStringLiteral("爱心抱枕")}, 1);
        QVERIFY(db::BackUpDatabase(fx_->dbPath, db::BackupReason::Daily, kNow).ok());
        addProducts(fx_->connection, {QStringLiteral("无线网卡")}, 3);
        QVERIFY(
            db::BackUpDatabase(fx_->dbPath, db::BackupReason::BeforeDeleteAll, kNow.addSecs(3600))
                .ok());
        QFile junk(QDir(db::backupFolder(fx_->dbPath))
                       .filePath(QStringLiteral("岚铺数据库_2025-12-31_10-00-00_每日备份.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("x") == 1);
        junk.close();
        testsupport::MessageLog log;
        settings::RestoreDialog* dialog = openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("恢复备份"));
        QCOMPARE(rowsOf(dialog), (QStringList{
                                     QStringLiteral("2026-01-01 09:00:00|3|删除全部商品前"),
                                     QStringLiteral("2026-01-01 08:00:00|2|每日备份"),
                                     QStringLiteral("2025-12-31 10:00:00|无法读取|每日备份"),
                                 }));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("标签备份文件夹"))->text(),
                 QStringLiteral("备份文件夹：") +
                     QDir::toNativeSeparators(db::backupFolder(fx_->dbPath)));
        QVERIFY(restoreButton(dialog)->isEnabled());  // the newest is chosen
        dialog->findChild<QTableWidget*>(QStringLiteral("表格备份列表"))->selectRow(2);
        QVERIFY(!restoreButton(dialog)->isEnabled());
        QVERIFY(log.shown().isEmpty());
    }

    void withoutBackupsThereIsNothingToRestore() {
        settings::RestoreDialog* dialog = openDialog();
        QCOMPARE(rowsOf(dialog), QStringList{QStringLiteral("还没有备份||")});
        QVERIFY(!restoreButton(dialog)->isEnabled());
    }

    // Enter keeps everything as it is.
    void theQuestionDefaultsToNo() {
        addProducts(fx_->connection, {QStringLiteral("中国结")}, 1);
        QVERIFY(db::BackUpDatabase(fx_->dbPath, db::BackupReason::Daily, kNow).ok());
        addProducts(fx_->connection, {QStringLiteral("爱心抱枕")}, 2);
        testsupport::MessageLog log;
        QTest::mouseClick(restoreButton(openDialog()), Qt::LeftButton);
        QCOMPARE(log.shown().size(), 1);
        const platform::MessageRecord question = log.shown().first();
        QCOMPARE(question.text,
                 QStringLiteral("确定用2026-01-01 08:00:00的备份（商品数量：1）恢复商品数据吗？"
                                "\r\n\r\n当前的商品列表和复制历史将被替换，恢复前会先另外备份。"));
        QCOMPARE(question.caption, QStringLiteral("恢复备份"));
        QCOMPARE(question.buttons, platform::Buttons::YesNo);
        QCOMPARE(question.defaultAnswer, Answer::No);
        QCOMPARE(question.icon, platform::Icon::Question);
        QCOMPARE(products(), 2);
        QCOMPARE(backupFiles().size(), 1);
    }

    // Deleted in another window, restored here: the finder, reading through the main window's
    // connection, finds the rows again at its next search, and its in-memory copy follows.
    void restoreBringsTheRowsBackAndTheFinderFindsThem() {
        addProducts(fx_->connection, {QStringLiteral("中国结"), QStringLiteral("爱心抱枕")}, 1);
        search::CatalogueSearch search(fx_->dbPath, fx_->connection);
        search.startLoading();
        QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
        QVERIFY(search.indexReady() || loaded.wait(60000));
        {
            db::Database editor;  // the batch-edit window's own connection
            QVERIFY(editor.OpenDatabase(fx_->dbPath));
            QVERIFY(db::EmptyCatalogue(editor).ok());
            addProducts(editor, {QStringLiteral("后来添加的")}, 10);
        }
        QCOMPARE(search.RunSearch(QStringLiteral("中国")).size(), 0);
        QVERIFY(fx_->settings->setAlwaysOnTop(false));  // a choice made since the backup

        testsupport::MessageLog log;
        log.answerNext(Answer::Yes);
        settings::RestoreDialog* dialog = openDialog();
        QSignalSpy restored(dialog, &settings::RestoreDialog::restored);
        QTest::mouseClick(restoreButton(dialog), Qt::LeftButton);
        QCOMPARE(log.shown().size(), 2);
        QCOMPARE(log.texts().last(), QStringLiteral("恢复成功！现在的商品数量：2"));
        QCOMPARE(log.shown().last().icon, platform::Icon::Information);
        QCOMPARE(restored.count(), 1);
        // Every feature is told, so that what it holds of the database (the clock's row) is read
        // again.
        QCOMPARE(fx_->shell.restorations, 1);
        QCOMPARE(products(), 2);
        const search::SearchResult found = search.RunSearch(QStringLiteral("中国"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.name(0), QStringLiteral("中国结"));
        QVERIFY(loaded.wait(60000));
        QVERIFY(search.RunSearch(QStringLiteral("爱心")).fromSnapshot());
        QCOMPARE(search.RunSearch(QStringLiteral("爱心")).size(), 1);
        // The settings stay as they are now, in the file and in the typed rows.
        QCOMPARE(fx_->settings->alwaysOnTop(), false);
        QCOMPARE(search.RunSearch(QStringLiteral("后来")).size(), 0);
        // The list now holds the copy of the state before the restore too.
        QVERIFY2(rowsOf(dialog).contains(QStringLiteral("2026-01-01 08:00:00|1|恢复备份前")),
                 qPrintable(rowsOf(dialog).join(u' ')));
    }

    // One copy a day, told by the folder; an empty catalogue has nothing to keep.
    void oneDailyCopyADay() {
        settings::DailyBackup daily(fx_->dbPath);
        QSignalSpy finished(&daily, &settings::DailyBackup::finished);
        const auto run = [&](const QDateTime& at) {
            finished.clear();
            daily.startIfDue(at);
            if (!finished.wait(60000)) qFatal("no end");
            return finished.first().first().value<db::BackupResult>().status;
        };
        QCOMPARE(run(kNow), db::BackupResult::Status::NothingToKeep);
        QCOMPARE(backupFiles(), QStringList{});
        addProducts(fx_->connection, {QStringLiteral("中国结")}, 1);
        QCOMPARE(run(kNow), db::BackupResult::Status::Written);
        QCOMPARE(backupFiles(),
                 QStringList{QStringLiteral("岚铺数据库_2026-01-01_08-00-00_每日备份.db")});
        QCOMPARE(run(kNow.addSecs(3600)), db::BackupResult::Status::NothingToKeep);
        QCOMPARE(backupFiles().size(), 1);
        QCOMPARE(run(kNow.addDays(1)), db::BackupResult::Status::Written);
        QCOMPARE(backupFiles().size(), 2);
    }

    // The settings feature makes it once the database is open, by the program's clock.
    void theFirstStartOfADayMakesTheDaysCopy() {
        addProducts(fx_->connection, {QStringLiteral("中国结")}, 1);
        fx_->clock().time = kNow.addDays(3);
        testsupport::MessageLog log;
        feature_->loadState();
        QTRY_COMPARE_WITH_TIMEOUT(
            backupFiles(),
            QStringList{QStringLiteral("岚铺数据库_2026-01-04_08-00-00_每日备份.db")}, 60000);
        QVERIFY(log.shown().isEmpty());
    }

    void aFailedDailyCopyIsTold() {
        addProducts(fx_->connection, {QStringLiteral("中国结")}, 1);
        QFile blocker(db::backupFolder(fx_->dbPath));  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        testsupport::MessageLog log;
        feature_->loadState();
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts().first(),
                 QStringLiteral("今天的自动备份没有完成！\r\n\r\n无法创建备份文件夹“") +
                     QDir::toNativeSeparators(db::backupFolder(fx_->dbPath)) +
                     QStringLiteral("”。"));
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
    }
};

QTEST_MAIN(TestBackups)
#include "test_backups.moc"
