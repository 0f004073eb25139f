// The main window as the user handles it: its frame, the navigation buttons, the tray icon and
// its menu, and the settings page with the hot key and the switches.
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <optional>

#include "alarms/ui/AlarmAnnouncer.h"
#include "app/AppFixture.h"
#include "app/FrameSkin.h"
#include "app/Translations.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "platform/PositionKeeper.h"
#include "platform/ui/MessageBox.h"
#include "settings/HotKeyChoice.h"
#include "settings/ui/SettingsPage.h"
#include "support/KeptRunValue.h"
#include "support/MessageLog.h"

using app::MainWindow;

using platform::FakeHotKey;
using testsupport::AppFixture;
using testsupport::MessageLog;
using Registrations = std::vector<FakeHotKey::Registration>;

namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

QString setting(const QString& dbPath, const QString& column) {
    db::Database db;
    if (!db.OpenDatabase(dbPath)) return QStringLiteral("<unopenable>");
    return db.OpenRecordSet(QStringLiteral("select * from 设置")).ReadText(column);
}

void writeSettings(const QString& dbPath, const QString& assignments) {
    if (!QFileInfo::exists(dbPath)) db::createFromTemplate(dbPath);
    db::Database db;
    QVERIFY(db.OpenDatabase(dbPath));
    QVERIFY(db.ExecuteSql(QStringLiteral("update 设置 set ") + assignments));
}

// A window over an existing database (no first-run hint), shown and active.
void startShown(AppFixture& app, std::function<bool()> trayAvailable = {}) {
    if (!QFileInfo::exists(app.dbPath)) db::createFromTemplate(app.dbPath);
    app.window = std::make_unique<MainWindow>(
        app.services,
        MainWindow::Options{app.dbPath, app.shopHostSuffix, nullptr, std::move(trayAvailable)});
    QVERIFY(app.window->OnMainWindowCreated());
    app.window->show();
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
}

QPushButton* navButton(MainWindow& w, const QString& name) {
    return w.findChild<QPushButton*>(name);
}

void expectOnlyRed(MainWindow& w, QPushButton* red) {
    const QList<app::NavButton*> buttons = w.findChildren<app::NavButton*>();
    QCOMPARE(buttons.size(), 6);
    for (QPushButton* b : buttons)
        QCOMPARE(b->palette().color(QPalette::ButtonText), b == red ? kRed : kWhite);
}

// How often `page` was shown since the spy began (the page's own work runs then).
int timesShown(const QSignalSpy& spy, feature::Page page) {
    int n = 0;
    for (const QList<QVariant>& args : spy)
        if (args.at(0).value<feature::Page>() == page) ++n;
    return n;
}

// Where a window is: on screen, in the taskbar, or out of sight (in the tray).
enum class Put { Shown, Minimised, Hidden };

Put putOf(const QWidget& w) {
    if (!w.isVisible()) return Put::Hidden;
    return w.isMinimized() ? Put::Minimised : Put::Shown;
}

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The left button goes down on the list, as it does when the user opens it.
void openList(QComboBox* box) {
    QTest::mousePress(box, Qt::LeftButton);
    box->hidePopup();
    QTest::mouseRelease(box, Qt::LeftButton);
}

void choose(QComboBox* box, const QString& text) {
    box->setCurrentIndex(text.isEmpty() ? -1 : static_cast<int>(box->findText(text)));
    QCOMPARE(box->currentText(), text);
}

}  // namespace

class FrameSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 267 × 390 where the pages fit, larger where a page needs more at the fonts in use; the
    // frame's units laid out from the size either way.
    void theFrameIsOurOwnWithRoundTopCorners_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("ownSize");
        QTest::newRow("small font: the window's own size") << 8 << true;
        QTest::newRow("the window's font") << 12 << false;
        QTest::newRow("a larger font") << 16 << false;
    }
    void theFrameIsOurOwnWithRoundTopCorners() {
        QFETCH(int, pixels);
        QFETCH(bool, ownSize);
        MessageLog log;
        AppFixture app;
        db::createFromTemplate(app.dbPath);
        MainWindow::Options options{app.dbPath, app.shopHostSuffix};
        options.fontPixels = pixels;
        app.window = std::make_unique<MainWindow>(app.services, options);
        QVERIFY(app.window->OnMainWindowCreated());
        MainWindow& w = *app.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        const int width = w.width();
        const int height = w.height();
        QVERIFY(width >= 267 && height >= 390);
        if (ownSize) QCOMPARE(w.size(), QSize(267, 390));
        QCOMPARE(w.size(), w.neededSize());
        QCOMPARE(w.minimumSize(), w.maximumSize());
        const QRegion mask = w.mask();
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(!mask.contains(QPoint(width - 1, 0)));
        QVERIFY(mask.contains(QPoint(width / 2, 0)));
        QVERIFY(mask.contains(QPoint(0, height - 1)));  // the bottom corners stay square
        QVERIFY(mask.contains(QPoint(width - 1, height - 1)));
        QCOMPARE(testsupport::unitOf<app::PictureBox>(w, u"窗口图标")->geometry(),
                 QRect(7, 4, 16, 16));
        QCOMPARE(testsupport::unitOf<QPushButton>(w, u"关闭控制按钮")->geometry(),
                 QRect(width - 47, 3, 43, 18));
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"窗口标题")->geometry(),
                 QRect(23, 1, width - 105, 23));
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"窗口标题")->text(), MainWindow::caption());
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"上边框边线")->geometry(), QRect(0, 0, width, 1));
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"下边框边线")->geometry().bottom(), height - 1);
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"左边框边线")->geometry().left(), 0);
        QCOMPARE(testsupport::unitOf<QLabel>(w, u"右边框边线")->geometry().right(), width - 1);
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->geometry(),
                 QRect(1, app::kPagesTop, width - 2, height - app::kPagesTop - 1));
    }

    void draggingTheTitleMovesTheWindowAndSavesWhereItRests_data() {
        QTest::addColumn<QString>("handle");
        QTest::newRow("title") << QStringLiteral("窗口标题");
        QTest::newRow("top border") << QStringLiteral("上边框边线");
    }
    void draggingTheTitleMovesTheWindowAndSavesWhereItRests() {
        QFETCH(QString, handle);
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QWidget* grip = w.findChild<QWidget*>(handle);
        QVERIFY(grip);
        const QPoint start = w.pos();
        // Without a window manager to run the move, the window follows the pointer itself.
        QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(40, 0));
        QTest::mouseMove(grip, QPoint(70, 20));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(70, 20));
        QCOMPARE(w.pos(), start + QPoint(30, 20));
        // The window rests, by the program's clock.
        app.clock().time = app.clock().time.addMSecs(platform::PositionKeeper::kRestMs);
        QTRY_COMPARE_WITH_TIMEOUT(setting(app.dbPath, QStringLiteral("窗口横坐标")),
                                  QString::number(start.x() + 30), 60000);
        QCOMPARE(setting(app.dbPath, QStringLiteral("窗口竖坐标")),
                 QString::number(start.y() + 20));
    }

    void navigationActsWhenTheButtonGoesDown_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");  // -1: the page stays
        QTest::addColumn<QString>("focus");
        QTest::newRow("寻找") << QStringLiteral("按钮寻找") << 0
                              << QStringLiteral("编辑框模糊查找");
        QTest::newRow("添加") << QStringLiteral("按钮添加") << 1
                              << QStringLiteral("编辑框网店网址");
        QTest::newRow("修改") << QStringLiteral("按钮修改") << -1 << QString();
        QTest::newRow("设置") << QStringLiteral("按钮设置") << 3 << QString();
        QTest::newRow("闹钟") << QStringLiteral("按钮闹钟") << 4 << QString();
        QTest::newRow("关于") << QStringLiteral("按钮关于") << 5 << QString();
    }
    void navigationActsWhenTheButtonGoesDown() {
        QFETCH(QString, button);
        QFETCH(int, page);
        QFETCH(QString, focus);
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QSignalSpy shown(&w, &MainWindow::pageShown);
        // Start from the settings page with the focus away from the target.
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        testsupport::settingsOf(w)->保存热键->setFocus();
        const int before = testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex();

        QPushButton* b = navButton(w, button);
        QTest::mousePress(b, Qt::LeftButton);
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(),
                 page < 0 ? before : page);
        expectOnlyRed(w, b);
        if (!focus.isEmpty()) QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(timesShown(shown, feature::Page::Alarms),
                 button == QStringLiteral("按钮闹钟") ? 1 : 0);
        QCOMPARE(timesShown(shown, feature::Page::About),
                 button == QStringLiteral("按钮关于") ? 1 : 0);

        // The release puts the focus there again, wherever a click on the page took it.
        if (!focus.isEmpty()) testsupport::settingsOf(w)->保存热键->setFocus();
        QTest::mouseRelease(b, Qt::LeftButton);
        expectOnlyRed(w, b);
        if (!focus.isEmpty()) QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(),
                 page < 0 ? before : page);
        QCOMPARE(testsupport::productEditorOf(w) == nullptr, button != QStringLiteral("按钮修改"));

        // Other buttons of the mouse do nothing.
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮关于"), Qt::RightButton);
        QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮关于"), Qt::RightButton);
        expectOnlyRed(w, b);
    }

    // Space, Enter and a screen reader's press act like the mouse going down.
    void navigationWorksFromTheKeyboardAndForScreenReaders_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("how");
        for (const QString& how : {QStringLiteral("space"), QStringLiteral("enter"),
                                   QStringLiteral("accessible press")}) {
            QTest::addRow("寻找 by %s", qPrintable(how)) << QStringLiteral("按钮寻找") << 0 << how;
            QTest::addRow("添加 by %s", qPrintable(how)) << QStringLiteral("按钮添加") << 1 << how;
            QTest::addRow("闹钟 by %s", qPrintable(how)) << QStringLiteral("按钮闹钟") << 4 << how;
            QTest::addRow("关于 by %s", qPrintable(how)) << QStringLiteral("按钮关于") << 5 << how;
        }
    }
    void navigationWorksFromTheKeyboardAndForScreenReaders() {
        QFETCH(QString, button);
        QFETCH(int, page);
        QFETCH(QString, how);
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QPushButton* b = navButton(w, button);
        b->setFocus();
        if (how == u"space") {
            QTest::keyClick(b, Qt::Key_Space);
        } else if (how == u"enter") {
            QTest::keyClick(b, Qt::Key_Return);
        } else {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
            QVERIFY(face && face->actionInterface());
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(),
                                  page, 60000);
        expectOnlyRed(w, b);
    }

    void theEditButtonReplacesAnOpenEditorByAFreshOne() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QTest::mouseClick(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
        QPointer<finder::ProductEditor> first = testsupport::productEditorOf(w);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->isConnected());
        QTest::mouseClick(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
        QVERIFY(testsupport::productEditorOf(w));
        QVERIFY(testsupport::productEditorOf(w) != first);
        QVERIFY(testsupport::productEditorOf(w)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!first, 60000);  // closed and gone, with its connection
        // The user closing it ends it too.
        QPointer<finder::ProductEditor> second = testsupport::productEditorOf(w);
        second->close();
        QTRY_VERIFY_WITH_TIMEOUT(!second, 60000);
        QVERIFY(!testsupport::productEditorOf(w));
    }

    // 修改 opens a window, not a page: once it closes, the colours show the page that is shown.
    void closingTheEditorColoursTheShownPage() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
        QTest::mouseRelease(testsupport::unitOf<QPushButton>(w, u"按钮修改"), Qt::LeftButton);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮修改"));
        QPointer<finder::ProductEditor> editor = testsupport::productEditorOf(w);
        QVERIFY(editor);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.contains(editor->frameGeometry()));
        editor->close();
        QTRY_VERIFY_WITH_TIMEOUT(!editor, 60000);
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 3);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮设置"));
    }

    // The balloon after the close button names the keys in force, not always "~".
    void theBalloonNamesTheKeysInForce_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::newRow("default")
            << QString() << false
            << QStringLiteral("软件已最小化。。。。。。\r\n按快捷键“~”显示或隐藏本软件！");
        QTest::newRow("Ctrl+Q saved")
            << QStringLiteral("功能键='1', 主热键='81'") << false
            << QStringLiteral(
                   "软件已最小化。。。。。。\r\n按快捷键“~”或“Ctrl+Q”显示或隐藏本软件！");
        QTest::newRow("no key works")
            << QString() << true
            << QStringLiteral("软件已最小化。。。。。。\r\n点击托盘图标显示或隐藏本软件！");
    }
    void theBalloonNamesTheKeysInForce() {
        QFETCH(QString, saved);
        QFETCH(bool, refused);
        QFETCH(QString, text);
        MessageLog log;
        AppFixture app;
        if (!saved.isEmpty()) writeSettings(app.dbPath, saved);
        app.hotKey().refuseNext = refused;
        startShown(app, [] { return true; });
        QCOMPARE(app.window->minimisedBalloonText(), text);
    }

    // Every label of every page shows the whole of its text: one that wraps has the height of
    // all its lines, one that keeps to a line the width of that line where the user sees it (not
    // cut by the page's edge, nor by a scroll area's). In this system's font and in fonts up to
    // a good deal wider (Latin text in Windows' fonts comes out wider than here), with a text in
    // every label that shows one only at times (a shop's title, a status). The window widens for
    // a control that cannot wrap (a button, a group's title), never for a label: the labels are
    // looked at with the pages at the window's own width, as tall as they then need.
    void everyLabelShowsAllItsText_data() {
        QTest::addColumn<QString>("family");  // empty: this system's
        QTest::addColumn<int>("spacing");     // of the letters, in percent
        // The CJK family draws Latin text under a Chinese locale.
        for (const QString& family : {QString(), QStringLiteral("Noto Sans CJK SC")})
            for (const int spacing : {100, 105, 110, 115})
                QTest::addRow("%s, letters at %d%%", family.isEmpty() ? "default" : "CJK", spacing)
                    << family << spacing;
    }
    void everyLabelShowsAllItsText() {
        QFETCH(QString, family);
        QFETCH(int, spacing);
        const QFont normal = QApplication::font();
        QFont font = normal;
        if (!family.isEmpty()) font.setFamilies({family});
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
        AppFixture app;
        startShown(app);
        auto* pages = testsupport::unitOf<QStackedWidget>(*app.window, u"选择夹");
        const int ownWidth = app::kWindowWidth - 2;
        QStringList cramped;
        int wrapping = 0;
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QWidget* page = pages->widget(i);
            const QList<QLabel*> labels = page->findChildren<QLabel*>();
            // The network's time, once fetched, reads as the system's does.
            const std::pair<const char16_t*, const char16_t*> sameAs[] = {
                {u"标签网络日期", u"标签系统日期"}, {u"标签网络时间", u"标签系统时间"}};
            for (const auto& [shown, like] : sameAs)
                if (auto* l = page->findChild<QLabel*>(QString::fromUtf16(shown)))
                    l->setText(testsupport::unitOf<QLabel>(*page, like)->text());
            for (QLabel* label : labels)
                if (spacing != 100 && label->text().isEmpty() && label->pixmap().isNull())
                    label->setText(QStringLiteral("一行状态文字"));
            QLayout* layout = page->layout();
            QVERIFY(layout);
            layout->activate();
            const int height = std::max(
                {pages->height(), page->minimumSizeHint().height(),
                 layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(ownWidth) : 0});
            pages->resize(ownWidth, height);
            // Pages inside a scroll area lay out their inner widget on a posted request.
            for (int pass = 0; pass < 3; ++pass) {
                layout->activate();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            QCOMPARE(page->width(), ownWidth);
            for (QLabel* label : labels) {
                if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
                QCOMPARE(label->font().letterSpacing(), qreal(spacing));
                const QString where = QStringLiteral("page %1, %2 “%3”: ")
                                          .arg(i)
                                          .arg(label->objectName(), label->text());
                const QRect seen = testsupport::seenPart(label, page);
                if (label->wordWrap()) {
                    ++wrapping;
                    const int needed = label->heightForWidth(label->width());
                    if (seen.width() < label->width() || seen.height() < needed)
                        cramped << where + QStringLiteral("%1x%2 seen, needs %3x%4")
                                               .arg(seen.width())
                                               .arg(seen.height())
                                               .arg(label->width())
                                               .arg(needed);
                    continue;
                }
                // A label that cuts its text on purpose (a long address) says so with a smaller
                // minimum width of its own.
                if (label->minimumWidth() > 0 &&
                    label->minimumWidth() < label->minimumSizeHint().width())
                    continue;
                const QSize needed(label->sizeHint().width(), label->minimumSizeHint().height());
                if (seen.width() < needed.width() || seen.height() < needed.height())
                    cramped << where + QStringLiteral("%1x%2 seen, needs %3x%4")
                                           .arg(seen.width())
                                           .arg(seen.height())
                                           .arg(needed.width())
                                           .arg(needed.height());
            }
        }
        QVERIFY(wrapping > 0);
        QVERIFY2(cramped.isEmpty(), qPrintable(cramped.join(u"; ")));
    }

    // Qt's own texts (the buttons of every box, the edit boxes' menu) are Chinese.
    void standardTextsAreChinese() {
        QVERIFY(app::InstallChineseTranslations(*QCoreApplication::instance()));
        using platform::Answer;
        using platform::Buttons;
        const auto box = platform::MessageBox::build(
            {QStringLiteral("确定删除数据库全部数据吗?"), QStringLiteral("再次提醒"),
             platform::Icon::Question, Buttons::OkCancel, Answer::Cancel});
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        const auto question =
            platform::MessageBox::build({QStringLiteral("?"), QString(), platform::Icon::Question,
                                         Buttons::YesNo, Answer::Yes});
        QVERIFY(question->button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(question->button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        QVERIFY2(texts.value(0).startsWith(QStringLiteral("撤消")), qPrintable(texts.join(u' ')));
        for (const QString& t : texts) QVERIFY2(t.at(0).unicode() > 0x7f, qPrintable(t));
    }

    // The file dialogs of 导入表格 and 导出表格 are Chinese whatever the desktop's locale: Qt's
    // words, the kinds of files (文件夹 too, which Qt's catalogue lacks), the dates and sizes.
    void fileDialogsAreChinese() {
        QVERIFY(app::InstallChineseTranslations(*QCoreApplication::instance()));
        MessageLog log;
        QTemporaryDir files;
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("子文件夹")));
        QFile csv(QDir(files.path()).filePath(QStringLiteral("商品.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write(QByteArray(3000, 'x')) == 3000);
        csv.close();
        AppFixture app;
        startShown(app);
        QTest::mousePress(testsupport::unitOf<QPushButton>(*app.window, u"按钮修改"), Qt::LeftButton);
        finder::ProductEditor* editor = testsupport::productEditorOf(*app.window);
        QVERIFY(editor);
        QTest::mouseClick(testsupport::unitOf<QPushButton>(*editor, u"按钮导入表格"), Qt::LeftButton);
        auto* dialog = editor->findChild<QFileDialog*>(QStringLiteral("导入表格对话框"));
        QVERIFY(dialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(files.path());
        auto* view = dialog->findChild<QTreeView*>();
        QVERIFY(view);
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(root), 2, 60000);
        const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
        for (int c = 0; c < 4; ++c) {
            const QString header = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(!header.isEmpty() && !header.contains(english), qPrintable(header));
        }
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
        const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
        for (int r = 0; r < 2; ++r) {
            const QString name = model->index(r, 0, root).data().toString();
            const QFileInfo info(QDir(files.path()).filePath(name));
            QCOMPARE(model->index(r, 3, root).data().toString(),
                     chinese.toString(info.lastModified(), QLocale::ShortFormat));
            if (info.isDir()) {
                QCOMPARE(model->index(r, 2, root).data().toString(), QStringLiteral("文件夹"));
            } else {
                QVERIFY(model->index(r, 1, root).data().toString().startsWith(u"2.9 "));
            }
            // A kind may name a format ("CSV 文档"), but in Chinese words.
            const QString kind = model->index(r, 2, root).data().toString();
            QVERIFY2(kind.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(kind));
        }
        dialog->reject();
    }

    // Closed, a window goes to the tray; where there is none, to the taskbar (minimised), whatever
    // keys there are: nothing could bring a hidden window back for sure. Nothing is said, and the
    // balloon that speaks of the tray is not shown.
    void theCloseButtonPutsTheWindowAwayButNeverEnds_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("hotKeyWorks");
        QTest::addColumn<Put>("put");
        QTest::newRow("tray") << true << true << Put::Hidden;
        QTest::newRow("no tray, hot key") << false << true << Put::Minimised;
        QTest::newRow("no tray, no hot key") << false << false << Put::Minimised;
    }
    void theCloseButtonPutsTheWindowAwayButNeverEnds() {
        QFETCH(bool, tray);
        QFETCH(bool, hotKeyWorks);
        QFETCH(Put, put);
        MessageLog log;
        AppFixture app;
        app.hotKey().refuseNext = !hotKeyWorks;
        startShown(app, [tray] { return tray; });
        MainWindow& w = *app.window;
        QSignalSpy ended(&w, &MainWindow::programEnded);
        log.clear();  // the start-up note about a refused key

        QTest::mouseClick(testsupport::unitOf<QPushButton>(w, u"关闭控制按钮"), Qt::LeftButton);
        QCOMPARE(putOf(w), put);
        w.showNormal();
        QVERIFY(!w.close());
        QCOMPARE(putOf(w), put);
        QVERIFY(log.shown().isEmpty());
        QCOMPARE(ended.count(), 0);
        QVERIFY(w.database().isOpen());
        // Brought back (another start of the program asks for it), it is on screen again.
        w.BringToFront();
        QCOMPARE(putOf(w), Put::Shown);
    }

    // Without a tray the hot key hides the window only where it reaches the program wherever the
    // user is; a key that reaches it only while its window is in front (an X11 grab under
    // Wayland) could not bring it back. A copy with 自动隐藏 puts it away as the close button does.
    void withoutATrayNothingPutsTheWindowOutOfReach_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("frontOnly");
        QTest::addColumn<Put>("byKey");
        QTest::addColumn<Put>("byCopy");
        QTest::newRow("tray") << true << true << Put::Hidden << Put::Hidden;
        QTest::newRow("no tray, key everywhere") << false << false << Put::Hidden << Put::Minimised;
        QTest::newRow("no tray, key in front only")
            << false << true << Put::Minimised << Put::Minimised;
    }
    void withoutATrayNothingPutsTheWindowOutOfReach() {
        QFETCH(bool, tray);
        QFETCH(bool, frontOnly);
        QFETCH(Put, byKey);
        QFETCH(Put, byCopy);
        MessageLog log;
        AppFixture app;
        if (frontOnly) app.hotKey().frontOnly = QStringLiteral("只在窗口在最前时有效");
        app.addProducts(
            {{QStringLiteral("中国结"), QStringLiteral("zgj"), QStringLiteral("http://shop/zgj")}});
        startShown(app, [tray] { return tray; });
        MainWindow& w = *app.window;

        app.hotKey().press();
        QCOMPARE(putOf(w), byKey);
        app.hotKey().press();
        QCOMPARE(putOf(w), Put::Shown);
        QVERIFY(QTest::qWaitForWindowActive(&w));

        auto page = testsupport::finderOf(w);
        page->选择框自动隐藏->setChecked(true);
        page->编辑框模糊查找->setText(QStringLiteral("zgj"));
        QTRY_COMPARE(page->超级列表框查找->model()->rowCount(), 1);
        page->超级列表框查找->selectRow(0);
        page.CopySelectedProduct();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("中国结\r\nhttp://shop/zgj"));
        QCOMPARE(putOf(w), byCopy);
        QVERIFY(log.shown().isEmpty());
    }

    // A "~" that another program holds is told at the start with the way that is left: the tray
    // icon where there is a tray, the taskbar, where the closed window then waits, where there is
    // none.
    void aTakenKeyIsToldWithTheWayThatIsLeft_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("way");
        QTest::newRow("tray") << true << QStringLiteral("请通过托盘图标显示或隐藏本软件。");
        QTest::newRow("no tray") << false << QStringLiteral("请通过任务栏显示或隐藏本软件。");
    }
    void aTakenKeyIsToldWithTheWayThatIsLeft() {
        QFETCH(bool, tray);
        QFETCH(QString, way);
        MessageLog log;
        AppFixture app;
        app.hotKey().refuseNext = true;
        startShown(app, [tray] { return tray; });
        QTRY_COMPARE(log.texts(),
                     QStringList{QStringLiteral("快捷键“~”已被其他程序占用，无法注册。") + way});
    }

    // The tray can go while the program runs (a panel restarts, a tray extension is turned off):
    // a window hidden in it comes back to the taskbar, and one closed from then on is minimised.
    // A tray that comes back takes the window again.
    void aTrayThatGoesAwayGivesTheWindowBack() {
        MessageLog log;
        AppFixture app;
        bool tray = true;
        startShown(app, [&tray] { return tray; });
        MainWindow& w = *app.window;
        QTest::mouseClick(testsupport::unitOf<QPushButton>(w, u"关闭控制按钮"), Qt::LeftButton);
        QCOMPARE(putOf(w), Put::Hidden);

        tray = false;
        w.CheckTray();
        QCOMPARE(putOf(w), Put::Minimised);
        app.hotKey().press();
        QCOMPARE(putOf(w), Put::Shown);
        QVERIFY(!w.close());
        QCOMPARE(putOf(w), Put::Minimised);

        tray = true;
        w.CheckTray();
        QCOMPARE(putOf(w), Put::Minimised);  // where the user left it
        QVERIFY(testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")->isVisible());
        // A click on the new tray icon brings the minimised window up rather than away.
        Q_EMIT testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")
            ->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(putOf(w), Put::Shown);
        QVERIFY(!w.close());
        QCOMPARE(putOf(w), Put::Hidden);
        QVERIFY(log.shown().isEmpty());
    }

    void theTrayIconTogglesOnPageZero() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QCOMPARE(testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")->contextMenu(),
                 testsupport::unitOf<QMenu>(w, u"操作"));
        QStringList menu;
        for (QAction* a : testsupport::unitOf<QMenu>(w, u"操作")->actions())
            if (!a->isSeparator()) menu << a->text();
        QCOMPARE(menu, (QStringList{QStringLiteral("打开软件"), QStringLiteral("关于软件"),
                                    QStringLiteral("关闭软件")}));

        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        Q_EMIT testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")
            ->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!w.isVisible());
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 0);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮寻找"));

        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"),
                          Qt::LeftButton);  // still possible while hidden
        testsupport::settingsOf(w)->保存热键->setFocus();
        Q_EMIT testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")
            ->activated(QSystemTrayIcon::Trigger);
        QVERIFY(w.isVisible());
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 0);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮寻找"));
        // The widget that gets the keyboard once the window is active again.
        QCOMPARE(w.focusWidget(), testsupport::finderOf(w)->编辑框模糊查找);

        // The right button only opens the menu.
        Q_EMIT testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")
            ->activated(QSystemTrayIcon::Context);
        QVERIFY(w.isVisible());
    }

    void theTrayMenuOpensShowsAboutAndEnds() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QSignalSpy shown(&w, &MainWindow::pageShown);
        QSignalSpy ended(&w, &MainWindow::programEnded);

        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        testsupport::settingsOf(w)->保存热键->setFocus();
        w.hide();
        testsupport::unitOf<QAction>(w, u"打开软件")->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 0);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮寻找"));
        QCOMPARE(w.focusWidget(), testsupport::finderOf(w)->编辑框模糊查找);

        w.hide();
        testsupport::unitOf<QAction>(w, u"关于软件")->trigger();
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 5);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮关于"));
        QCOMPARE(timesShown(shown, feature::Page::About), 1);
        QVERIFY(w.isVisible());

        QCOMPARE(ended.count(), 0);
        testsupport::unitOf<QAction>(w, u"关闭软件")->trigger();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w.database().isOpen());
    }

    void aDoubleClickOnTheWindowIconEnds() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QSignalSpy ended(&w, &MainWindow::programEnded);
        QTest::mouseClick(testsupport::unitOf<app::PictureBox>(w, u"窗口图标"), Qt::LeftButton);
        QCOMPARE(ended.count(), 0);
        QTest::mouseDClick(testsupport::unitOf<app::PictureBox>(w, u"窗口图标"), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w.database().isOpen());
    }

    void pointingAtTheTrayIconStopsSoundsAndWelcomes() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        auto& sound = static_cast<platform::SilentSound&>(*app.services.sound);
        alarms::AlarmAnnouncer* announcer = nullptr;
        for (const auto& f : w.features())
            if (auto* a = f->findChild<alarms::AlarmAnnouncer*>(QStringLiteral("闹钟提醒")))
                announcer = a;
        QVERIFY(announcer);
        announcer->pileReminder(QStringLiteral("08:00 开会"));
        testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")
            ->setToolTip(QStringLiteral("澜舟提醒您！"));
        const int stopsBefore = sound.stopCount;
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), QPoint(1000, 760));
        QCoreApplication::sendEvent(testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标"), &hover);
        QCOMPARE(sound.stopCount, stopsBefore + 1);
        QCOMPARE(testsupport::unitOf<QSystemTrayIcon>(w, u"托盘图标")->toolTip(),
                 QStringLiteral("欢迎使用-- 澜舟 3.2（正式版）！"));
        QVERIFY(announcer->pendingReminder().isEmpty());
    }

    void switchesStoreTheirStateWhenClicked_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::newRow("是否最前") << QStringLiteral("选择框是否最前") << QStringLiteral("是否最前");
        QTest::newRow("自动隐藏") << QStringLiteral("选择框自动隐藏") << QStringLiteral("自动隐藏");
        QTest::newRow("商品名称") << QStringLiteral("是否选择商品名称")
                                  << QStringLiteral("是否选择商品名称");
        QTest::newRow("闹铃信息框")
            << QStringLiteral("选择框闹铃信息框") << QStringLiteral("闹铃信息框");
    }
    void switchesStoreTheirStateWhenClicked() {
        QFETCH(QString, box);
        QFETCH(QString, column);
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        auto* check = w.findChild<QCheckBox*>(box);
        QVERIFY(check);
        const bool onTopBox = box == QStringLiteral("选择框是否最前");
        QVERIFY(check->isChecked());  // the template's choice
        QCOMPARE(setting(app.dbPath, column), QStringLiteral("1"));

        check->click();
        QCOMPARE(setting(app.dbPath, column), QStringLiteral("0"));
        if (onTopBox) QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());
        if (box == QStringLiteral("选择框自动隐藏"))
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                      testsupport::finderOf(w)->编辑框模糊查找, 60000);

        check->click();
        QCOMPARE(setting(app.dbPath, column), QStringLiteral("1"));
        if (onTopBox) QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());

        // A state set by the program (as loading does) is not a choice of the user's.
        check->setChecked(false);
        QCOMPARE(setting(app.dbPath, column), QStringLiteral("1"));

        // The next start shows what was stored.
        check->click();
        check->click();
        QVERIFY(!check->isChecked());
        QCOMPARE(setting(app.dbPath, column), QStringLiteral("0"));
        startShown(app);
        QVERIFY(!app.window->findChild<QCheckBox*>(box)->isChecked());
        if (onTopBox) QVERIFY(!app.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // 开机自动启动 adds and removes the desktop's autostart entry (on Windows the Run key's
    // value) and shows whether it is there.
    void startingAtLoginFollowsTheBox() {
        const bool windows =
            QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
        QTemporaryDir config;
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString entry = config.filePath(QStringLiteral("autostart/lanzhou.desktop"));
        std::optional<testsupport::KeptRunValue> runKey;
        if (windows) runKey.emplace();
        const auto entryThere = [&] {
            return windows ? runKey->value().isValid() : QFileInfo::exists(entry);
        };
        MessageLog log;
        AppFixture app;
        startShown(app);
        auto* box = testsupport::unitOf<QCheckBox>(*app.window, u"选择框开机自动启动");
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(entryThere());
        // The next start shows it as it is.
        startShown(app);
        box = testsupport::unitOf<QCheckBox>(*app.window, u"选择框开机自动启动");
        QVERIFY(box->isChecked());
        box->click();
        QVERIFY(!entryThere());
        QVERIFY(log.shown().isEmpty());
        if (windows) {  // the user's registry cannot be made to refuse a value
            qputenv("XDG_CONFIG_HOME", savedConfig);
            return;
        }

        // A folder that cannot be made: said so, and the box shows what is there.
        QVERIFY(QFile::remove(config.filePath(QStringLiteral("autostart"))) ||
                QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        box->click();
        QVERIFY(!box->isChecked());
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.texts().first().startsWith(QStringLiteral("无法设置开机自动启动：")));
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    void theLinkBoxHasNoEffect() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        auto page = testsupport::settingsOf(*app.window);
        // Required, so shown ticked and not to be unticked.
        QVERIFY(page->复制商品网址->isChecked());
        QVERIFY(!page->复制商品网址->isEnabled());
        const QString before = setting(app.dbPath, QStringLiteral("是否选择商品名称"));
        QTest::mouseClick(page->复制商品网址, Qt::LeftButton);
        QVERIFY(page->复制商品网址->isChecked());
        QCOMPARE(setting(app.dbPath, QStringLiteral("是否选择商品名称")), before);
        QVERIFY(log.shown().isEmpty());
    }

    void theKeyListsAreRefilledWhenOpened() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        auto page = testsupport::settingsOf(w);
        QStringList functionKeys;
        for (int i = 1; i <= 12; ++i) functionKeys << u'F' + QString::number(i);
        const QStringList allKeys = QStringList{QStringLiteral("~"), QStringLiteral("1"),
                                                QStringLiteral("Q"), QStringLiteral("A")} +
                                    functionKeys;
        // Alt offers no ~, and not F4, which closes windows.
        QStringList altKeys = allKeys.mid(1);
        altKeys.removeAll(QStringLiteral("F4"));

        openList(page->功能键组合框);
        QCOMPARE(
            items(page->功能键组合框),
            (QStringList{QStringLiteral("无"), QStringLiteral("Ctrl"), QStringLiteral("Alt")}));
        choose(page->功能键组合框, QStringLiteral("Alt"));
        openList(page->主热键组合框);
        QCOMPARE(items(page->主热键组合框), altKeys);
        choose(page->主热键组合框, QStringLiteral("Q"));

        // A choice still offered stays chosen when the list is refilled.
        choose(page->功能键组合框, QStringLiteral("Ctrl"));
        openList(page->主热键组合框);
        QCOMPARE(items(page->主热键组合框), allKeys);
        QCOMPARE(page->主热键组合框->currentText(), QStringLiteral("Q"));
        choose(page->功能键组合框, QString());
        openList(page->主热键组合框);
        QCOMPARE(items(page->主热键组合框), allKeys);
        QVERIFY(log.shown().isEmpty());
    }

    void savingTheHotKeyStoresTheCodesAndRegistersThem_data() {
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("modifierCode");
        QTest::addColumn<int>("keyCode");
        QTest::newRow("untouched") << QString() << QStringLiteral("~") << 0 << 192;
        QTest::newRow("nothing chosen") << QString() << QString() << 0 << 192;
        QTest::newRow("F2 alone") << QStringLiteral("无") << QStringLiteral("F2") << 0 << 113;
        QTest::newRow("Ctrl + Q") << QStringLiteral("Ctrl") << QStringLiteral("Q") << 1 << 81;
        QTest::newRow("Ctrl + ~") << QStringLiteral("Ctrl") << QStringLiteral("~") << 1 << 192;
        QTest::newRow("Alt + A") << QStringLiteral("Alt") << QStringLiteral("A") << 4 << 65;
        QTest::newRow("Alt + 1") << QStringLiteral("Alt") << QStringLiteral("1") << 4 << 49;
    }
    void savingTheHotKeyStoresTheCodesAndRegistersThem() {
        QFETCH(QString, modifier);
        QFETCH(QString, key);
        QFETCH(int, modifierCode);
        QFETCH(int, keyCode);
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, QStringLiteral("功能键=NULL, 主热键=NULL"));
        startShown(app);
        auto page = testsupport::settingsOf(*app.window);
        choose(page->功能键组合框, modifier);
        choose(page->主热键组合框, key);

        QTest::mouseClick(page->保存热键, Qt::LeftButton);
        QCOMPARE(setting(app.dbPath, QStringLiteral("功能键")), QString::number(modifierCode));
        QCOMPARE(setting(app.dbPath, QStringLiteral("主热键")), QString::number(keyCode));
        QCOMPARE(page->chosenHotKey(), (db::HotKey{modifierCode, keyCode}));
        // The start-up key stays in force beside the new one.
        Registrations held{{0, 192}};
        if (modifierCode != 0 || keyCode != 192) held.push_back({modifierCode, keyCode});
        QCOMPARE(app.hotKey().held, held);
        QVERIFY(app.hotKey().releases.empty());
        QCOMPARE(log.texts(), QStringList{QStringLiteral("热键设置成功")});
        QCOMPARE(log.shown().first().caption, QStringLiteral("成功!"));
        QCOMPARE(log.shown().first().icon, platform::Icon::Information);

        // Either key shows and hides the window: both reach the same handler.
        app.hotKey().press();
        QVERIFY(!app.window->isVisible());
        app.hotKey().press();
        QVERIFY(app.window->isVisible());
    }

    void aRefusedKeyIsNotReportedAsSet() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        auto page = testsupport::settingsOf(*app.window);
        choose(page->功能键组合框, QStringLiteral("Ctrl"));
        choose(page->主热键组合框, QStringLiteral("Q"));
        app.hotKey().refuseNext = true;
        QTest::mouseClick(page->保存热键, Qt::LeftButton);
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(!log.texts().contains(QStringLiteral("热键设置成功")));
        QVERIFY2(log.texts().first().startsWith(QStringLiteral("热键“Ctrl+Q”设置失败")),
                 qPrintable(log.texts().first()));
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
        // Nothing changed: the stored key is the one in force, and "~" still works.
        QCOMPARE(setting(app.dbPath, QStringLiteral("主热键")), QStringLiteral("192"));
        QCOMPARE(testsupport::settingsOf(*app.window)->chosenHotKey(), db::HotKey{});
        QCOMPARE(app.hotKey().held, (Registrations{{0, 192}}));
        app.hotKey().press();
        QVERIFY(!app.window->isVisible());
    }

    // A key a program needs for typing is refused with the reason, before anything changes; so
    // is "~" while its switch is off. The key in force stays in force.
    void keysThatWouldBlockTypingAreRefused_data() {
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("tildeOn");
        QTest::addColumn<QString>("reason");
        const QString typing = QStringLiteral("不带 Ctrl 或 Alt 的字母、数字和空格键");
        QTest::newRow("无 + A") << QStringLiteral("无") << QStringLiteral("A") << true << typing;
        QTest::newRow("无 + 1") << QStringLiteral("无") << QStringLiteral("1") << true << typing;
        QTest::newRow("nothing + Q") << QString() << QStringLiteral("Q") << true << typing;
        QTest::newRow("~ switched off")
            << QStringLiteral("无") << QStringLiteral("~") << false
            << QStringLiteral("请勾选“启用“~”键”");
    }
    void keysThatWouldBlockTypingAreRefused() {
        QFETCH(QString, modifier);
        QFETCH(QString, key);
        QFETCH(bool, tildeOn);
        QFETCH(QString, reason);
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, QStringLiteral("功能键='1', 主热键='81'") +
                                      (tildeOn ? QString() : QStringLiteral(", 波浪键热键=0")));
        startShown(app);
        auto page = testsupport::settingsOf(*app.window);
        const Registrations before = app.hotKey().held;
        choose(page->功能键组合框, modifier);
        choose(page->主热键组合框, key);
        QTest::mouseClick(page->保存热键, Qt::LeftButton);
        QCOMPARE(log.shown().size(), 1);
        QVERIFY2(log.texts().first().contains(reason), qPrintable(log.texts().first()));
        QCOMPARE(log.shown().first().icon, platform::Icon::Warning);
        QCOMPARE(app.hotKey().held, before);
        QCOMPARE(page->chosenHotKey(), (db::HotKey{1, 81}));
        QCOMPARE(setting(app.dbPath, QStringLiteral("主热键")), QStringLiteral("81"));
    }

    // The rule itself: letters, digits and Space need Ctrl or Alt (Shift still types them);
    // the function keys and ~ stand alone; Alt+F4 closes windows.
    void whichKeysCanServe_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("misuse");
        using M = db::HotKey::Misuse;
        const struct {
            const char* name;
            int modifiers, key;
            M misuse;
        } rows[] = {
            {"A", 0, 'A', M::BlocksTyping},       {"Shift+A", 2, 'A', M::BlocksTyping},
            {"7", 0, '7', M::BlocksTyping},       {"Space", 0, 0x20, M::BlocksTyping},
            {"Ctrl+A", 1, 'A', M::None},          {"Alt+1", 4, '1', M::None},
            {"Ctrl+Space", 1, 0x20, M::None},     {"~", 0, 192, M::None},
            {"F1", 0, 112, M::None},              {"F12", 0, 123, M::None},
            {"Alt+F4", 4, 115, M::ClosesWindows}, {"Ctrl+Alt+F4", 5, 115, M::None},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.modifiers << r.key << static_cast<int>(r.misuse);
    }
    void whichKeysCanServe() {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(int, misuse);
        const db::HotKey hotKey{modifiers, key};
        QCOMPARE(static_cast<int>(hotKey.misuse()), misuse);
        QCOMPARE(hotKey.misuseReason().isEmpty(), misuse == 0);
    }

    // A new key takes the place of the one chosen before, which goes back to the desktop; "~"
    // stays as its switch says. Going back to "~" alone gives the other key back too.
    void aNewKeyReleasesTheOneItReplaces() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        auto page = testsupport::settingsOf(*app.window);
        const auto save = [&](const QString& modifier, const QString& key) {
            choose(page->功能键组合框, modifier);
            choose(page->主热键组合框, key);
            QTest::mouseClick(page->保存热键, Qt::LeftButton);
            QCOMPARE(log.texts().value(log.texts().size() - 1), QStringLiteral("热键设置成功"));
        };
        save(QStringLiteral("Alt"), QStringLiteral("A"));
        QCOMPARE(app.hotKey().held, (Registrations{{0, 192}, {4, 65}}));
        save(QStringLiteral("Ctrl"), QStringLiteral("Q"));
        QCOMPARE(app.hotKey().held, (Registrations{{0, 192}, {1, 81}}));
        QCOMPARE(app.hotKey().releases, (Registrations{{4, 65}}));
        QCOMPARE(app.window->minimisedBalloonText(),
                 QStringLiteral(
                     "软件已最小化。。。。。。\r\n按快捷键“~”或“Ctrl+Q”显示或隐藏本软件！"));
        // Saved again: nothing to give back.
        save(QStringLiteral("Ctrl"), QStringLiteral("Q"));
        QCOMPARE(app.hotKey().releases, (Registrations{{4, 65}}));
        save(QStringLiteral("无"), QStringLiteral("~"));
        QCOMPARE(app.hotKey().held, (Registrations{{0, 192}}));
        QCOMPARE(app.hotKey().releases, (Registrations{{4, 65}, {1, 81}}));
        QCOMPARE(setting(app.dbPath, QStringLiteral("功能键")), QStringLiteral("0"));
        QCOMPARE(setting(app.dbPath, QStringLiteral("主热键")), QStringLiteral("192"));
    }

    // The ~ switch gives the key marked ~ back at once and keeps it off across starts; the key
    // chosen beside it goes on working. Ticked again, ~ is taken again.
    void theTildeSwitchTurnsTheKeyOff() {
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, QStringLiteral("功能键='1', 主热键='81'"));
        startShown(app);
        auto* tilde = testsupport::unitOf<QCheckBox>(*app.window, u"选择框波浪键热键");
        QVERIFY(tilde->isChecked());
        QCOMPARE(app.hotKey().held, (Registrations{{0, 192}, {1, 81}}));
        tilde->click();
        QCOMPARE(app.hotKey().held, (Registrations{{1, 81}}));
        QCOMPARE(setting(app.dbPath, QStringLiteral("波浪键热键")), QStringLiteral("0"));
        QCOMPARE(app.window->minimisedBalloonText(),
                 QStringLiteral("软件已最小化。。。。。。\r\n按快捷键“Ctrl+Q”显示或隐藏本软件！"));
        app.hotKey().press();  // Ctrl+Q
        QVERIFY(!app.window->isVisible());
        QVERIFY(log.shown().isEmpty());

        AppFixture again;
        again.dbPath = app.dbPath;
        app.window.reset();
        startShown(again);
        QCOMPARE(again.hotKey().registrations, (Registrations{{1, 81}}));
        tilde = testsupport::unitOf<QCheckBox>(*again.window, u"选择框波浪键热键");
        QVERIFY(!tilde->isChecked());
        tilde->click();
        QCOMPARE(again.hotKey().held, (Registrations{{1, 81}, {0, 192}}));
        QCOMPARE(setting(again.dbPath, QStringLiteral("波浪键热键")), QStringLiteral("1"));
        // Refused by the system: the box shows that ~ is not in force, and says why.
        tilde->click();
        again.hotKey().refuseNext = true;
        tilde->click();
        QVERIFY(!tilde->isChecked());
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.texts().first().startsWith(QStringLiteral("“~”键无法启用")));
        QCOMPARE(setting(again.dbPath, QStringLiteral("波浪键热键")), QStringLiteral("0"));
    }

    void theSavedKeyWorksAgainAfterARestart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Registrations>("registered");
        QTest::addColumn<QString>("modifierShown");
        QTest::addColumn<QString>("keyShown");
        QTest::newRow("Ctrl+Q") << QStringLiteral("功能键='1', 主热键='81'")
                                << Registrations{{0, 192}, {1, 81}} << QStringLiteral("Ctrl")
                                << QStringLiteral("Q");
        QTest::newRow("Alt+A") << QStringLiteral("功能键='4', 主热键='65'")
                               << Registrations{{0, 192}, {4, 65}} << QStringLiteral("Alt")
                               << QStringLiteral("A");
        // Alt offers no ~ in its list, but a list left unopened saves it.
        QTest::newRow("Alt+~") << QStringLiteral("功能键='4', 主热键='192'")
                               << Registrations{{0, 192}, {4, 192}} << QStringLiteral("Alt")
                               << QStringLiteral("~");
        QTest::newRow("the default")
            << QStringLiteral("功能键='0', 主热键='192'") << Registrations{{0, 192}}
            << QStringLiteral("无") << QStringLiteral("~");
        QTest::newRow("never saved") << QStringLiteral("功能键=NULL, 主热键=NULL")
                                     << Registrations{{0, 192}} << QString() << QStringLiteral("~");
        QTest::newRow("not a choice of ours")
            << QStringLiteral("功能键='x', 主热键='300'") << Registrations{{0, 192}} << QString()
            << QStringLiteral("~");
        QTest::newRow("F5 without ~")
            << QStringLiteral("功能键='0', 主热键='116', 波浪键热键=0") << Registrations{{0, 116}}
            << QStringLiteral("无") << QStringLiteral("F5");
    }
    void theSavedKeyWorksAgainAfterARestart() {
        QFETCH(QString, stored);
        QFETCH(Registrations, registered);
        QFETCH(QString, modifierShown);
        QFETCH(QString, keyShown);
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, stored);
        QVERIFY(app.start());
        QCOMPARE(app.hotKey().registrations, registered);
        QCOMPARE(testsupport::settingsOf(*app.window)->功能键组合框->currentText(), modifierShown);
        QCOMPARE(testsupport::settingsOf(*app.window)->主热键组合框->currentText(), keyShown);
        QVERIFY(log.shown().isEmpty());
    }

    void aSavedKeyTakenByAnotherProgramIsToldAtStartUp() {
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, QStringLiteral("功能键='1', 主热键='81'"));
        QVERIFY(app.start());
        QVERIFY(log.shown().isEmpty());
        // A key refused at start-up is told once the window is up.
        AppFixture refused;
        writeSettings(refused.dbPath, QStringLiteral("功能键='1', 主热键='81'"));
        refused.hotKey().refuseNext = true;
        QVERIFY(refused.start());
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QVERIFY2(log.texts().first().contains(QStringLiteral("“~”")),
                 qPrintable(log.texts().first()));
        QCOMPARE(refused.hotKey().registrations, (Registrations{{0, 192}, {1, 81}}));
    }

    // A plain letter saved by a version that allowed it is not taken at the next start, and the
    // user is told why; the lists show the standard key.
    void aSavedKeyThatBlocksTypingIsNotTakenAtStartUp() {
        MessageLog log;
        AppFixture app;
        writeSettings(app.dbPath, QStringLiteral("功能键='0', 主热键='65'"));
        QVERIFY(app.start());
        QCOMPARE(app.hotKey().registrations, (Registrations{{0, 192}}));
        QTRY_COMPARE_WITH_TIMEOUT(log.shown().size(), 1, 60000);
        QVERIFY2(log.texts().first().startsWith(QStringLiteral("上次设置的热键“A”已停用")),
                 qPrintable(log.texts().first()));
        auto page = testsupport::settingsOf(*app.window);
        QCOMPARE(page->chosenHotKey(), db::HotKey{});
        QCOMPARE(page->主热键组合框->currentText(), QStringLiteral("~"));
    }

    void theClockButtonLeadsToTheClockPage() {
        MessageLog log;
        AppFixture app;
        startShown(app);
        MainWindow& w = *app.window;
        QSignalSpy shown(&w, &MainWindow::pageShown);
        QTest::mousePress(testsupport::unitOf<QPushButton>(w, u"按钮设置"), Qt::LeftButton);
        QTest::mouseClick(testsupport::settingsOf(w)->按钮显示时间设置, Qt::LeftButton);
        QCOMPARE(testsupport::unitOf<QStackedWidget>(w, u"选择夹")->currentIndex(), 2);
        expectOnlyRed(w, testsupport::unitOf<QPushButton>(w, u"按钮设置"));
        QCOMPARE(timesShown(shown, feature::Page::ClockSettings), 1);
    }

    void hotKeyNames() {
        QCOMPARE((db::HotKey{0, 192}.name()), QStringLiteral("~"));
        QCOMPARE((db::HotKey{1, 81}.name()), QStringLiteral("Ctrl+Q"));
        QCOMPARE((db::HotKey{4, 49}.name()), QStringLiteral("Alt+1"));
        QCOMPARE((db::HotKey{5, 65}.name()), QStringLiteral("Ctrl+Alt+A"));
        QCOMPARE((db::HotKey{0, 113}.name()), QStringLiteral("F2"));
        QCOMPARE((db::HotKey{1, 123}.name()), QStringLiteral("Ctrl+F12"));
    }
};

QTEST_MAIN(FrameSettingsTest)
#include "test_frame_settings.moc"
