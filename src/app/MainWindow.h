#pragma once

#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/PositionKeeper.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;

namespace platform {
struct Services;
class SingleInstance;
}  // namespace platform
namespace app {

class ImageButton;
class TrayWatch;
class NavButton;
class PictureBox;

// The main window: a shell of its own frame, the navigation band, the tray icon, the hot key,
// its place on the screen and the start-up order. Every page and every window behind a button
// is a feature (src/app/FeatureList.cpp lists them); the shell knows none of their settings or
// widgets.
class MainWindow : public QWidget, public feature::Shell {
    Q_OBJECT
public:
    struct Options {
        QString databasePath;
        QString shopHostSuffix = QStringLiteral(".taobao.com");
        // Null skips the one-copy-per-desktop check (widget tests build many windows).
        platform::SingleInstance* singleInstance = nullptr;
        // Whether the desktop has a notification area right now; empty asks Qt.
        std::function<bool()> trayAvailable = {};
        // The window's font size, in pixels (tests lay the pages out at larger ones).
        int fontPixels = 12;
    };

    static QString caption() { return QStringLiteral(" 澜舟 3.2（正式版）"); }

    MainWindow(platform::Services& services, Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation steps. False means the process ends now with exit code 0 (another copy
    // runs, the database cannot be made or opened, or ExitProgram ran while a box of these
    // steps was up; the reason has been shown when there is one).
    bool OnMainWindowCreated();
    // No system frame, the fixed size, the rounded region and the frame units laid out.
    void ApplyFrameSkin();
    // The fixed size: 267 × 390, or what the pages need where that is more.
    QSize neededSize() const;
    void OnHotKey();
    void ExitProgram();
    void ShowClockSettingsPage() {
        showPage(feature::Page::ClockSettings, feature::ShowReason::Program);
    }
    // Another start of the program asked this copy to come forward, on the search page.
    void BringToFront() { showPage(feature::Page::Finder, feature::ShowReason::Program); }

    // Writes a pending window position now instead of after the pause.
    void flushPosition();
    // The tray balloon's text when the close button hides the window.
    QString minimisedBalloonText() const;
    // The tray tip shows the welcome text again, and the features are told that the pointer is
    // on the icon (the alarms stop their sounds).
    void RefreshTrayTip();
    // Looks at once whether the desktop's tray came or went (a timer looks every few seconds).
    void CheckTray();
    db::Database& database() { return 外部数据库; }
    // The page showing now, when it has a name.
    std::optional<feature::Page> currentPage() const;
    // For tests: the features, in the feature list's order.
    const feature::FeatureList& features() const { return features_; }

    // feature::Shell
    QWidget* mainWindow() override { return this; }
    void showPage(feature::Page page, feature::ShowReason reason) override;
    void colourCurrentPage() override;
    QString registerHotKey(db::HotKey key) override;
    void releaseHotKey(db::HotKey key) override;
    QStringList activeHotKeys() const override { return activeHotKeys_; }
    void setAlwaysOnTop(bool onTop) override;
    void hideWindow() override { hideToTray(); }
    void showTrayMessage(const QString& title, const QString& text, int msecs) override;
    QRect trayIconGeometry() const override;
    void databaseRestored() override;

Q_SIGNALS:
    // The process is to end with code 0.
    void programEnded();
    // A page was shown, by its button or otherwise.
    void pageShown(feature::Page page, feature::ShowReason reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnMainWindowMoved();
    platform::PositionKeeper::Write storePosition();
    void registerStartupHotKeys();
    // The way to show and hide the window that the texts about a missing hot key name.
    QString withoutHotKey() const;
    void buildFrame();
    // The size and the frame units laid out again for what the pages need now.
    void fitFrame();
    void buildFeatures();
    void buildTray();
    void selectPage(feature::Page page, feature::ShowReason reason);
    void selectPageOf(feature::Feature& owner, feature::ShowReason reason);
    void OnNavigationPressed(feature::Feature& feature);
    void OnNavigationReleased(feature::Feature& feature);
    void OnCloseButtonClicked();
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void setCurrentNavigation(NavButton* current);
    NavButton* buttonFor(const feature::Feature* owner) const;
    feature::Feature* featureOf(feature::Page page) const;
    bool trayAvailable() const;
    // Hides the window to the tray; where there is no tray, minimises it instead, so that the
    // taskbar can bring it back (a hot key may reach only a window in front). True when it went
    // to the tray.
    bool hideToTray();
    void OnTrayAvailabilityChanged(bool available);

    platform::Services& services_;
    Options options_;
    db::Database 外部数据库;
    db::GeneralSettings settings_;
    std::unique_ptr<feature::Context> context_;
    feature::FeatureList features_;
    std::map<const feature::Feature*, NavButton*> buttons_;  // each button held once
    std::vector<feature::Feature*> pageOwners_;              // whose page each page of 选择夹 is

    PictureBox* 窗口图标;
    QLabel* 窗口标题;
    ImageButton* 关闭控制按钮;
    QLabel* 上边框边线;
    QLabel* 左边框边线;
    QLabel* 右边框边线;
    QLabel* 下边框边线;
    QStackedWidget* 选择夹 = nullptr;
    QSystemTrayIcon* 托盘图标;
    QMenu* 操作;
    QAction* 打开软件;
    QAction* 关于软件;
    QAction* 关闭软件;

    platform::PositionKeeper keeper_;
    QString savedX_, savedY_;
    QPoint placedAt_;
    QStringList activeHotKeys_;
    app::TrayWatch* trayWatch_;
    bool ended_ = false;  // ExitProgram ran
};

}  // namespace app
