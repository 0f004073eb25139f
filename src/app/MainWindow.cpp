#include "app/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>

#include "app/FrameSkin.h"
#include "app/HotKeyChoice.h"
#include "app/Pages.h"
#include "app/SettingsPage.h"
#include "db/Schema.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "import/ImportPage.h"
#include "platform/ui/MessageBox.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "platform/ui/WindowPlacement.h"

namespace {
// A drag moves the window hundreds of times a second; the position is written once it rests.
constexpr int kPositionSaveDelayMs = 400;
}  // namespace

static void initResources() { Q_INIT_RESOURCE(resources); }

MainWindow::MainWindow(platform::Services& services, Options options, QWidget* parent)
    : QWidget(parent), services_(services), options_(std::move(options)) {
    initResources();
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(caption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/lanzhou.svg")));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    托盘图标 = new QSystemTrayIcon(this);
    托盘图标->setObjectName(QStringLiteral("托盘图标"));
    buildFrame();
    buildNavigation();
    buildPages();
    buildTray();

    positionTimer_.setSingleShot(true);
    positionTimer_.setInterval(kPositionSaveDelayMs);
    connect(&positionTimer_, &QTimer::timeout, this, &MainWindow::flushPosition);
    connect(services_.hotKey.get(), &platform::HotKeyService::activated, this,
            &MainWindow::OnHotKey);
}

MainWindow::~MainWindow() {
    // The batch-edit window goes with its parent; by then the pages it would recolour are gone.
    if (productEditor) productEditor->disconnect(this);
}

void MainWindow::buildPages() {
    选择夹 = new QStackedWidget(this);
    选择夹->setObjectName(QStringLiteral("选择夹"));
    finderPage = new finder::FinderPage(外部数据库, options_.databasePath, 选择夹);
    importPage = new importer::ImportPage(options_.databasePath, options_.shopHostSuffix, 选择夹);
    编辑框网店网址 = importPage->findChild<QLineEdit*>(QStringLiteral("编辑框网店网址"));
    clockPage = new ClockSettingsPage(选择夹);
    settingsPage = new SettingsPage(外部数据库, 选择夹);
    alarmPage = new AlarmPage(选择夹);
    aboutPage = new AboutPage(选择夹);
    for (QWidget* page : std::initializer_list<QWidget*>{finderPage, importPage, clockPage,
                                                         settingsPage, alarmPage, aboutPage})
        选择夹->addWidget(page);
    finderPage->setCopyNameSource([this] { return settingsPage->是否选择商品名称->isChecked(); });

    settingsPage->setHotKeyRegistration(
        [this](int modifiers, int key) { return registerHotKey(modifiers, key); });
    connect(settingsPage, &SettingsPage::alwaysOnTopChosen, this, &MainWindow::setAlwaysOnTop);
    connect(finderPage->选择框自动隐藏, &QCheckBox::clicked, this, [this](bool on) {
        外部数据库.ExecuteSql(on ? QStringLiteral("update 设置 set 自动隐藏=1")
                                 : QStringLiteral("update 设置 set 自动隐藏=0"));
        finderPage->编辑框模糊查找->setFocus();
    });
    connect(settingsPage->按钮显示时间设置, &QPushButton::clicked, this, [this] {
        选择夹->setCurrentIndex(2);
        if (QWidget* focused = focusWidget()) focused->clearFocus();
        setCurrentNavigation(按钮设置);
        Q_EMIT clockSettingsOpened();
    });
}

bool MainWindow::OnMainWindowCreated() {
    // 1. The themed style of the platform.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    // 2. The frame.
    ApplyFrameSkin();
    // 3. One copy per desktop.
    if (options_.singleInstance && !options_.singleInstance->acquire()) return false;
    // 4. The tray icon shows the window's icon.
    托盘图标->setIcon(windowIcon());
    托盘图标->setToolTip(QStringLiteral("欢迎使用--") + caption() + QStringLiteral("！"));
    if (trayAvailable()) 托盘图标->show();
    // 5. Focus on the search box.
    选择夹->setCurrentIndex(0);
    setCurrentNavigation(按钮寻找);
    finderPage->编辑框模糊查找->setFocus();
    // 6. First run.
    if (!QFileInfo::exists(options_.databasePath)) {
        db::createFromTemplate(options_.databasePath);
        setCurrentNavigation(按钮添加);
        选择夹->setCurrentIndex(1);
        platform::MessageBox::show(QStringLiteral("您是第一次使用本软件，建议先导入网店数据！"),
                                   QStringLiteral("温馨提示"), platform::Icon::Information);
    }
    // 7. The database.
    if (!外部数据库.OpenDatabase(options_.databasePath)) {
        platform::MessageBox::show(QStringLiteral("数据库连接失败，请将程序和数据库放在同一目录！"),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return false;
    }
    if (!外部数据库.isWritable())
        platform::MessageBox::show(db::readOnlyNotice(options_.databasePath),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    // 8. Settings; 9. the clock's start-up choice.
    loadSettings();
    importPage->setShopName(ShopName);
    // 10. The copy history.
    finderPage->ShowHistory();
    // The in-memory copy for fast searches builds in the background; until it is ready the
    // searches go through SQLite.
    finderPage->search().startLoading();
    return true;
}

void MainWindow::loadSettings() {
    db::RecordSet rs = 外部数据库.OpenRecordSet(QStringLiteral("select * from 设置"));
    ShopName = rs.ReadText(QStringLiteral("网店名称"));
    savedX_ = rs.ReadText(QStringLiteral("窗口横坐标"));
    savedY_ = rs.ReadText(QStringLiteral("窗口竖坐标"));
    // A position stored on a larger screen, or on a monitor since unplugged, would put the window
    // where the user cannot reach it.
    placedAt_ = platform::PlaceOnScreen({static_cast<int>(db::leadingNumber(savedX_)),
                                         static_cast<int>(db::leadingNumber(savedY_))},
                                        frameGeometry().size());
    move(placedAt_);
    positionTimer_.stop();  // placing the window is not a move of the user's

    RingFilePath = rs.ReadText(QStringLiteral("铃声路径"));
    if (!RingFilePath.isEmpty() && !QFileInfo(RingFilePath).isFile()) {
        platform::MessageBox::show(QStringLiteral("闹铃MP3文件：") + RingFilePath +
                                       QStringLiteral(" 不存在，软件将使用默认铃声！"),
                                   QString(), platform::Icon::Information);
        外部数据库.ExecuteSql(QStringLiteral("update 设置 set 铃声路径=''"));
        RingFilePath.clear();
    }
    settingsPage->showSavedHotKey(rs.ReadText(QStringLiteral("功能键")),
                                  rs.ReadText(QStringLiteral("主热键")));
    registerStartupHotKey();

    settingsPage->选择框是否最前->setChecked(rs.ReadBool(QStringLiteral("是否最前")));
    setWindowFlag(Qt::WindowStaysOnTopHint, settingsPage->选择框是否最前->isChecked());
    finderPage->选择框自动隐藏->setChecked(rs.ReadBool(QStringLiteral("自动隐藏")));
    settingsPage->是否选择商品名称->setChecked(rs.ReadBool(QStringLiteral("是否选择商品名称")));
    alarmPage->选择框是否提醒->setChecked(rs.ReadBool(QStringLiteral("是否提醒")));
    alarmPage->选择框是否声音->setEnabled(alarmPage->选择框是否提醒->isChecked());
    alarmPage->选择框是否声音->setChecked(rs.ReadBool(QStringLiteral("是否声音")));
    settingsPage->选择框闹铃信息框->setChecked(rs.ReadBool(QStringLiteral("闹铃信息框")));
    rs.CloseRecordSet();

    db::RecordSet clock = 外部数据库.OpenRecordSet(QStringLiteral("select * from 显示时间"));
    clockPage->选择框是否随软件启动->setChecked(clock.ReadBool(QStringLiteral("是否启动")));
    clock.CloseRecordSet();
}

void MainWindow::registerStartupHotKey() {
    QString problem = services_.hotKey->unavailableReason();
    if (problem.isEmpty()) {
        QStringList refused;
        const auto attempt = [&](int modifiers, int key) {
            if (!registerHotKey(modifiers, key).isEmpty())
                refused << app::HotKeyName(modifiers, key);
        };
        attempt(0, 192);
        // The key chosen with 保存热键 in an earlier run works again, beside "~".
        if (!settingsPage->HotKeyCode.isEmpty()) {
            const int modifiers = settingsPage->HotKeyModifier.toInt();
            const int key = settingsPage->HotKeyCode.toInt();
            if (modifiers != 0 || key != 192) attempt(modifiers, key);
        }
        if (!refused.isEmpty())
            problem =
                QStringLiteral("快捷键“") + refused.join(QStringLiteral("”、“")) +
                QStringLiteral("”已被其他程序占用，无法注册，请通过托盘图标显示或隐藏本软件。");
    }
    if (!problem.isEmpty()) {
        // Told once, after the window is up, so start-up is not held by a box.
        QTimer::singleShot(0, this, [problem] {
            platform::MessageBox::show(problem, QStringLiteral("提示"),
                                       platform::Icon::Information);
        });
    }
}

QString MainWindow::registerHotKey(int modifiers, int key) {
    platform::HotKeyService& hotKey = *services_.hotKey;
    if (QString why = hotKey.unavailableReason(); !why.isEmpty()) return why;
    if (!hotKey.registerHotKey(modifiers, key))
        return QStringLiteral("这个组合键已被其他程序占用或不能使用，请换一个组合键！");
    const QString name = app::HotKeyName(modifiers, key);
    if (!activeHotKeys_.contains(name)) activeHotKeys_ << name;
    return {};
}

void MainWindow::OnHotKey() {
    // Only the window the user is looking at goes away; one that is covered comes to the front.
    if (isVisible() && windowHandle() && windowHandle()->isActive()) {
        hide();
        return;
    }
    // The hot key is the way to the search: the box can only take the focus on its own page.
    showFinderPage();
    showAndActivate();
    finderPage->focusSearchSelectAll();
}

void MainWindow::showAndActivate() {
    show();
    raise();
    activateWindow();
}

void MainWindow::showFinderPage() {
    选择夹->setCurrentIndex(0);
    finderPage->编辑框模糊查找->setFocus();
    setCurrentNavigation(按钮寻找);
}

void MainWindow::setAlwaysOnTop(bool onTop) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag takes the window off the screen; bring it straight back.
    if (wasVisible) show();
}

void MainWindow::ShowClockSettingsPage() {
    show();
    选择夹->setCurrentIndex(2);
}

void MainWindow::ExitProgram() {
    flushPosition();
    外部数据库.CloseDatabase();
    Q_EMIT programEnded();
    QCoreApplication::exit(0);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    OnMainWindowMoved();
}

void MainWindow::OnMainWindowMoved() {
    if (外部数据库.isOpen()) positionTimer_.start();
}

void MainWindow::flushPosition() {
    if (!外部数据库.isOpen()) return;
    positionTimer_.stop();
    const QRect frame = frameGeometry();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize area = s ? s->geometry().size() : QSize(frame.right() + 1, frame.bottom() + 1);
    QString x = QString::number(frame.left());
    QString y = QString::number(frame.top());
    if (frame.left() < 0) x = QStringLiteral("0");
    if (frame.top() < 0) y = QStringLiteral("0");
    if (frame.left() - (area.width() - frame.width()) > 0) x = QStringLiteral("0");
    if (frame.top() - (area.height() - frame.height()) > 0) y = QStringLiteral("0");
    if (x == savedX_ && y == savedY_) return;
    // Still where start-up put it, perhaps not where it was stored (that screen is gone for now):
    // the stored place stays for when it comes back.
    if (frame.topLeft() == placedAt_) return;
    if (外部数据库.ExecuteSql(QStringLiteral("update 设置 set 窗口横坐标='") + x +
                              QStringLiteral("',窗口竖坐标='") + y + QStringLiteral("'"))) {
        savedX_ = x;
        savedY_ = y;
    }
}
