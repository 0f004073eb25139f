// The main window's own frame, its navigation buttons and its tray icon.
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/FrameSkin.h"
#include "app/MainWindow.h"
#include "app/SettingsPage.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "platform/ui/MessageBox.h"
#include "platform/Services.h"
#include "platform/ui/WindowPlacement.h"

namespace {
const QColor kBorderColour(0x0f, 0x45, 0x88);

QLabel* borderLine(const char* name, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(QString::fromUtf8(name));
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kBorderColour);
    line->setPalette(p);
    return line;
}
}  // namespace

void MainWindow::buildFrame() {
    窗口图标 = new app::PictureBox(this);
    窗口图标->setObjectName(QStringLiteral("窗口图标"));
    窗口图标->setToolTip(QStringLiteral("双击关闭软件"));
    connect(窗口图标, &app::PictureBox::doubleClicked, this, &MainWindow::ExitProgram);

    窗口标题 = new QLabel(this);
    窗口标题->setObjectName(QStringLiteral("窗口标题"));
    窗口标题->setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
    窗口标题->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    关闭控制按钮 = new app::ImageButton(QStringLiteral(":/skin/close_normal.svg"),
                                        QStringLiteral(":/skin/close_hover.svg"),
                                        QStringLiteral(":/skin/close_pressed.svg"), this);
    关闭控制按钮->setObjectName(QStringLiteral("关闭控制按钮"));
    关闭控制按钮->setToolTip(QStringLiteral("最小化到托盘"));
    connect(关闭控制按钮, &QPushButton::clicked, this, &MainWindow::OnCloseButtonClicked);

    上边框边线 = borderLine("上边框边线", this);
    左边框边线 = borderLine("左边框边线", this);
    右边框边线 = borderLine("右边框边线", this);
    下边框边线 = borderLine("下边框边线", this);

    auto* dragger = new app::WindowDragger(this);
    窗口标题->installEventFilter(dragger);
    上边框边线->installEventFilter(dragger);
}

void MainWindow::buildNavigation() {
    struct Button {
        const char* name;
        const char* caption;
        const char* tip;
        const char* glyph;
    };
    const std::array<Button, 6> buttons{{
        {"按钮寻找", "寻找", "寻找链接", ":/skin/nav_search.svg"},
        {"按钮添加", "添加", "添加链接", ":/skin/nav_add.svg"},
        {"按钮修改", "修改", "修改链接", ":/skin/nav_edit.svg"},
        {"按钮设置", "设置", "软件设置", ":/skin/nav_settings.svg"},
        {"按钮闹钟", "闹钟", "闹钟", ":/skin/nav_alarm.svg"},
        {"按钮关于", "关于", "关于", ":/skin/nav_about.svg"},
    }};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new app::NavButton(QString::fromUtf8(buttons[i].caption),
                                     QString::fromUtf8(buttons[i].glyph), this);
        b->setObjectName(QString::fromUtf8(buttons[i].name));
        b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setCurrent(false);
        // The buttons act when they go down, not on a click: the left mouse button going down,
        // Space, Enter (with autoDefault) and a screen reader's press all emit `pressed`.
        b->setAutoDefault(true);
        connect(b, &QPushButton::pressed, this, [this, i] { OnNavigationPressed(static_cast<int>(i)); });
        connect(b, &QPushButton::released, this,
                [this, i] { OnNavigationReleased(static_cast<int>(i)); });
        navButtons_[i] = b;
        navigationButtons[i] = b;
    }
    按钮寻找 = navigationButtons[0];
    按钮添加 = navigationButtons[1];
    按钮修改 = navigationButtons[2];
    按钮设置 = navigationButtons[3];
    按钮闹钟 = navigationButtons[4];
    按钮关于 = navigationButtons[5];
}

