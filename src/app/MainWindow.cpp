#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "app/Pages.h"
#include "app/SettingsPage.h"
#include "db/Schema.h"
#include "finder/FinderPage.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"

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
    托盘图标 = new QSystemTrayIcon(this);
    托盘图标->setObjectName(QStringLiteral("托盘图标"));
    buildNavigation();
    buildPages();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(2, 2, 2, 2);
    nav->setSpacing(1);
    for (QPushButton* b : navigationButtons) nav->addWidget(b);
    layout->addLayout(nav);
    layout->addWidget(选择夹, 1);
    resize(267, 390);

    positionTimer_.setSingleShot(true);
    positionTimer_.setInterval(kPositionSaveDelayMs);
    connect(&positionTimer_, &QTimer::timeout, this, &MainWindow::flushPosition);
    connect(services_.hotKey.get(), &platform::HotKeyService::activated, this, &MainWindow::OnHotKey);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildNavigation() {
    const std::array<std::pair<const char*, const char*>, 6> buttons{{{"按钮寻找", "寻找链接"},
                                                                      {"按钮添加", "添加链接"},
                                                                      {"按钮修改", "修改链接"},
                                                                      {"按钮设置", "软件设置"},
                                                                      {"按钮闹钟", "闹钟"},
                                                                      {"按钮关于", "关于"}}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(buttons[i].second), this);
        b->setObjectName(QString::fromUtf8(buttons[i].first));
        b->setFocusPolicy(Qt::NoFocus);
        navigationButtons[i] = b;
    }
    按钮寻找 = navigationButtons[0];
    按钮添加 = navigationButtons[1];
    按钮修改 = navigationButtons[2];
    按钮设置 = navigationButtons[3];
    按钮闹钟 = navigationButtons[4];
    按钮关于 = navigationButtons[5];
}

void MainWindow::buildPages() {
    选择夹 = new QStackedWidget(this);
    选择夹->setObjectName(QStringLiteral("选择夹"));
    finderPage = new finder::FinderPage(外部数据库, options_.databasePath, 选择夹);
    importPage = new QWidget(选择夹);
    编辑框网店网址 = new QLineEdit(importPage);
    编辑框网店网址->setObjectName(QStringLiteral("编辑框网店网址"));
    clockPage = new ClockSettingsPage(选择夹);
    settingsPage = new SettingsPage(选择夹);
    alarmPage = new AlarmPage(选择夹);
    aboutPage = new AboutPage(选择夹);
    for (QWidget* page : std::initializer_list<QWidget*>{finderPage, importPage, clockPage,
                                                         settingsPage, alarmPage, aboutPage})
        选择夹->addWidget(page);
    finderPage->setCopyNameSource([this] { return settingsPage->是否选择商品名称->isChecked(); });
}

void MainWindow::setCurrentNavigation(QPushButton* current) {
    for (QPushButton* b : navigationButtons) {
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, b == current ? QColor(0xFF, 0, 0) : QColor(0xFF, 0xFF, 0xFF));
        b->setPalette(p);
        b->setProperty("current", b == current);
    }
}

bool MainWindow::OnMainWindowCreated() {
    // 1. The themed style of the platform.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    // 2. The frame.
    resize(267, 390);
    // 3. One copy per desktop.
    if (options_.singleInstance && !options_.singleInstance->acquire()) return false;
    // 4. The tray icon shows the window's icon.
    托盘图标->setIcon(windowIcon());
    托盘图标->setToolTip(QStringLiteral("欢迎使用--") + caption() + QStringLiteral("！"));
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
    // 8. Settings; 9. the clock's start-up choice.
    loadSettings();
    // 10. The copy history.
    finderPage->ShowHistory();
    return true;
}

void MainWindow::loadSettings() {
    db::RecordSet rs = 外部数据库.OpenRecordSet(QStringLiteral("select * from 设置"));
    ShopName = rs.ReadText(QStringLiteral("网店名称"));
    savedX_ = rs.ReadText(QStringLiteral("窗口横坐标"));
    savedY_ = rs.ReadText(QStringLiteral("窗口竖坐标"));
    move(static_cast<int>(db::leadingNumber(savedX_)), static_cast<int>(db::leadingNumber(savedY_)));
    positionTimer_.stop();  // placing the window is not a move of the user's

    RingFilePath = rs.ReadText(QStringLiteral("铃声路径"));
    if (!RingFilePath.isEmpty() && !QFileInfo(RingFilePath).isFile()) {
        platform::MessageBox::show(QStringLiteral("闹铃MP3文件：") + RingFilePath +
                                       QStringLiteral(" 不存在，软件将使用默认铃声！"),
                                   QString(), platform::Icon::Information);
        外部数据库.ExecuteSql(QStringLiteral("update 设置 set 铃声路径=''"));
        RingFilePath.clear();
    }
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
    platform::HotKeyService& hotKey = *services_.hotKey;
    QString problem = hotKey.unavailableReason();
    if (problem.isEmpty() && !hotKey.registerHotKey(0, 192))
        problem = QStringLiteral("快捷键“~”已被其他程序占用，无法注册，请通过托盘图标显示或隐藏本软件。");
    if (!problem.isEmpty()) {
        // Told once, after the window is up, so start-up is not held by a box.
        QTimer::singleShot(0, this, [problem] {
            platform::MessageBox::show(problem, QStringLiteral("提示"), platform::Icon::Information);
        });
    }
}

void MainWindow::OnHotKey() {
    if (isVisible()) {
        hide();
        return;
    }
    // The hot key is the way to the search: the box can only take the focus on its own page.
    选择夹->setCurrentIndex(0);
    setCurrentNavigation(按钮寻找);
    show();
    raise();
    activateWindow();
    finderPage->focusSearchSelectAll();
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

void MainWindow::closeEvent(QCloseEvent* event) {
    托盘图标->show();
    hide();
    event->ignore();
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
    if (外部数据库.ExecuteSql(QStringLiteral("update 设置 set 窗口横坐标='") + x +
                              QStringLiteral("',窗口竖坐标='") + y + QStringLiteral("'"))) {
        savedX_ = x;
        savedY_ = y;
    }
}
