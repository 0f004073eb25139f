#pragma once

#include <QDateTime>
#include <QPoint>
#include <QWidget>

#include "platform/Services.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace feature {
struct Context;
}

namespace alarms {

class AlarmScheduler;
class BalloonTip;

// Page 4 of the main window: the alarms in a list, a new alarm of one of three kinds, the ring
// file and the hourly chime switches. Every change is written to 闹钟 at once and followed by a
// reload of the scheduler's copy.
class AlarmPage : public QWidget {
    Q_OBJECT
public:
    AlarmPage(feature::Context& context, AlarmScheduler& scheduler, QWidget* parent = nullptr);

    // At start-up: a ring file gone since it was chosen, the chime switches, the date picker.
    void LoadState();
    // Entering the page: focus, today's date, the time preset, the ring's name, the list.
    void OnTabEntry();
    void RefillAlarmListView();
    // A one-time alarm rang and is gone from 闹钟: the first list row that names it goes too.
    void RemoveListedAlarm(const QString& content);

    void AddAlarm();
    void DeleteAlarm();
    void ChooseRingFile();
    // A chosen ring file: checked, then played for a few seconds; stored once it plays,
    // refused with the reason when it cannot.
    void TryRingFile(const QString& path);
    // Back to the built-in ring.
    void UseDefaultRing();
    // A left click in the list at the screen point `pointer`: the selected alarm described.
    void DescribeSelectedAlarm(QPoint pointer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTypeChanged(int index);
    void showRingName();
    void showInRingBox(const QString& text);
    void showToday(const QDateTime& now);
    void RingFileChosen(int result);
    void RingTried(int ticket, platform::RingOutcome outcome, const QString& reason);
    void refuseRing(const QString& path, const QString& reason);
    // The ring being tried out, if any, is let go; the ring box shows the stored ring again.
    void dropTrial();
    void stored(bool ok);
    void reloadCache();

    feature::Context& context_;
    AlarmScheduler& scheduler_;

    QLabel* 标签提醒类型;
    QComboBox* 组合框提醒类型;
    QLabel* 标签提醒内容;
    QLineEdit* 编辑框提醒内容;
    QLabel* 标签提醒日期;
    QStackedWidget* 高级选择夹提醒日期;
    QDateEdit* 日期框提醒;
    QLabel* 透明标签今天日期;
    QLabel* 标签不需要设置日期;
    QRadioButton* 单选框每月;
    QLineEdit* 编辑框每月日;
    QLabel* 标签日;
    QRadioButton* 单选框月底前;
    QLineEdit* 编辑框月底前天;
    QLabel* 标签天;
    QLabel* 标签提醒时间;
    QComboBox* 组合框时;
    QComboBox* 组合框分;
    QComboBox* 组合框秒;
    QLabel* 标签声音提示;
    QLineEdit* 编辑框声音文件;
    QPushButton* 按钮添加声音;
    QPushButton* 按钮默认声音;
    QFileDialog* 通用对话框 = nullptr;  // made when first needed
    QTreeWidget* 超级列表框闹钟;
    QPushButton* 按钮添加闹钟设置;
    QPushButton* 按钮删除闹钟;
    QLabel* 标签整点报时;
    QCheckBox* 选择框是否提醒;
    QCheckBox* 选择框是否声音;
    BalloonTip* 气球提示框超级列表框;
    int trialTicket_ = 0;  // the ring file being tried out
    QString trialPath_;
};

}  // namespace alarms
