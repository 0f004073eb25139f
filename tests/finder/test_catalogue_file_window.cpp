// The batch-edit window's file buttons and its delete-all backup, through the real window: file
// dialogs found by their names and answered, message boxes answered from a queue, a real
// database in a temporary folder. Under root the process gives up writing past permissions
// first, so a read-only backup folder is read-only.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "files/Workbook.h"
#include "files/WorkbookExport.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "support/MessageLog.h"
#include "support/Unprivileged.h"
#include "support/WriteProtect.h"

using finder::ProductEditor;
using platform::Answer;

namespace {

// Equal numbers give equal links, and the import counts a link already stored as a product it has.
// init() uses 1 to 3 and bigFile() starts at 1000, so the two never meet.
QString link(int i) { return QStringLiteral("http://item.test/item.htm?id=%1").arg(i); }

// Each character goes as the text of a key event with no key code of its own, which is how Chinese
// text can be typed without an input method.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Searches the whole tree below the window for a child of that type and object name. A missing
// unit ends the run through qFatal, so callers use the result without a null check.
template <typename T>
T* unit(QWidget& window, const char16_t* name) {
    T* w = window.findChild<T*>(QString::fromUtf16(name));
    if (!w) qFatal("unit missing");
    return w;
}

}  // namespace

class TestCatalogueFileWindow : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is shared by all its tests; init() gives each test a
    // folder of its own inside it.
    QTemporaryDir dir_;
    QString folder_;
    QString path_;
    // A connection of the test's own to the file the window works on, so it reads what has really
    // reached the database and not what the window believes.
    db::Database check_;
    // Numbers both the folders and the CSV files and only counts up, so no name comes twice: the
    // first init() takes 1 for its folder, and the first file written after it is 表格2.csv.
    int n_ = 0;

    // The values are bound, not pasted into the statement. QVERIFY leaves only this helper when it
    // fails: the test is marked as failed, but the caller runs on.
    void addProduct(const QString& name, const QString& key, const QString& link) {
        QVERIFY(check_.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {name, key, link}));
    }
    // Read in ID order, not in the grid's name order, so a product just imported is looked for at
    // the end of the list.
    QStringList names() {
        QStringList out;
        for (db::RecordSet rs =
                 check_.OpenRecordSet(QStringLiteral("select * from 找链接 order by ID"));
             !rs.IsEof(); rs.MoveNext())
            out << rs.ReadText(QStringLiteral("商品名称"));
        return out;
    }
    // Builds rows whose links start at id=1000; 100000 rows end at id=100999. None of them is in
    // the catalogue that init() makes, so without a stop each row would be a new product.
    QString bigFile(int rows) {
        QString text = QStringLiteral("商品名称,商品网址\r\n");
        for (int i = 0; i < rows; ++i)
            text += QStringLiteral("新商品%1,").arg(i) + link(1000 + i) + QStringLiteral("\r\n");
        return writeFile(text.toUtf8());
    }
    // Gives the path only once the file is complete: f closes as the function returns. A failed
    // open or a short write ends the run, because QVERIFY's plain return does not fit a function
    // with a result.
    QString writeFile(const QByteArray& bytes) {
        const QString path = QDir(folder_).filePath(QStringLiteral("表格%1.csv").arg(++n_));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("write");
        return path;
    }
    // Runs the event loop for up to 60 seconds until the dialog exists and is visible. Being there
    // is not enough: a hidden dialog of that name could not be answered as a user would.
    static QFileDialog* dialogOf(ProductEditor& editor, const char16_t* name) {
        QFileDialog* dialog = nullptr;
        const auto found = [&] {
            dialog = editor.findChild<QFileDialog*>(QString::fromUtf16(name));
            return dialog && dialog->isVisible();
        };
        if (!QTest::qWaitFor(found, 60000)) qFatal("no file dialog");
        return dialog;
    }
    static void choose(QFileDialog* dialog, const QString& path) {
        dialog->selectFile(path);
        // QFileDialog declares accept() protected while QDialog has it public, hence the cast. The
        // call is virtual, so the file dialog's own version still runs and reports the chosen
        // file.
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    }