void MainWindow::buildTray() {
    操作 = new QMenu(QStringLiteral("操作"), this);
    操作->setObjectName(QStringLiteral("操作"));
    打开软件 = 操作->addAction(QStringLiteral("打开软件"));
    打开软件->setObjectName(QStringLiteral("打开软件"));
    关于软件 = 操作->addAction(QStringLiteral("关于软件"));
    关于软件->setObjectName(QStringLiteral("关于软件"));
    操作->addSeparator();
    关闭软件 = 操作->addAction(QStringLiteral("关闭软件"));
    关闭软件->setObjectName(QStringLiteral("关闭软件"));
    connect(打开软件, &QAction::triggered, this, &MainWindow::OnTrayOpen);
    connect(关于软件, &QAction::triggered, this, &MainWindow::OnTrayAbout);
    connect(关闭软件, &QAction::triggered, this, &MainWindow::ExitProgram);
    // The right button opens the menu at the cursor; Qt does that for a context menu.
    托盘图标->setContextMenu(操作);
    connect(托盘图标, &QSystemTrayIcon::activated, this, &MainWindow::OnTrayActivated);
    // Qt has no hover signal for a tray icon. Where the tray is an X11 embedded icon, the
    // pointer resting on it sends the tray icon a tool-tip event just before the tip shows;
    // elsewhere (a D-Bus status notifier) nothing arrives, and a click on the icon does the
    // same refresh.
    托盘图标->installEventFilter(this);
}

void MainWindow::ApplyFrameSkin() {
    setWindowFlag(Qt::FramelessWindowHint, true);
    setFixedSize(app::kWindowWidth, app::kWindowHeight);
    setMask(app::roundedWindowRegion(size()));

    const int w = width();
    const int h = height();
    窗口图标->setIcon(windowIcon());
    窗口图标->setGeometry(7, 4, 16, 16);
    关闭控制按钮->setGeometry(w - 47, 3, 43, 18);
    窗口标题->setGeometry(23, 1, w - 105, 23);
    窗口标题->setText(windowTitle());
    上边框边线->setGeometry(0, 0, w, 1);
    左边框边线->setGeometry(0, 1, 1, h - 1);
    右边框边线->setGeometry(w - 1, 1, 1, h - 1);
    下边框边线->setGeometry(0, h - 1, w, 1);
    for (size_t i = 0; i < navButtons_.size(); ++i)
        navButtons_[i]->setGeometry(app::kNavLeft + static_cast<int>(i) * app::kNavButtonStep,
                                    app::kNavTop, app::kNavButtonWidth, app::kNavButtonHeight);
    选择夹->setGeometry(1, app::kPagesTop, w - 2, h - app::kPagesTop - 1);
    for (QLabel* line : {上边框边线, 左边框边线, 右边框边线, 下边框边线}) line->raise();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    app::paintFrameBackground(p, size());
}

QPushButton* MainWindow::navigationButtonOfPage(int page) const {
    // The clock settings page is reached from the settings page and keeps its button red.
    switch (page) {
        case 0:
            return 按钮寻找;
        case 1:
            return 按钮添加;
        case 2:
        case 3:
            return 按钮设置;
        case 4:
            return 按钮闹钟;
        case 5:
            return 按钮关于;
        default:
            return nullptr;
    }
}

