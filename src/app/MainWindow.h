#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "db/Database.h"

namespace platform {
struct Services;
class SingleInstance;
}  // namespace platform
namespace finder {
class FinderPage;
class ProductEditor;
}  // namespace finder
namespace importer {
class ImportPage;
}
namespace app {
class ImageButton;
class NavButton;
class PictureBox;
}  // namespace app
class SettingsPage;
class ClockSettingsPage;
class AlarmPage;
class AboutPage;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString databasePath;
        QString shopHostSuffix = QStringLiteral(".taobao.com");
        // Null skips the one-copy-per-desktop check (widget tests build many windows).
        platform::SingleInstance* singleInstance = nullptr;
        // Whether the desktop has a notification area right now; empty asks Qt.
        std::function<bool()> trayAvailable = {};
    };

    static QString caption() { return QStringLiteral(" 澜舟 3.2（正式版）"); }

    MainWindow(platform::Services& services, Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation steps. False means the process ends now with exit code 0 (another copy
    // runs, or the database cannot be opened; the reason has been shown when there is one).
    bool OnMainWindowCreated();
    // No system frame, the fixed size, the rounded region and the frame units laid out.
    void ApplyFrameSkin();
    void OnHotKey();
    // Shows the window in front on the search page, as 打开软件 in the tray menu does.
    void BringToFront() { OnTrayOpen(); }
    void ExitProgram();
    void ShowClockSettingsPage();

    // Colours the navigation buttons: `current` red, the others white.
    void setCurrentNavigation(QPushButton* current);
    QPushButton* navigationButtonOfPage(int page) const;
    // Writes a pending window position now instead of after the pause.
    void flushPosition();
    // Follows 选择框是否最前 at once.
    void setAlwaysOnTop(bool onTop);
    // Registers a global hot key delivered to OnHotKey; empty when it works, otherwise the
    // reason to tell the user.
    QString registerHotKey(int modifiers, int key);
    // The tray tip shows the welcome text again; every sound stops (the mouse is on the icon).
    void RefreshTrayTip();
    // The tray balloon's text when the close button hides the window.
    QString minimisedBalloonText() const;
    // Opens the batch-edit window; one that is open is closed and a fresh one opened.
    void OpenProductEditor();

    db::Database& database() { return 外部数据库; }
    QString ShopName;
    QString RingFilePath;
    QString PendingReminderText;

    db::Database 外部数据库;
    app::PictureBox* 窗口图标;
    QLabel* 窗口标题;
    app::ImageButton* 关闭控制按钮;
    QLabel* 上边框边线;
    QLabel* 左边框边线;
    QLabel* 右边框边线;
    QLabel* 下边框边线;
    QStackedWidget* 选择夹;
    std::array<QPushButton*, 6> navigationButtons{};
    QPushButton* 按钮寻找;
    QPushButton* 按钮添加;
    QPushButton* 按钮修改;
    QPushButton* 按钮设置;
    QPushButton* 按钮闹钟;
    QPushButton* 按钮关于;
    QSystemTrayIcon* 托盘图标;
    QMenu* 操作;
    QAction* 打开软件;
    QAction* 关于软件;
    QAction* 关闭软件;
    finder::FinderPage* finderPage;
    importer::ImportPage* importPage;
    QLineEdit* 编辑框网店网址;
    ClockSettingsPage* clockPage;
    SettingsPage* settingsPage;
    AlarmPage* alarmPage;
    AboutPage* aboutPage;
    QPointer<finder::ProductEditor> productEditor;

Q_SIGNALS:
    // The process is to end with code 0.
    void programEnded();
    // The alarm page was chosen: it refreshes today's date, the time choices and its list.
    void alarmPageOpened();
    // The about page was chosen (button or tray menu): its background check starts.
    void aboutPageOpened();
    // The settings page's clock button took the user to the clock settings page.
    void clockSettingsOpened();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMainWindowMoved();
    void loadSettings();
    void registerStartupHotKey();
    void buildFrame();
    void buildPages();
    void buildNavigation();
    void buildTray();
    void OnNavigationPressed(int index);
    void OnNavigationReleased(int index);
    void OnCloseButtonClicked();
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void OnTrayOpen();
    void OnTrayAbout();
    void showFinderPage();
    void showAndActivate();
    bool trayAvailable() const;
    // Hides the window where something can bring it back (tray icon or hot key); otherwise
    // keeps it shown. Either way the user is told once when there is no tray.
    bool hideToTray();
    void tellOnceAboutTray(const QString& text);

    platform::Services& services_;
    Options options_;
    std::array<app::NavButton*, 6> navButtons_{};
    QTimer positionTimer_;
    QString savedX_, savedY_;
    QPoint placedAt_;
    QStringList activeHotKeys_;
    bool toldAboutTray_ = false;
};
