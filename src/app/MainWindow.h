#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>

#include "db/Database.h"

namespace platform {
struct Services;
class SingleInstance;
}  // namespace platform
namespace finder {
class FinderPage;
}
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
    };

    static QString caption() { return QStringLiteral(" 澜舟 3.2（正式版）"); }

    MainWindow(platform::Services& services, Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The creation steps. False means the process ends now with exit code 0 (another copy
    // runs, or the database cannot be opened; the reason has been shown when there is one).
    bool OnMainWindowCreated();
    void OnHotKey();
    void ExitProgram();
    void ShowClockSettingsPage();

    // Colours the navigation buttons: `current` red, the others white.
    void setCurrentNavigation(QPushButton* current);
    // Writes a pending window position now instead of after the pause.
    void flushPosition();

    db::Database& database() { return 外部数据库; }
    QString ShopName;
    QString RingFilePath;
    QString PendingReminderText;

    db::Database 外部数据库;
    QStackedWidget* 选择夹;
    std::array<QPushButton*, 6> navigationButtons{};
    QPushButton* 按钮寻找;
    QPushButton* 按钮添加;
    QPushButton* 按钮修改;
    QPushButton* 按钮设置;
    QPushButton* 按钮闹钟;
    QPushButton* 按钮关于;
    QSystemTrayIcon* 托盘图标;
    finder::FinderPage* finderPage;
    QWidget* importPage;
    QLineEdit* 编辑框网店网址;
    ClockSettingsPage* clockPage;
    SettingsPage* settingsPage;
    AlarmPage* alarmPage;
    AboutPage* aboutPage;

Q_SIGNALS:
    // The process is to end with code 0.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnMainWindowMoved();
    void loadSettings();
    void registerStartupHotKey();
    void buildPages();
    void buildNavigation();

    platform::Services& services_;
    Options options_;
    QTimer positionTimer_;
    QString savedX_, savedY_;
};
