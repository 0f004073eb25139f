// The real main window over a real database file: start-up, the finder, the history, hiding.
#include <qpa/qwindowsysteminterface.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>

#include "app/AppFixture.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ResultModel.h"
#include "platform/PositionKeeper.h"
#include "platform/SingleInstance.h"
#include "settings/ui/SettingsPage.h"
#include "support/MessageLog.h"

using app::MainWindow;

using testsupport::AppFixture;
using testsupport::MessageLog;

namespace {

// Reads one column of the settings row over a connection of its own, so a test sees what the
// program has committed to the file and not what its widgets hold. A file that does not open gives
// a marker text, which no check can mistake for an empty column.
QString settingText(const QString& dbPath, const QString& column) {
    db::Database db;
    if (!db.OpenDatabase(dbPath)) return QStringLiteral("<unopenable>");
    db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select * from 设置"));
    return rs.ReadText(column);
}

// Lists the copied products straight from the table, highest ID first. That is the order the
// finder shows them in, so tests compare this list with listColumn as it is.
QStringList historyNames(const QString& dbPath) {
    db::Database db;
    db.OpenDatabase(dbPath);
    QStringList names;
    for (db::RecordSet rs =
             db.OpenRecordSet(QStringLiteral("select * from 找链接历史 order by ID desc"));
         !rs.IsEof(); rs.MoveNext())
        names << rs.ReadText(QStringLiteral("商品名称"));
    return names;
}

// Reads through the model and not the view, so rows scrolled out of sight count too. Column 0 is
// the product's name, column 1 its link.
QStringList listColumn(testsupport::FinderView page, int column) {
    QStringList out;
    auto* model = page->超级列表框查找->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
    return out;
}

// Types like a keyboard would, Chinese included (keyClicks refuses text beyond Latin-1).
void type(QWidget* w, const QString& text) {
    // The text travels in the event and the key code stays unknown. Each QChar is a key press of
    // its own, so a character beyond the basic plane, such as an emoji, would arrive as two
    // halves; tests set such text with setText instead. Each event is handled before the next is
    // sent, unlike those of queueKeys.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A started window over 中国结 and 中国茶, shown, with auto-hide off; false when it did not start
// or show.
bool showKnotAndTea(AppFixture& app) {
    // The products go in before the start, so the window finds a database and opens on the finder
    // instead of the import page of a first run.
    app.addProducts(
        {{QStringLiteral("中国结"), QStringLiteral("zgj"), QStringLiteral("http://shop/zgj")},
         {QStringLiteral("中国茶"), QStringLiteral("zgc"), QStringLiteral("http://shop/zgc")}});
    if (!app.start()) return false;
    // A new database has auto-hide ticked, and then a copy hides the window. The tests that use
    // this helper go on working in the window after copying, so it must be off.
    testsupport::finderOf(*app.window)->选择框自动隐藏->setChecked(false);
    app.window->show();
    return QTest::qWaitForWindowExposed(app.window.get());
}

// Queues key presses and releases as the window system delivers keys typed faster than they are
// handled: all of them wait in Qt's queue before the first is handled.
void queueKeys(QWindow* window, const QList<std::pair<int, QString>>& keys) {
    // Nothing is handled here: the events wait until the caller runs the event loop, for example
    // in a QTRY macro. Each entry gives a press and a release, so three keys put six events in the
    // queue. They are addressed to the window, which passes them to whichever widget has the focus
    // at that moment.
    for (const auto& [key, text] : keys)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, Qt::NoModifier, text);
}

}  // namespace

