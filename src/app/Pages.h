#pragma once

#include <QCheckBox>
#include <QWidget>

// Pages whose features come later carry only the units that start-up already loads.
class ClockSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit ClockSettingsPage(QWidget* parent = nullptr);
    QCheckBox* 选择框是否随软件启动;
};

class AlarmPage : public QWidget {
    Q_OBJECT
public:
    explicit AlarmPage(QWidget* parent = nullptr);
    QCheckBox* 选择框是否提醒;
    QCheckBox* 选择框是否声音;
};

class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(QWidget* parent = nullptr);
};