void MainWindow::setCurrentNavigation(QPushButton* current) {
    for (app::NavButton* b : navButtons_) b->setCurrent(b == current);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 托盘图标 && event->type() == QEvent::ToolTip) {
        RefreshTrayTip();
        return false;  // the tip then shows the refreshed text
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::OnNavigationPressed(int index) {
    QPushButton* pressed = navigationButtons[static_cast<size_t>(index)];
    setCurrentNavigation(pressed);
    if (pressed == 按钮寻找) {
        选择夹->setCurrentIndex(0);
        finderPage->编辑框模糊查找->setFocus();
    } else if (pressed == 按钮添加) {
        选择夹->setCurrentIndex(1);
        编辑框网店网址->setFocus();
    } else if (pressed == 按钮修改) {
        OpenProductEditor();
    } else if (pressed == 按钮设置) {
        选择夹->setCurrentIndex(3);
    } else if (pressed == 按钮闹钟) {
        选择夹->setCurrentIndex(4);
        Q_EMIT alarmPageOpened();
    } else if (pressed == 按钮关于) {
        选择夹->setCurrentIndex(5);
        Q_EMIT aboutPageOpened();
    }
}

void MainWindow::OnNavigationReleased(int index) {
    QPushButton* released = navigationButtons[static_cast<size_t>(index)];
    if (released == 按钮寻找) finderPage->编辑框模糊查找->setFocus();
    if (released == 按钮添加) 编辑框网店网址->setFocus();
}

void MainWindow::OpenProductEditor() {
    if (productEditor) {
        productEditor->close();
        productEditor->deleteLater();  // its connection closes with it
    }
    auto* editor = new finder::ProductEditor(options_.databasePath, &finderPage->search(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // An always-on-top main window would otherwise cover the editor it opened.
    editor->setWindowFlag(Qt::WindowStaysOnTopHint,
                          windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    connect(editor, &QObject::destroyed, this, [this] {
        // 修改 opens a window, not a page: the colours go back to the page that is shown.
        setCurrentNavigation(navigationButtonOfPage(选择夹->currentIndex()));
        if (isVisible()) activateWindow();
    });
    platform::CentreOver(editor, this);
    productEditor = editor;
    editor->show();
    editor->raise();
    editor->activateWindow();
}

bool MainWindow::trayAvailable() const {
    return options_.trayAvailable ? options_.trayAvailable()
                                  : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::tellOnceAboutTray(const QString& text) {
    if (toldAboutTray_) return;
    toldAboutTray_ = true;
    platform::MessageBox::show(text, QStringLiteral("提示"), platform::Icon::Information);
}

bool MainWindow::hideToTray() {
    const bool tray = trayAvailable();
    if (!tray && activeHotKeys_.isEmpty()) {
        // Hidden without a tray icon or a hot key, the window could never come back.
        tellOnceAboutTray(
            QStringLiteral("当前桌面没有系统托盘，也没有可用的快捷键，软件窗口隐藏后将无法再显示，"
                           "所以保持显示。\r\n"
                           "要关闭软件，请双击窗口左上角的图标。"));
        return false;
    }
    if (tray) 托盘图标->show();
    hide();
    if (!tray)
        tellOnceAboutTray(QStringLiteral("当前桌面没有系统托盘，软件窗口已隐藏。\r\n按快捷键“") +
                          activeHotKeys_.join(QStringLiteral("”或“")) +
                          QStringLiteral("”显示或隐藏本软件！"));
    return true;
}

QString MainWindow::minimisedBalloonText() const {
    // It names the keys that really work now, a saved Ctrl+Q among them.
    const QString way = activeHotKeys_.isEmpty() ? QStringLiteral("点击托盘图标显示或隐藏本软件！")
                                                 : QStringLiteral("按快捷键“") +
                                                       activeHotKeys_.join(QStringLiteral("”或“")) +
                                                       QStringLiteral("”显示或隐藏本软件！");
    return QStringLiteral("软件已最小化。。。。。。\r\n") + way;
}

void MainWindow::OnCloseButtonClicked() {
    if (!hideToTray() || !trayAvailable()) return;
    托盘图标->showMessage(QStringLiteral("澜舟！"), minimisedBalloonText(),
                          QSystemTrayIcon::Information);
}

void MainWindow::RefreshTrayTip() {
    services_.sound->stopAll();
    托盘图标->setToolTip(QStringLiteral("欢迎使用--") + windowTitle() + QStringLiteral("！"));
    PendingReminderText.clear();
}

void MainWindow::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // A click means the pointer is on the icon: the same refresh as resting on it.
    RefreshTrayTip();
    if (reason != QSystemTrayIcon::Trigger) return;
    showFinderPage();
    if (isVisible()) {
        hide();
        return;
    }
    showAndActivate();
    finderPage->编辑框模糊查找->setFocus();
}

void MainWindow::OnTrayOpen() {
    showAndActivate();
    showFinderPage();
}

void MainWindow::OnTrayAbout() {
    选择夹->setCurrentIndex(5);
    setCurrentNavigation(按钮关于);
    Q_EMIT aboutPageOpened();
    // Chosen from the tray the window may be hidden; the user asked to see the page.
    showAndActivate();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    hideToTray();
    event->ignore();
}