private Q_SLOTS:
    // Runs once, before the first init(). If it fails, Qt Test runs none of the tests, so none of
    // them meets a folder protection that does not hold.
    void initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

    void init() {
        // check_ still has the last test's database open here, so it lets go of that before path_
        // moves on to a new file. A fresh folder also keeps backups and exports of one test out of
        // the next.
        check_.CloseDatabase();
        folder_ = dir_.filePath(QString::number(++n_));
        QVERIFY(QDir().mkpath(folder_));
        path_ = QDir(folder_).filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
        QVERIFY(check_.OpenDatabase(path_));
        // The keys decide what the filter tests see: "wk" is in 3Mwk100z and in wxwk but not in
        // zgj, so it leaves two of the three products.
        addProduct(QStringLiteral("3M网卡100兆"), QStringLiteral("3Mwk100z"), link(1));
        addProduct(QStringLiteral("无线网卡"), QStringLiteral("wxwk"), link(2));
        addProduct(QStringLiteral("中国结"), QStringLiteral("zgj"), link(3));
    }

    // The file dialogs open in the folder the last file came from or went to, the user's home
    // before any (never the program's working folder). First of the tests: none has chosen a
    // file yet.
    void theDialogsOpenWhereTheLastFileWas() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导入表格"), Qt::LeftButton);
        QFileDialog* dialog = dialogOf(editor, u"导入表格对话框");
        QCOMPARE(dialog->directory().absolutePath(), QDir::home().absolutePath());
        // The file lies in folder_, which is what the export dialog must open in afterwards. The
        // test waits for the import's message first, since the import buttons are away while an
        // import runs.
        choose(dialog, writeFile((u"宝贝链接\r\n" % link(20)).toUtf8()));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导出表格"), Qt::LeftButton);
        dialog = dialogOf(editor, u"导出表格对话框");
        QCOMPARE(dialog->directory().absolutePath(), QDir(folder_).absolutePath());
        dialog->reject();
    }

    void theButtonsAndTheirTexts() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        // The window must be on screen for the checks below to mean anything: in a window never
        // shown, isVisible() is false for each child, hidden by itself or not.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(unit<QPushButton>(editor, u"按钮导出表格")->text(), QStringLiteral("导出表格"));
        QCOMPARE(unit<QPushButton>(editor, u"按钮导入表格")->text(), QStringLiteral("导入表格"));
        QVERIFY(unit<QPushButton>(editor, u"按钮导出表格")->isVisible());
        QVERIFY(!unit<QProgressBar>(editor, u"进度条导入表格")->isVisible());
        QVERIFY(!unit<QPushButton>(editor, u"按钮停止导入表格")->isVisible());
        QCOMPARE(unit<QPushButton>(editor, u"按钮停止导入表格")->text(),
                 QStringLiteral("停止导入"));
        QVERIFY(log.shown().isEmpty());
    }

    // The rows shown, filtered as the grid is, go to the file chosen.
    void exportWritesTheRowsShown() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        typeText(unit<QLineEdit>(editor, u"模糊查找编辑框修改"), QStringLiteral("wk"));
        QCOMPARE(editor.gridModel()->rowCount(), 2);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导出表格"), Qt::LeftButton);
        QFileDialog* dialog = dialogOf(editor, u"导出表格对话框");
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导出表格"));
        QCOMPARE(dialog->nameFilters().first(), QStringLiteral("CSV 表格文件 (*.csv)"));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("CSV 表格文件 (*.csv)"));
        const QString target = QDir(folder_).filePath(QStringLiteral("导出的商品.csv"));
        // The dialog is gone before the file is written and the message comes: Enter then goes
        // to the message, never to a dialog that asks to overwrite the file just written.
        bool dialogShownWithMessage = true;
        // Called while a message is up, to look for a file dialog still visible among the
        // top-level windows. The flag starts as true, so the test also fails if this never runs.
        log.whenShown = [&](const platform::MessageRecord&) {
            dialogShownWithMessage = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog*>(w) && w->isVisible()) dialogShownWithMessage = true;
        };
        bool writtenWithDialogShown = false;
        // Runs inside accept(). Slots connected directly run in the order they were connected, so
        // a file written at once by a slot connected earlier would already exist here.
        connect(dialog, &QFileDialog::fileSelected, this, [&] {
            writtenWithDialogShown = QFileInfo::exists(target);
        });
        choose(dialog, target);
        QVERIFY(!writtenWithDialogShown);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QVERIFY(!dialogShownWithMessage);
        QCOMPARE(log.texts().first(), QStringLiteral("导出完成！已导出商品数量：2\r\n\r\n文件：") +
                                          QDir::toNativeSeparators(target));
        QCOMPARE(log.shown().first().caption, QStringLiteral("导出表格"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole file is compared byte by byte: the UTF-8 byte order mark, a header, then name,
        // link and key with CRLF ends. 中国结 is absent because the filter hid it.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") +
                                  QString(QStringLiteral("商品名称,商品网址,拼音\r\n3M网卡100兆,") +
                                          link(1) + QStringLiteral(",3Mwk100z\r\n无线网卡,") +
                                          link(2) + QStringLiteral(",wxwk\r\n"))
                                      .toUtf8());
    }

    // A name ending in .xlsx gets a workbook of the same columns; choosing the workbook filter
    // makes .xlsx the suffix a bare name gets.
    void exportWritesAWorkbookWhenTheNameSaysSo() {
        // Both directions are needed: writing for the export itself, reading to check the cells of
        // the file it made.
        if (!files::CanWriteWorkbooks() || !files::CanReadWorkbooks())
            QSKIP("this build reads or writes no workbooks");
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导出表格"), Qt::LeftButton);
        QFileDialog* dialog = dialogOf(editor, u"导出表格对话框");
        QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("CSV 表格文件 (*.csv)"),
                                                     QStringLiteral("Excel 工作簿 (*.xlsx)")}));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("csv"));
        dialog->selectNameFilter(QStringLiteral("Excel 工作簿 (*.xlsx)"));
        // selectNameFilter() changes the choice without sending filterSelected, which Qt keeps for
        // a choice made by the user. Sending it by hand lets the dialog's suffix follow.
        Q_EMIT dialog->filterSelected(QStringLiteral("Excel 工作簿 (*.xlsx)"));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("xlsx"));
        const QString target = QDir(folder_).filePath(QStringLiteral("导出的商品.xlsx"));
        choose(dialog, target);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts().first(), QStringLiteral("导出完成！已导出商品数量：3\r\n\r\n文件：") +
                                          QDir::toNativeSeparators(target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The reader wants a stop flag; this one stays false, so the workbook is read to its end.
        const std::atomic<bool> stop{false};
        files::WorkbookProblem problem;
        const auto workbook = files::Workbook::open(bytes, stop, problem);
        QVERIFY(workbook);
        const auto rows = workbook->rows(0, stop, problem);
        QVERIFY(rows);
        QList<QStringList> cells;
        files::CsvRecord record;
        while (rows->next(record)) cells << QStringList(record.fields.begin(), record.fields.end());
        // The rows come in the grid's order, by name, and not in the order init() stored them: 中国结
        // was added third but stands second.
        QCOMPARE(
            cells,
            (QList<QStringList>{
                {QStringLiteral("商品名称"), QStringLiteral("商品网址"), QStringLiteral("拼音")},
                {QStringLiteral("3M网卡100兆"), link(1), QStringLiteral("3Mwk100z")},
                {QStringLiteral("中国结"), link(3), QStringLiteral("zgj")},
                {QStringLiteral("无线网卡"), link(2), QStringLiteral("wxwk")}}));
    }

    void exportOfAnEmptyListSaysSo() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        // "zzzz" is in no name and no key, so the grid is empty when the button is pressed. The
        // message is checked straight after the click, without a wait, and no file dialog may even
        // have been created.
        typeText(unit<QLineEdit>(editor, u"模糊查找编辑框修改"), QStringLiteral("zzzz"));
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导出表格"), Qt::LeftButton);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("列表中没有商品，没有可导出的内容。")});
        QVERIFY(!editor.findChild<QFileDialog*>());
    }

    void importAddsTheRowsAndTheGridShowsThem() {
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        QSignalSpy changed(&editor, &ProductEditor::catalogueChanged);
        const QString file = writeFile((u"宝贝名称,宝贝链接\r\n爱心抱枕," % link(10) %
                                        u"\r\n中国结," % link(3) % u"\r\n坏的行\r\n")
                                           .toUtf8());
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导入表格"), Qt::LeftButton);
        QFileDialog* dialog = dialogOf(editor, u"导入表格对话框");
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导入表格"));
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("表格文件 (*.csv *.xlsx *.xls *.txt *.tsv)"),
                              QStringLiteral("所有文件 (*)")}));
        choose(dialog, file);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts().first(),
                 QStringLiteral("表格导入完成！\r\n\r\n新增商品数量：1\r\n"
                                "已有的商品（网址相同，未重复导入）：1\r\n无法读取的行：第4行"));
        QCOMPARE(log.shown().first().caption, QStringLiteral("导入表格"));
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);  // a line was left out
        QCOMPARE(names().last(), QStringLiteral("爱心抱枕"));
        QCOMPARE(editor.gridModel()->rowCount(), 4);
        QCOMPARE(unit<QLabel>(editor, u"透明标签总数量")->text(), QStringLiteral("4"));
        QCOMPARE(unit<QLabel>(editor, u"透明标签1")->text(),
                 QStringLiteral("表格导入完成，新增商品数量：1"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(unit<QPushButton>(editor, u"按钮导入表格")->isVisible());
        QVERIFY(!unit<QProgressBar>(editor, u"进度条导入表格")->isVisible());
    }

    // A large file: the progress bar and 停止导入 stand in for the buttons, the window's writes
    // rest, and a stop leaves the catalogue as it was.
    void aLargeImportShowsProgressAndStops() {
        // The file is this large so that the import is still running when the checks below look at
        // the window and when the stop button is clicked.
        const QString file = bigFile(100000);
        const QStringList before = names();
        testsupport::MessageLog log;
        ProductEditor editor(path_);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮导入表格"), Qt::LeftButton);
        choose(dialogOf(editor, u"导入表格对话框"), file);
        // Looked at directly after the dialog is accepted, with no turn of the event loop between:
        // the window must change to its importing state before it returns from the choice.
        auto* stop = unit<QPushButton>(editor, u"按钮停止导入表格");
        QVERIFY(stop->isVisible());
        QVERIFY(unit<QProgressBar>(editor, u"进度条导入表格")->isVisible());
        QVERIFY(!unit<QPushButton>(editor, u"按钮导入表格")->isVisible());
        QVERIFY(!unit<QPushButton>(editor, u"按钮删除全部")->isEnabled());
        QVERIFY(!unit<QTableView>(editor, u"高级表格")->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("已停止导入表格，未导入任何商品。")});
        // Read through the test's own connection: a stopped import leaves none of its rows behind,
        // not even those it had already read.
        QCOMPARE(names(), before);
        QVERIFY(unit<QPushButton>(editor, u"按钮删除全部")->isEnabled());
        QVERIFY(unit<QPushButton>(editor, u"按钮导入表格")->isVisible());
        QVERIFY(!stop->isVisible());
    }

    void closingTheWindowMidImportStoresNothing() {
        const QString file = bigFile(100000);
        const QStringList before = names();
        testsupport::MessageLog log;
        {
            // The inner block destroys the window in the middle of the import. The log was made
            // before it and outlives it, so a message sent during the closing would be caught as
            // well.
            ProductEditor editor(path_);
            QTest::mouseClick(unit<QPushButton>(editor, u"按钮导入表格"), Qt::LeftButton);
            choose(dialogOf(editor, u"导入表格对话框"), file);
            // This window is never shown, so isVisible() would be false. isVisibleTo() asks
            // whether the button would show if the window did, which tells that the import has
            // begun.
            QVERIFY(unit<QPushButton>(editor, u"按钮停止导入表格")->isVisibleTo(&editor));
        }
        QCOMPARE(names(), before);
        QVERIFY(log.shown().isEmpty());
    }

    void deleteAllCopiesTheCatalogueFirst() {
        testsupport::MessageLog log;
        // Queued before the click, because the question is asked and answered while the click is
        // still being handled.
        log.answerNext(Answer::Ok);
        ProductEditor editor(path_);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除全部"), Qt::LeftButton);
        QCOMPARE(names(), QStringList{});
        const std::vector<db::BackupEntry> backups = db::ListBackups(path_);
        QCOMPARE(backups.size(), size_t(1));
        // The question says what goes and that a copy comes first; the closing message names
        // the copy and the way back.
        QVERIFY(log.texts().first().contains(QStringLiteral("复制记录")));
        QVERIFY(log.texts().first().contains(QStringLiteral("备份")));
        QCOMPARE(log.texts().last(),
                 QStringLiteral("所有数据已被删除！\r\n\r\n删除之前的数据已备份到：\r\n") +
                     QDir::toNativeSeparators(backups.front().path) +
                     QStringLiteral("\r\n需要时可以在“软件设置”页面点“恢复备份…”恢复。"));
        QCOMPARE(backups.front().products, qint64(3));
        QCOMPARE(backups.front().reason, QStringLiteral("删除全部商品前"));
    }

    void aFailedBackupStopsDeleteAll() {
        // The folder has to exist before it can be made read-only. The guard stays in scope to the
        // end of the test, so the backup meets the protection when the button is clicked.
        QVERIFY(QDir().mkpath(db::backupFolder(path_)));
        testsupport::WriteProtect guard(db::backupFolder(path_));
        if (!guard.folderRefusesNewFiles()) QSKIP(testsupport::kNoReadOnlyFolders);
        testsupport::MessageLog log;
        log.answerNext(Answer::Ok);
        ProductEditor editor(path_);
        QTest::mouseClick(unit<QPushButton>(editor, u"按钮删除全部"), Qt::LeftButton);
        // The question and the failure, in that order. Only the beginning of the second text is
        // compared; it ends with a reason that this test leaves open.
        QCOMPARE(log.shown().size(), 2);
        QVERIFY2(log.texts().last().startsWith(
                     QStringLiteral("备份数据库失败，没有删除任何商品！\r\n\r\n无法在备份文件夹“") +
                     QDir::toNativeSeparators(db::backupFolder(path_)) +
                     QStringLiteral("”中写入备份文件：")),
                 qPrintable(log.texts().last()));
        QCOMPARE(log.shown().last().icon, platform::Icon::Warning);
        QCOMPARE(unit<QLabel>(editor, u"透明标签1")->text(), QStringLiteral("商品删除失败！"));
        QCOMPARE(names().size(), 3);
        QCOMPARE(editor.gridModel()->rowCount(), 3);
    }
};

// Runs the private slots in the order they are declared, which is why the test that expects the
// home folder has to stay the first one.
QTEST_MAIN(TestCatalogueFileWindow)
#include "test_catalogue_file_window.moc"
