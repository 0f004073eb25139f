#pragma once

#include <QDialog>

#include "alarms/MissedAlarms.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace alarms {

// Tells at start-up which one-time alarms were missed while the program was not running. It
// waits for nobody and holds up nothing: not modal, and below the alarm boxes, which stay on top
// of every other window. However many alarms it lists, it fits the screen: the list scrolls.
class MissedAlarmsBox : public QDialog {
    Q_OBJECT
public:
    explicit MissedAlarmsBox(const MissedNotice& notice, QWidget* parent = nullptr);

    // The whole notice: heading, one line per alarm, footing, with CR LF between them.
    QString text() const;

private:
    QLabel* 图标;
    QLabel* 标签说明;
    QPlainTextEdit* 列表错过提醒;
    QLabel* 标签结尾;
    QPushButton* 按钮确定;
};

}  // namespace alarms
