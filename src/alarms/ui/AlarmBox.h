#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace alarms {

// The box an alarm shows when the user asked for one. It is a window of its own that waits for
// nobody: every alarm opens its box, the program and later alarms go on while it is open.
class AlarmBox : public QDialog {
    Q_OBJECT
public:
    explicit AlarmBox(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    // A line under the text: what became of the ring, say. Empty when there is none.
    void setNote(const QString& note);
    QString note() const;

Q_SIGNALS:
    // "5分钟后再提醒" was chosen; the box closes.
    void repeatRequested();

private:
    QLabel* 图标;
    QLabel* 标签提醒;
    QLabel* 标签铃声;
    QPushButton* 按钮确定;
    QPushButton* 按钮再提醒;
};

}  // namespace alarms