// Drives the started program through its widgets and then checks the widgets, the clipboard, the
// recorded message boxes and the database file against each other. Each test function makes its
// own fixture, so no rows, settings or hot key presses carry over between tests; within one test,
// resetting the window and calling start again plays a restart over the same file. Where there is
// a message log it is declared before the fixture, so it is destroyed later and outlives the
// window.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Nothing is put in the fixture's folder beforehand, so the first start has to create the
    // database. The checks down to the empty result list then pin the defaults of a new one, which
    // other tests rely on or change.
    void firstRunCreatesTheTemplateAndSuggestsAnImport() {
        MessageLog log;
        AppFixture app;
        QVERIFY(app.start());
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("您是第一次使用本软件，建议先导入网店数据！")});
        QCOMPARE(log.shown().first().caption, QStringLiteral("温馨提示"));
        QCOMPARE(log.shown().first().icon, platform::Icon::Information);
        MainWindow& w = *app.window;
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 1);
        // The import page is open, so its button has red text while the finder's stays white.
        QCOMPARE(
            testsupport::unitOf<QPushButton>(w, u"按钮添加")->palette().color(QPalette::ButtonText),
            QColor(255, 0, 0));
        QCOMPARE(
            testsupport::unitOf<QPushButton>(w, u"按钮寻找")->palette().color(QPalette::ButtonText),
            QColor(255, 255, 255));
        // This position comes from the new database; theWindowPositionIsSavedOnceItRests expects
        // the same 220 in the file before any move is saved.
        QCOMPARE(w.pos(), QPoint(220, 223));
        QCOMPARE(w.size(), w.neededSize());
        QCOMPARE(w.windowTitle(), QStringLiteral(" 澜舟 3.2（正式版）"));
        QVERIFY(testsupport::settingsOf(w)->选择框是否最前->isChecked());
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(testsupport::finderOf(w)->选择框自动隐藏->isChecked());
        QVERIFY(testsupport::settingsOf(w)->是否选择商品名称->isChecked());
        QVERIFY(testsupport::settingsOf(w)->选择框闹铃信息框->isChecked());
        QVERIFY(testsupport::unitOf<QCheckBox>(w, u"选择框是否提醒")->isChecked());
        QVERIFY(testsupport::unitOf<QCheckBox>(w, u"选择框是否声音")->isChecked());
        QVERIFY(testsupport::unitOf<QCheckBox>(w, u"选择框是否声音")->isEnabled());
        QVERIFY(!testsupport::unitOf<QCheckBox>(w, u"选择框是否随软件启动")->isChecked());
        QCOMPARE(testsupport::finderOf(w)->超级列表框查找->model()->rowCount(), 0);
        // Comparing the whole list also catches a second registration, not only a missing or
        // different one.
        QCOMPARE(app.hotKey().registrations,
                 (std::vector<platform::FakeHotKey::Registration>{{0, 192}}));

        // The second start finds the file and says nothing.
        app.window.reset();
        // The log keeps its messages across starts, so the box of the first run must go before the
        // silence of the second can be checked.
        log.clear();
        QVERIFY(app.start());
        QVERIFY(log.texts().isEmpty());
        QCOMPARE(testsupport::unitOf<QStackedWidget>(*app.window, u"选择夹")->currentIndex(), 0);
    }

    // The box names the file and the cause, and says what to do.
    void aFileThatIsNotTheDatabaseIsReportedAndLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("what");
        // The part in brackets is SQLite's own wording for a file it does not recognise, so this
        // text also pins that the cause is passed on to the user.
        const QString damaged = QStringLiteral(
            "这个文件已经损坏，或者不是数据库文件（SQLite：file is not a database）。");
        const QString keep = QStringLiteral("这个文件（不要删除，里面也许还有数据）");
        QTest::newRow("text") << QByteArray("these are not the tables you are looking for\n")
                              << damaged << keep;
        // SQLite takes a file of zero bytes for a new, empty database and reports no error, so
        // this case needs a check of its own and has its own wording.
        QTest::newRow("empty file")
            << QByteArray() << QStringLiteral("文件是空的（0 字节），里面没有任何数据。")
            << QStringLiteral("这个空文件");
        // The explicit length 16 keeps the zero byte that ends the header; without it the array
        // would stop after 15 characters. With 4080 bytes of filler the file is 4096 bytes long.
        // Its first 16 bytes are right, so looking at the header alone would let it through.
        QTest::newRow("sqlite header, garbage body")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7f') << damaged << keep;
    }
    // The file is written before the start and read back after it: the start must fail, show one
    // warning and leave every byte as it was.
    void aFileThatIsNotTheDatabaseIsReportedAndLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        QFETCH(QString, what);
        MessageLog log;
        AppFixture app;
        QFile f(app.dbPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(!app.start());
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("数据库连接失败！\r\n\r\n数据库文件：“") +
                             QDir::toNativeSeparators(app.dbPath) + QStringLiteral("”\r\n原因：") +
                             cause + QStringLiteral("\r\n\r\n请把") + what +
                             QStringLiteral("移到别处或改名，再重新启动澜舟，"
                                            "澜舟会在这里新建一个数据库。")});
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        // A write-ahead log beside the file would show that the failed start had begun to work on
        // it as a database.
        QVERIFY(!QFile::exists(app.dbPath + QStringLiteral("-wal")));

        // With backups beside it, the box says where they are and how to get them back.
        QVERIFY(QDir().mkpath(app.dir.filePath(QStringLiteral("备份"))));
        // An empty backup folder is enough to change the message. Only the end of the text is
        // compared, because the part before it was checked above.
        log.clear();
        QVERIFY(!app.start());
        // value(0) gives an empty string when no box was shown, so the check then fails with a
        // message instead of stopping the program on a bad index.
        QVERIFY2(log.texts().value(0).endsWith(
                     QStringLiteral("以前的备份在文件夹“") +
                     QDir::toNativeSeparators(app.dir.filePath(QStringLiteral("备份"))) +
                     QStringLiteral("”中，可以在“软件设置”页用“恢复备份…”找回。")),
                 qPrintable(log.texts().value(0)));
    }

    // The settings are changed in the file before the window exists, and the inner block closes
    // that connection before the start. Each value differs from the default checked in the
    // first-run test, so a setting that was not read shows up.
    void storedSettingsAreRestored() {
        MessageLog log;
        AppFixture app;
        db::createFromTemplate(app.dbPath);
        {
            db::Database db;
            QVERIFY(db.OpenDatabase(app.dbPath));
            // The two positions are text that is not a clean number: "left" has no digits and is
            // read as 0, "37px" is read as 37, hence the QPoint(0, 37) below.
            QVERIFY(db.ExecuteSql(
                QStringLiteral("update 设置 set 窗口横坐标='left', 窗口竖坐标='37px', 是否最前=0, "
                               "是否提醒=0, 自动隐藏=0,"
                               " 铃声路径=?"),
                {app.dir.filePath(QStringLiteral("gone.mp3"))}));
            QVERIFY(db.ExecuteSql(QStringLiteral("update 显示时间 set 是否启动=1")));
        }
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        QCOMPARE(w.pos(), QPoint(0, 37));
        QVERIFY(!testsupport::settingsOf(w)->选择框是否最前->isChecked());
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!testsupport::finderOf(w)->选择框自动隐藏->isChecked());
        // The reminder is stored as off, and the sound box, which belongs to it, is then greyed
        // out.
        QVERIFY(!testsupport::unitOf<QCheckBox>(w, u"选择框是否声音")->isEnabled());
        QVERIFY(testsupport::unitOf<QCheckBox>(w, u"选择框是否随软件启动")->isChecked());
        QCOMPARE(log.texts(), QStringList{QStringLiteral("闹铃MP3文件：") +
                                          app.dir.filePath(QStringLiteral("gone.mp3")) +
                                          QStringLiteral(" 不存在，软件将使用默认铃声！")});
        // The lost file is reported once and its path is also removed from the settings.
        QCOMPARE(settingText(app.dbPath, QStringLiteral("铃声路径")), QString());
    }

    // Each case types a text and compares the links in order, so both the matching and the sorting
    // are pinned. Rows with a key are sorted by it: for "wk", 3Mwk100z comes before wxwk.
    void typingFindsByInitialsOrNameInKeyOrder() {
        MessageLog log;
        AppFixture app;
        // The third product has no key, as if added by hand. The fourth has both kinds of quote
        // mark, a semicolon, % and _ in its name and key, so typed text has to reach the query as
        // a value and not as a piece of SQL.
        app.addProducts(
            {{QStringLiteral("3M网卡100兆"), QStringLiteral("3Mwk100z"),
              QStringLiteral("http://a/1")},
             {QStringLiteral("无线网卡"), QStringLiteral("wxwk"), QStringLiteral("http://a/2")},
             {QStringLiteral("手填的网卡"), QString(), QStringLiteral("http://a/3")},
             {QStringLiteral("他说\"好'的;%_😀"), QStringLiteral("ts\"h'd;%_😀"),
              QStringLiteral("http://a/4")}});
        QVERIFY(app.start());
        auto page = testsupport::finderOf(*app.window);
        struct Case {
            QString typed;
            QStringList links;
        };
        const QList<Case> cases{
            // The row without a key is read by the pinyin of its name, after the rows of the key.
            {QStringLiteral("wk"),
             {QStringLiteral("http://a/1"), QStringLiteral("http://a/2"),
              QStringLiteral("http://a/3")}},
            {QStringLiteral("WK"),
             {QStringLiteral("http://a/1"), QStringLiteral("http://a/2"),
              QStringLiteral("http://a/3")}},
            // The row without a key sorts first, as SQLite sorts NULL.
            {QStringLiteral("网卡"),
             {QStringLiteral("http://a/3"), QStringLiteral("http://a/1"),
              QStringLiteral("http://a/2")}},
            {QStringLiteral("'的;"), {QStringLiteral("http://a/4")}},
            {QStringLiteral("\"好"), {QStringLiteral("http://a/4")}},
            {QStringLiteral("😀"), {QStringLiteral("http://a/4")}},
            {QStringLiteral("w_w"), {QStringLiteral("http://a/2")}},  // _ is any one character
            {QString(10000, u'卡'), {}},
        };
        for (const Case& c : cases) {
            // The list is compared on the next line without waiting, so a search has to be
            // answered before setText returns. The last case, 10000 characters long, must simply
            // find nothing.
            page->编辑框模糊查找->setText(c.typed);
            QCOMPARE(listColumn(page, 1), c.links);
        }
        page->编辑框模糊查找->clear();
        QCOMPARE(page->超级列表框查找->model()->rowCount(), 0);  // history, empty
    }

    // One long session at the keyboard. Each step starts from the focus, selection and history the
    // one before it left, so steps cannot be moved or dropped on their own.
    void keyboardCopyPutsTheLinkOnTheClipboardAndIntoHistory() {
        MessageLog log;
        AppFixture app;
        app.addProducts(
            {{QStringLiteral("中国结"), QStringLiteral("zgj"), QStringLiteral("http://shop/zgj")},
             {QStringLiteral("中国茶"), QStringLiteral("zgc"), QStringLiteral("http://shop/zgc")}});
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        // click() sends the clicked signal as a user's click does, which setChecked would not.
        testsupport::settingsOf(w)->是否选择商品名称->click();  // as the user unticks it
        testsupport::finderOf(w)->选择框自动隐藏->setChecked(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto page = testsupport::finderOf(w);
        page->编辑框模糊查找->setFocus();

        // Arrow down with nothing listed keeps the focus in the box.
        type(page->编辑框模糊查找, QStringLiteral("无此商品"));
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QVERIFY(page->编辑框模糊查找->hasFocus());
        // The caret stays behind the fourth and last character, so typing can go on where it
        // stopped.
        QCOMPARE(page->编辑框模糊查找->cursorPosition(), 4);

        page->编辑框模糊查找->clear();
        type(page->编辑框模糊查找, QStringLiteral("zg"));
        // Sorted by key, zgc before zgj, although 中国结 was added first.
        QCOMPARE(listColumn(page, 0),
                 (QStringList{QStringLiteral("中国茶"), QStringLiteral("中国结")}));
        // Enter with nothing selected copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Any copy would replace the text just put on the clipboard, so finding it unchanged
        // proves that nothing was copied.
        page->CopySelectedProduct();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        // The first Down moves into the list and selects row 0, the second goes to row 1. On the
        // way back the first Up only returns to row 0; the next, from the top row, leaves the list
        // for the box.
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QVERIFY(page->超级列表框查找->hasFocus());
        QTest::keyClick(page->超级列表框查找, Qt::Key_Down);
        QCOMPARE(page->超级列表框查找->currentIndex().row(), 1);
        QTest::keyClick(page->超级列表框查找, Qt::Key_Up);
        QVERIFY(page->超级列表框查找->hasFocus());
        QTest::keyClick(page->超级列表框查找, Qt::Key_Up);
        QVERIFY(page->编辑框模糊查找->hasFocus());
        // Nothing is selected and the caret stands at the end, behind "zg", so the next key adds
        // to the search instead of replacing it.
        QCOMPARE(page->编辑框模糊查找->selectedText(), QString());
        QCOMPARE(page->编辑框模糊查找->cursorPosition(), 2);

        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QTest::keyClick(page->超级列表框查找, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://shop/zgc"));
        QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("商品链接复制成功！"));
        // After a copy the focus is back in the box. The following steps depend on this, since
        // each begins with a Down sent there.
        QVERIFY(page->编辑框模糊查找->hasFocus());
        QVERIFY(w.isVisible());

        // With the name option: name CR LF link; Space copies too; the status line clears
        // when the selection moves.
        testsupport::settingsOf(w)->是否选择商品名称->click();  // ticked again
        // Down twice lands on row 1, 中国结, while the copy before was of row 0.
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QTest::keyClick(page->超级列表框查找, Qt::Key_Down);
        QCOMPARE(page->透明标签查找提示->text(), QString());
        QTest::keyClick(page->超级列表框查找, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("中国结\r\nhttp://shop/zgj"));
        QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("商品名称及链接复制成功！"));

        // Copying again moves a product to the top instead of listing it twice.
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QTest::keyClick(page->超级列表框查找, Qt::Key_Enter);
        // The copies were 中国茶, 中国结 and 中国茶 again. Two rows are left and not three, with the
        // repeated product on top.
        QCOMPARE(historyNames(app.dbPath),
                 (QStringList{QStringLiteral("中国茶"), QStringLiteral("中国结")}));
        page->编辑框模糊查找->clear();
        QCOMPARE(listColumn(page, 0),
                 (QStringList{QStringLiteral("中国茶"), QStringLiteral("中国结")}));
        QCOMPARE(page->透明标签查找提示->text(), QString());

        // Double click copies and, with auto-hide, hides the window.
        testsupport::finderOf(w)->选择框自动隐藏->setChecked(true);
        // Row 1 of the history now shown is 中国结. visualRect gives viewport coordinates, and a
        // table takes its mouse events on the viewport, so the clicks below go there and not to
        // the table itself.
        const QRect cell =
            page->超级列表框查找->visualRect(page->超级列表框查找->model()->index(1, 0));
        QTest::mouseClick(page->超级列表框查找->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(page->超级列表框查找->viewport(), Qt::LeftButton, {}, cell.center());
        // The copy before this put 中国茶 on the clipboard, so this text can only come from the
        // double click.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("中国结\r\nhttp://shop/zgj"));
        QVERIFY(!w.isVisible());
    }

    // Counts how often the list is filled for a burst of typing. The window must be active and the
    // box focused first, because queued keys go to whatever holds the focus.
    void aBurstOfKeysIsAnsweredOnceForTheNewestText() {
        MessageLog log;
        AppFixture app;
        QVERIFY(showKnotAndTea(app));
        MainWindow& w = *app.window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto page = testsupport::finderOf(w);
        // The copy comes in the background, built and then taken again from the cache file it
        // wrote; each arrival fills the list again, which would count as an answer here.
        QTRY_VERIFY_WITH_TIMEOUT(page->search().indexReady() && page->search().copyHeldByKey(),
                                 60000);
        page->编辑框模糊查找->setFocus();
        // Each filling of the list resets the model, so the number of resets is the number of
        // answers.
        QSignalSpy answers(page->超级列表框查找->model(), &QAbstractItemModel::modelReset);

        // Three keys queued at once: one answer, for the text after the last of them.
        queueKeys(w.windowHandle(), {{Qt::Key_Z, QStringLiteral("z")},
                                     {Qt::Key_G, QStringLiteral("g")},
                                     {Qt::Key_J, QStringLiteral("j")}});
        // The waiting macro runs the event loop, and only then are the queued keys handled.
        QTRY_COMPARE(listColumn(page, 0), QStringList{QStringLiteral("中国结")});
        QCOMPARE(page->编辑框模糊查找->text(), QStringLiteral("zgj"));
        QCOMPARE(answers.count(), 1);

        // A key that acts on the list, queued behind the typing, acts on the newest answer.
        page->编辑框模糊查找->clear();
        // Emptying the box fills the list with the history, which counts as an answer too, so the
        // counter is set back after it.
        answers.clear();
        queueKeys(w.windowHandle(), {{Qt::Key_Z, QStringLiteral("z")},
                                     {Qt::Key_G, QStringLiteral("g")},
                                     {Qt::Key_Down, QString()}});
        QTRY_VERIFY(page->超级列表框查找->hasFocus());
        QCOMPARE(listColumn(page, 0),
                 (QStringList{QStringLiteral("中国茶"), QStringLiteral("中国结")}));
        // If Down had been handled against the list as it stood before the typing, it would have
        // met the empty history and stayed in the box. Row 0 of the two results shows that the
        // pending search was answered first.
        QCOMPARE(page->超级列表框查找->currentIndex().row(), 0);
        QCOMPARE(answers.count(), 1);

        // One key with nothing behind it is answered before it returns.
        page->编辑框模糊查找->setFocus();
        answers.clear();
        // The box still holds "zg" with the caret at its end, so this key makes it "zgj".
        type(page->编辑框模糊查找, QStringLiteral("j"));
        QCOMPARE(listColumn(page, 0), QStringList{QStringLiteral("中国结")});
        QCOMPARE(answers.count(), 1);
    }

    // Fourteen products are copied in turn, numbered 00 to 13. The last one copied must be on top,
    // 00 must be gone, and the list on screen must agree with the table.
    void historyKeepsThirteenDroppingTheOldest() {
        MessageLog log;
        AppFixture app;
        QList<QStringList> products;
        for (int i = 0; i < 14; ++i)
            products.push_back({QStringLiteral("商品%1").arg(i, 2, 10, QChar(u'0')),
                                QStringLiteral("sp%1").arg(i),
                                QStringLiteral("http://shop/%1").arg(i)});
        app.addProducts(products);
        QVERIFY(app.start());
        auto page = testsupport::finderOf(*app.window);
        page->选择框自动隐藏->setChecked(false);
        for (int i = 0; i < 14; ++i) {
            // "sp1" also matches sp10 to sp13, but the shorter key sorts before them, so row 0 is
            // still the product meant.
            page->编辑框模糊查找->setText(QStringLiteral("sp%1").arg(i));
            page->超级列表框查找->selectRow(0);
            page->CopySelectedProduct();
        }
        const QStringList names = historyNames(app.dbPath);
        QCOMPARE(names.size(), 13);
        QCOMPARE(names.first(), QStringLiteral("商品13"));
        QVERIFY(!names.contains(QStringLiteral("商品00")));
        page->编辑框模糊查找->clear();
        QCOMPARE(listColumn(page, 0), names);
    }

    // Whenever the list changes to another answer (the history, a new search) it starts at its
    // top row, however far down the last one was scrolled.
    void aNewAnswerStartsAtItsTopRow() {
        MessageLog log;
        AppFixture app;
        QList<QStringList> products;
        for (int i = 0; i < 60; ++i)
            products.push_back({QStringLiteral("商品%1").arg(i, 2, 10, QChar(u'0')),
                                QStringLiteral("sp%1").arg(i, 2, 10, QChar(u'0')),
                                QStringLiteral("http://shop/%1").arg(i)});
        app.addProducts(products);
        QVERIFY(app.start());
        app.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
        auto page = testsupport::finderOf(*app.window);
        page->选择框自动隐藏->setChecked(false);
        QTableView* list = page->超级列表框查找;
        // Besides the scroll bar's value, the whole rectangle of row 0 has to lie inside the
        // viewport; a row cut at an edge does not pass.
        const auto firstRowShown = [list] {
            return list->verticalScrollBar()->value() == 0 &&
                   list->viewport()->rect().contains(list->visualRect(list->model()->index(0, 0)));
        };
        // 13 copies fill the history; the last from far down a long result.
        for (int i = 0; i < 13; ++i) {
            page->编辑框模糊查找->setText(QStringLiteral("sp"));
            QCOMPARE(list->model()->rowCount(), 60);
            // The rows run from 28 to 40. The keys have two digits, so key order is number order
            // and row 40 holds 商品40, the last copy and therefore the top of the history.
            const int row = 28 + i;
            list->setFocus();
            list->selectRow(row);
            list->scrollTo(list->model()->index(row, 0));
            QTest::keyClick(list, Qt::Key_Return);
        }
        // Checks the starting point: had the list not been scrolled down, starting at the top
        // afterwards would prove nothing.
        QVERIFY(list->verticalScrollBar()->value() > 0);
        page->编辑框模糊查找->clear();
        QCOMPARE(list->model()->rowCount(), 13);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("商品40"));
        QVERIFY(firstRowShown());

        page->编辑框模糊查找->setText(QStringLiteral("sp"));
        list->scrollToBottom();
        QVERIFY(list->verticalScrollBar()->value() > 0);
        type(page->编辑框模糊查找, QStringLiteral("0"));
        // The typed 0 makes "sp0", which matches sp00 to sp09.
        QCOMPARE(list->model()->rowCount(), 10);
        QVERIFY(firstRowShown());
    }

    // Escape clears the search box (from the list too), and with the box empty puts the window
    // away as the close button does.
    void escapeClearsThenHides() {
        MessageLog log;
        AppFixture app;
        app.addProducts(
            {{QStringLiteral("中国结"), QStringLiteral("zgj"), QStringLiteral("http://shop/zgj")}});
        QVERIFY(app.start());
        app.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
        auto page = testsupport::finderOf(*app.window);
        page->编辑框模糊查找->setFocus();
        type(page->编辑框模糊查找, QStringLiteral("zg"));
        QCOMPARE(listColumn(page, 0), QStringList{QStringLiteral("中国结")});
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Down);
        QVERIFY(page->超级列表框查找->hasFocus());
        // Escape pressed in the list acts on the search box: it empties the box and gives it the
        // focus, and the window stays. Only the next Escape, with the box already empty, hides it.
        QTest::keyClick(page->超级列表框查找, Qt::Key_Escape);
        QVERIFY(page->编辑框模糊查找->text().isEmpty());
        QVERIFY(page->编辑框模糊查找->hasFocus());
        QVERIFY(app.window->isVisible());
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Escape);
        QVERIFY(!app.window->isVisible());
        // Nothing is lost: the hot key brings it back, on the search.
        app.hotKey().press();
        QVERIFY(app.window->isVisible());
    }

    // The second product is added while the window is open and its first search is already on
    // screen.
    void changesThroughAnotherConnectionShowAtTheNextKeystroke() {
        MessageLog log;
        AppFixture app;
        app.addProducts(
            {{QStringLiteral("红茶"), QStringLiteral("hc"), QStringLiteral("http://t/1")}});
        QVERIFY(app.start());
        auto page = testsupport::finderOf(*app.window);
        page->编辑框模糊查找->setText(QStringLiteral("h"));
        QCOMPARE(listColumn(page, 1), QStringList{QStringLiteral("http://t/1")});
        app.addProducts(
            {{QStringLiteral("花茶"), QStringLiteral("hc"), QStringLiteral("http://t/2")}});
        // The text has to differ from the "h" before, because setting the same text again sends no
        // change signal. Both products have the key hc, and the one added first is listed first.
        page->编辑框模糊查找->setText(QStringLiteral("hc"));
        QCOMPARE(listColumn(page, 1),
                 (QStringList{QStringLiteral("http://t/1"), QStringLiteral("http://t/2")}));
    }

    // A large catalogue whose copy is being built anew is not searched through SQLite at every
    // keystroke (seconds each at 10^6 products): the list says it is loading and fills itself
    // when the copy comes, with SQLite's rows.
    void aLargeCatalogueWaitsForItsCopyInsteadOfHoldingTheWindow() {
        // Starts from an empty catalogue whose copy is ready, then adds 20500 rows at one go
        // through another connection, which makes that copy out of date.
        MessageLog log;
        AppFixture app;
        QVERIFY(app.start());
        auto page = testsupport::finderOf(*app.window);
        QTRY_VERIFY_WITH_TIMEOUT(page->search().indexReady(), 60000);
        db::Database other;
        QVERIFY(other.OpenDatabase(app.dbPath));
        {
            db::Transaction tx(other);
            // The bulk change lives inside the transaction and must be finished before the commit,
            // so that the rows and whatever it does at the end become visible together.
            db::BulkCatalogueChange bulk(other);
            QVERIFY(bulk.active());
            for (int i = 0; i < 20500; ++i)
                QVERIFY(other.ExecuteSql(
                    QStringLiteral(
                        "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                    {i % 2 ? QStringLiteral("无线网卡%1").arg(i)
                           : QStringLiteral("蓝牙耳机%1").arg(i),
                     i % 2 ? QStringLiteral("wxwk%1").arg(i) : QStringLiteral("lyej%1").arg(i),
                     QStringLiteral("http://t/%1").arg(i)}));
            QVERIFY(bulk.finish());
            QVERIFY(tx.commit());
        }
        page->编辑框模糊查找->setText(QStringLiteral("wxwk1"));
        // Read at once, without waiting: an empty list with the loading text, which keeps it apart
        // from a search that found nothing.
        QCOMPARE(page->超级列表框查找->model()->rowCount(), 0);
        QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("正在载入商品，请稍候…"));
        // The expected rows come from SQLite over the other connection, so the answer from the
        // copy is measured against an independent one, order included.
        QStringList want;
        for (const search::ProductRow& row :
             search::searchWithSqlAndReadings(other, QStringLiteral("wxwk1")))
            want << row.link;
        // Odd numbers that begin with 1 match: 1, 5, 50, 500 and 5000 of them with one to five
        // digits, 5556 in all. The check guards against comparing two short or empty lists.
        QVERIFY(want.size() > 1000);
        QTRY_COMPARE_WITH_TIMEOUT(listColumn(page, 1), want, 60000);
        QCOMPARE(page->透明标签查找提示->text(), QString());
        // Shows that the same search is now answered from the copy and not by SQLite.
        QVERIFY(page->search().RunSearch(QStringLiteral("wxwk1")).fromSnapshot());
    }

    // Enter in the box copies the best match; a search that finds nothing says so; the link
    // column shows the end of each link, and every row tells its whole name and link.
    void enterInTheBoxCopiesTheFirstRowAndNothingFoundIsSaid() {
        MessageLog log;
        AppFixture app;
        app.addProducts({{QStringLiteral("中国结"), QStringLiteral("zgj"),
                          QStringLiteral("https://item.taobao.com/item.htm?id=600001")},
                         {QStringLiteral("中国茶"), QStringLiteral("zgc"),
                          QStringLiteral("https://item.taobao.com/item.htm?id=600002")}});
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        testsupport::settingsOf(w)->是否选择商品名称->click();  // as the user unticks it
        testsupport::finderOf(w)->选择框自动隐藏->setChecked(false);
        auto page = testsupport::finderOf(w);
        page->编辑框模糊查找->setFocus();
        type(page->编辑框模糊查找, QStringLiteral("zg"));
        // No row is selected here, yet Enter in the box takes the first one, 中国茶 by its key zgc.
        // CopySelectedProduct called with no selection copies nothing, as the keyboard test shows,
        // so the two paths must stay different.
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://item.taobao.com/item.htm?id=600002"));
        QCOMPARE(historyNames(app.dbPath), QStringList{QStringLiteral("中国茶")});

        auto* model = page->超级列表框查找->model();
        QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("中国结\nhttps://item.taobao.com/item.htm?id=600001"));
        // Names are cut at their end, links in their middle (where all of a shop's links agree).
        QVERIFY(qobject_cast<finder::MiddleElideDelegate*>(
            page->超级列表框查找->itemDelegateForColumn(1)));
        QCOMPARE(page->超级列表框查找->textElideMode(), Qt::ElideRight);

        page->编辑框模糊查找->clear();
        type(page->编辑框模糊查找, QStringLiteral("无此商品"));
        QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("没有找到相关商品"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // With no rows there is no first match to copy, and the clipboard keeps its text.
        QTest::keyClick(page->编辑框模糊查找, Qt::Key_Enter);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        page->编辑框模糊查找->clear();
        QCOMPARE(page->透明标签查找提示->text(), QString());  // the history is not a search
    }

    // The batch-edit window empties the catalogue: the list shown (history or a search) follows,
    // and Enter copies nothing that no longer exists.
    void theListFollowsADeleteAllInTheBatchEditWindow() {
        MessageLog log;
        AppFixture app;
        QVERIFY(showKnotAndTea(app));
        MainWindow& w = *app.window;
        auto page = testsupport::finderOf(w);
        // Row 0 is 中国茶 and row 1 中国结, so the history ends up the other way round.
        for (int r : {0, 1}) {
            page->编辑框模糊查找->setText(QStringLiteral("zg"));
            page->超级列表框查找->selectRow(r);
            page->CopySelectedProduct();
        }
        page->编辑框模糊查找->clear();
        QCOMPARE(listColumn(page, 0),
                 (QStringList{QStringLiteral("中国结"), QStringLiteral("中国茶")}));

        // The first round deletes while the history is shown, the second while a search is. The
        // catalogue is empty after the first, so the second adds a product of its own and expects
        // exactly one row.
        for (const bool searching : {false, true}) {
            if (searching) {
                app.addProducts({{QStringLiteral("中国扇"), QStringLiteral("zgs"),
                                  QStringLiteral("http://shop/zgs")}});
                type(page->编辑框模糊查找, QStringLiteral("zg"));
                QTRY_COMPARE_WITH_TIMEOUT(page->超级列表框查找->model()->rowCount(), 1, 60000);
            }
            page->超级列表框查找->setFocus();
            page->超级列表框查找->selectRow(0);
            // The edit window opens on the press alone, so no release is needed before looking for
            // it.
            QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
            finder::ProductEditor* editor = testsupport::productEditorOf(w);
            QVERIFY(editor);
            // The answer has to be laid down before the click, because the question is asked while
            // the click is being handled.
            log.answerNext(platform::Answer::Ok);
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("按钮删除全部")),
                              Qt::LeftButton);
            QVERIFY(log.texts().last().startsWith(QStringLiteral("所有数据已被删除！")));
            editor->close();
            // The page looks again by itself within a second; Enter looks at once.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            QTest::keyClick(page->超级列表框查找, Qt::Key_Return);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            // In the second round the box still holds "zg", so the empty list is a search without
            // a result and the status line has to say so. The history is emptied along with the
            // products.
            QCOMPARE(page->超级列表框查找->model()->rowCount(), 0);
            QVERIFY(historyNames(app.dbPath).isEmpty());
            if (searching)
                QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("没有找到相关商品"));
        }
        // Another program writes: the shown list follows without a keystroke.
        page->编辑框模糊查找->clear();
        app.addProducts({{QStringLiteral("中国扇"), QStringLiteral("zgs"),
                          QStringLiteral("http://shop/zgs2")}});
        type(page->编辑框模糊查找, QStringLiteral("zgs"));
        QCOMPARE(page->超级列表框查找->model()->rowCount(), 1);
        app.addProducts({{QStringLiteral("中国伞"), QStringLiteral("zgs"),
                          QStringLiteral("http://shop/zgs3")}});
        QTRY_COMPARE_WITH_TIMEOUT(page->超级列表框查找->model()->rowCount(), 2, 60000);
    }

    // A position stored on a bigger or another screen opens on this one, title bar first.
    void aStoredPositionOffTheScreenOpensOnIt_data() {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("far right and down") << QStringLiteral("5000") << QStringLiteral("4000");
        QTest::newRow("left of every screen") << QStringLiteral("-3000") << QStringLiteral("100");
        QTest::newRow("above") << QStringLiteral("100") << QStringLiteral("-500");
    }
    // Stores the position before the start, then expects the whole frame, title bar included,
    // inside the part of the primary screen that is free for windows.
    void aStoredPositionOffTheScreenOpensOnIt() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        MessageLog log;
        AppFixture app;
        db::createFromTemplate(app.dbPath);
        {
            db::Database db;
            QVERIFY(db.OpenDatabase(app.dbPath));
            QVERIFY(db.ExecuteSql(QStringLiteral("update 设置 set 窗口横坐标=?, 窗口竖坐标=?"),
                                  {x, y}));
        }
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(w.x())
                                                                  .arg(w.y())
                                                                  .arg(w.width())
                                                                  .arg(w.height())));
        // Placing it is not a move of the user's: the stored text stays.
        w.flushPosition();
        // flushPosition writes a position that is still waiting to be saved. Finding the old text
        // afterwards shows that moving the window onto the screen left nothing waiting.
        QCOMPARE(settingText(app.dbPath, QStringLiteral("窗口横坐标")), x);
    }

    // 拼音智能匹配 on the settings page: on, a product is found by the readings people type; off,
    // by its stored key and name alone. It takes effect at once and is kept.
    void theSmartPinyinSwitchChangesWhatIsFound() {
        MessageLog log;
        AppFixture app;
        // 行 can be read xing or hang. The stored key yxkt uses the first, while people say yinhang
        // for a bank and type yhkt, so only the smart matching finds this product by it.
        app.addProducts(
            {{QStringLiteral("银行卡套"), QStringLiteral("yxkt"), QStringLiteral("http://a/1")}});
        QVERIFY(app.start());
        auto page = testsupport::finderOf(*app.window);
        auto* box = testsupport::unitOf<QCheckBox>(*app.window, u"选择框拼音智能匹配");
        QVERIFY(box->isChecked());
        page->编辑框模糊查找->setText(QStringLiteral("yhkt"));
        QCOMPARE(listColumn(page, 1), QStringList{QStringLiteral("http://a/1")});
        box->click();
        // The box's text has not changed, so the switch itself must have made the page search
        // again.
        QCOMPARE(listColumn(page, 1), QStringList());
        QCOMPARE(page->透明标签查找提示->text(), QStringLiteral("没有找到相关商品"));
        QCOMPARE(settingText(app.dbPath, QStringLiteral("拼音智能匹配")), QStringLiteral("0"));

        app.window.reset();
        QVERIFY(app.start());
        // The old page belonged to the window that was just destroyed, so it has to be fetched
        // anew.
        page = testsupport::finderOf(*app.window);
        QVERIFY(!testsupport::unitOf<QCheckBox>(*app.window, u"选择框拼音智能匹配")->isChecked());
        page->编辑框模糊查找->setText(QStringLiteral("yhkt"));
        QCOMPARE(listColumn(page, 1), QStringList());
        page->编辑框模糊查找->setText(QStringLiteral("yxkt"));
        QCOMPARE(listColumn(page, 1), QStringList{QStringLiteral("http://a/1")});
    }

    void closeHidesAndTheHotKeyToggles() {
        MessageLog log;
        AppFixture app;
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        QSignalSpy ended(&w, &MainWindow::programEnded);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // close() returns false because the window refuses to be closed and hides instead; the
        // program goes on, so programEnded has not been sent.
        QVERIFY(!w.close());
        QVERIFY(!w.isVisible());
        QCOMPARE(ended.count(), 0);

        // A text in the box and another page in front, set while the window is hidden, show what
        // the hot key restores: the finder page, with the text selected so that typing replaces
        // it.
        testsupport::finderOf(w)->编辑框模糊查找->setText(QStringLiteral("abc"));
        testsupport::unitOf<QStackedWidget>(w, u"选择夹")->setCurrentIndex(1);
        app.hotKey().press();
        QVERIFY(w.isVisible());
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 0);
        QCOMPARE(testsupport::finderOf(w)->编辑框模糊查找->selectedText(), QStringLiteral("abc"));
        // The hot key hides the window only when it is the active one, so the test makes sure of
        // that before pressing again.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        app.hotKey().press();
        QVERIFY(!w.isVisible());

        // A window that is shown but covered by another comes to the front instead of going.
        app.hotKey().press();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Confirms the case in question, visible but not active, before the key is pressed.
        QVERIFY(w.isVisible() && !w.windowHandle()->isActive());
        app.hotKey().press();
        QVERIFY(w.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&w));
        app.hotKey().press();
        QVERIFY(!w.isVisible());

        // Leaving the program is a path of its own and the only step here that sends programEnded,
        // exactly once.
        w.ExitProgram();
        QCOMPARE(ended.count(), 1);
    }

    void theWindowPositionIsSavedOnceItRests() {
        MessageLog log;
        AppFixture app;
        QVERIFY(app.start());
        MainWindow& w = *app.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Forty moves in a row, the last to x = 139. None may reach the file yet, which still
        // holds the 220 of a new database.
        for (int x = 100; x < 140; ++x) w.move(x, 50);
        QCOMPARE(settingText(app.dbPath, QStringLiteral("窗口横坐标")), QStringLiteral("220"));
        // The window rests, by the program's clock.
        app.clock().time = app.clock().time.addMSecs(platform::PositionKeeper::kRestMs);
        // Moving the fixture's clock on replaces waiting out the rest time; the macro then only
        // has to run the event loop until the position is written.
        QTRY_COMPARE_WITH_TIMEOUT(settingText(app.dbPath, QStringLiteral("窗口横坐标")),
                                  QStringLiteral("139"), 60000);
        QCOMPARE(settingText(app.dbPath, QStringLiteral("窗口竖坐标")), QStringLiteral("50"));

        // Partly off the left edge is stored as 0; exit writes a position still pending.
        w.move(-30, 60);
        // The clock is not moved on this time, so the new position can only have been written by
        // the exit.
        w.ExitProgram();
        QCOMPARE(settingText(app.dbPath, QStringLiteral("窗口横坐标")), QStringLiteral("0"));
        QCOMPARE(settingText(app.dbPath, QStringLiteral("窗口竖坐标")), QStringLiteral("60"));
    }

    void oneCopyPerDesktopAndStaleLocksAreTakenOver() {
        AppFixture app;  // for its private runtime folder, where the lock lives
        {
            // While the first holds the lock the second is refused. Both are gone at the end of
            // the block, which frees the path for the stale lock below.
            platform::SingleInstance first;
            QVERIFY(first.acquire());
            platform::SingleInstance second;
            QVERIFY(!second.acquire());
        }
        // A lock left by a process that no longer exists.
        QFile stale(platform::SingleInstance::lockPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The number is just below the largest signed 32-bit integer, 2147483647, and far above
        // any process number Linux gives out. The host name must be this machine's, since only for
        // the same machine can a lock's owner be looked up and found missing.
        stale.write("2147483600\nlanzhou\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        platform::SingleInstance third;
        QVERIFY(third.acquire());
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// that the meta-object code for Q_OBJECT would be missing at link time.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
