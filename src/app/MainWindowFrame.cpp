// The main window's own frame, its navigation buttons and its tray icon.
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include "app/FrameSkin.h"
#include "app/MainWindow.h"
#include "app/TrayWatch.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowPlacement.h"
#include "settings/ui/SettingsPage.h"

namespace app {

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
    窗口图标 = new PictureBox(this);
    窗口图标->setObjectName(QStringLiteral("窗口图标"));
    窗口图标->setToolTip(QStringLiteral("双击关闭软件"));
    connect(窗口图标, &PictureBox::doubleClicked, this, &MainWindow::ExitProgram);

    窗口标题 = new QLabel(this);
    窗口标题->setObjectName(QStringLiteral("窗口标题"));
    窗口标题->setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
    窗口标题->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    关闭控制按钮 = new ImageButton(QStringLiteral(":/skin/close_normal.svg"),
                                   QStringLiteral(":/skin/close_hover.svg"),
                                   QStringLiteral(":/skin/close_pressed.svg"), this);
    关闭控制按钮->setObjectName(QStringLiteral("关闭控制按钮"));
    关闭控制按钮->setToolTip(QStringLiteral("最小化到托盘"));
    connect(关闭控制按钮, &QPushButton::clicked, this, &MainWindow::OnCloseButtonClicked);

    上边框边线 = borderLine("上边框边线", this);
    左边框边线 = borderLine("左边框边线", this);
    右边框边线 = borderLine("右边框边线", this);
    下边框边线 = borderLine("下边框边线", this);

    auto* dragger = new WindowDragger(this);
    窗口标题->installEventFilter(dragger);
    上边框边线->installEventFilter(dragger);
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
    connect(打开软件, &QAction::triggered, this,
            [this] { showPage(feature::Page::Finder, feature::ShowReason::Tray); });
    // Chosen from the tray the window may be hidden; the user asked to see the page.
    connect(关于软件, &QAction::triggered, this,
            [this] { showPage(feature::Page::About, feature::ShowReason::Tray); });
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
    fitFrame();
}

QSize MainWindow::neededSize() const {
    // Each page's least size at the fonts in use; a page whose lines wrap as tall as they wrap
    // to at the width it gets.
    int width = kWindowWidth;
    for (int i = 0; i < 选择夹->count(); ++i)
        width = std::max(width, 选择夹->widget(i)->minimumSizeHint().width() + 2);
    int height = kWindowHeight - kPagesTop - 1;
    for (int i = 0; i < 选择夹->count(); ++i) {
        const QWidget* page = 选择夹->widget(i);
        int least = page->minimumSizeHint().height();
        if (QLayout* layout = page->layout(); layout && layout->hasHeightForWidth())
            least = std::max(least, layout->totalMinimumHeightForWidth(width - 2));
        height = std::max(height, least);
    }
    return {width, kPagesTop + height + 1};
}

void MainWindow::fitFrame() {
    // The window's own size, or more where its pages need more room at the fonts in use (a
    // larger font, or a CJK font whose lines are taller): a page is never squeezed.
    setFixedSize(neededSize());
    setMask(roundedWindowRegion(size()));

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
    // The buttons in the feature list's order, from the left.
    int place = 0;
    for (const auto& f : features_) {
        const auto it = buttons_.find(f.get());
        if (it == buttons_.end()) continue;
        it->second->setGeometry(kNavLeft + place++ * kNavButtonStep, kNavTop, kNavButtonWidth,
                                kNavButtonHeight);
    }
    选择夹->setGeometry(1, kPagesTop, w - 2, h - kPagesTop - 1);
    for (QLabel* line : {上边框边线, 左边框边线, 右边框边线, 下边框边线}) line->raise();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another font, or another style, gives the pages other needs.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && 选择夹)
        fitFrame();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrameBackground(p, size());
}

void MainWindow::setCurrentNavigation(NavButton* current) {
    for (const auto& [f, b] : buttons_) b->setCurrent(b == current);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 托盘图标 && event->type() == QEvent::ToolTip) {
        RefreshTrayTip();
        return false;  // the tip then shows the refreshed text
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::OnNavigationPressed(feature::Feature& f) {
    selectPageOf(f, feature::ShowReason::Navigation);
    // The pressed button is red even when it opens a window rather than a page.
    setCurrentNavigation(buttons_.at(&f));
    f.pressed();
}

void MainWindow::OnNavigationReleased(feature::Feature& f) { f.released(); }

bool MainWindow::trayAvailable() const { return trayWatch_->check(); }

void MainWindow::CheckTray() { trayWatch_->check(); }

bool MainWindow::hideToTray() {
    if (!trayAvailable()) {
        showMinimized();
        return false;
    }
    托盘图标->show();
    hide();
    return true;
}

void MainWindow::OnTrayAvailabilityChanged(bool available) {
    if (ended_) return;
    if (available) {
        托盘图标->show();
        return;
    }
    // The tray went with the window hidden in it: the window comes back to the taskbar.
    if (!isVisible()) showMinimized();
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
    // The balloon speaks of the tray: without one it is not shown.
    if (!hideToTray()) return;
    托盘图标->showMessage(QStringLiteral("澜舟！"), minimisedBalloonText(),
                          QSystemTrayIcon::Information);
}

void MainWindow::RefreshTrayTip() {
    托盘图标->setToolTip(QStringLiteral("欢迎使用--") + windowTitle() + QStringLiteral("！"));
    for (const auto& f : features_) f->trayPointedAt();
}

void MainWindow::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // A click means the pointer is on the icon: the same refresh as resting on it.
    RefreshTrayTip();
    if (reason != QSystemTrayIcon::Trigger) return;
    if (isVisible() && !isMinimized()) {
        // It comes back on the search page, as it always does from the tray.
        selectPage(feature::Page::Finder, feature::ShowReason::Tray);
        hide();
        return;
    }
    showPage(feature::Page::Finder, feature::ShowReason::Tray);
}

void MainWindow::showTrayMessage(const QString& title, const QString& text, int msecs) {
    if (trayAvailable()) 托盘图标->showMessage(title, text, QSystemTrayIcon::Information, msecs);
}

QRect MainWindow::trayIconGeometry() const {
    return trayAvailable() && 托盘图标->isVisible() ? 托盘图标->geometry() : QRect();
}

void MainWindow::databaseRestored() {
    for (const auto& f : features_) f->databaseRestored();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    hideToTray();
    event->ignore();
}

}  // namespace app
