#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "deskclock/ClockLook.h"
#include "deskclock/NetworkTime.h"
#include "deskclock/TimeSource.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace db {
class ClockSettings;
}
namespace platform {
class Clock;
class SystemClockSetter;
struct ClockSetResult;
}  // namespace platform

namespace deskclock {

class ClockWindow;
class ColourPicker;
class SecondTicker;

// The 显示时间 page: the clock window's look, tried out live on the open clock and saved on
// request, whether the clock starts with the program, and the network time with the user's own
// time server.
class ClockPage : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        const platform::Clock& clock;
        platform::SystemClockSetter* clockSetter;   // none: the clock cannot be set here
        db::ClockSettings& settings;                // on the main window's connection
        NetworkTimeOptions networkTime;             // the built-in servers
        std::function<ClockWindow*()> clockWindow;  // the open clock, or none
    };

    ClockPage(Parts parts, QWidget* parent = nullptr);

    // The thirteen look controls are usable only while the clock window is open.
    void ClockControlsEnabled(bool on);
    // Shows whether the clock starts with the program, without telling anyone.
    void showStartChoice(bool on);
    bool startChoice() const;
    // The look controls show the look of the part each row's selector names: the open clock's
    // as it is now, else the stored one. Nothing is applied or told.
    void showLook();
    // The stored time server in its box (the settings are read after the page is made).
    void showStoredTimeServer();
    // The system date and time labels, from the clock now.
    void showSystemTime();
    // The feature that made the page is going: no clock window, no timer, no request from now
    // on.
    void detach();

Q_SIGNALS:
    // The user ticked or cleared 是否随软件启动.
    void startChosen(bool on);

private:
    void buildLook(QWidget* content);
    void buildNetwork(QWidget* content);
    void connectLook();
    // The part a row's selector names, and the open clock: both or nothing to apply.
    ClockWindow* target(QComboBox* selector, const PartSelector& items, LookPart& part) const;
    void SaveClockLook();
    // Stores the server entered, when it differs from the stored one; false (and the user is
    // told why) when it is refused or cannot be stored.
    bool SaveTimeServer(bool tellSaved);
    void FetchNetworkTime(bool thenSync);
    void OnNetworkTime(const NetworkTimeResult& result);
    void OnClockSet(const platform::ClockSetResult& result);
    void setNetworkBusy(bool busy);
    void showNetworkTime(const QDateTime& time);

    Parts parts_;
    NetworkTimeQuery query_;
    bool syncAfterFetch_ = false;
    bool awaitingClockSet_ = false;
    // The network button that had the focus before the request; it gets it back after.
    QPointer<QWidget> focusBack_;

    QScrollArea* scroller_;
    QGroupBox* 分组框显示日期时间窗口;
    QCheckBox* 选择框是否随软件启动;
    QPushButton* 按钮保存显示;
    QComboBox* 组合框1;
    QComboBox* 组合框2;
    QComboBox* 组合框3;
    QComboBox* 组合框4;
    QComboBox* 组合框5;
    QComboBox* 组合框6;
    ColourPicker* 颜色选择器背景;
    ColourPicker* 颜色选择器字体;
    QComboBox* 组合框字体类型;
    QComboBox* 组合框字体效果;
    QComboBox* 组合框字体加粗;
    QLineEdit* 编辑框字体大小;

    QGroupBox* 分组框网络时间;
    QLabel* 标签系统日期;
    QLabel* 标签系统时间;
    QLabel* 标签网络日期;
    QLabel* 标签网络时间;
    QPushButton* 按钮获取网络时间;
    QPushButton* 按钮同步网络时间;
    QLabel* 标签时间差;
    QLineEdit* 编辑框时间服务器;
    QPushButton* 按钮保存服务器;
    SecondTicker* 时钟时间校正;
};

}  // namespace deskclock
