#pragma once

#include <QCheckBox>
#include <QWidget>

// Page 3 of the main window: general choices, each stored the moment it changes.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    QCheckBox* 选择框是否最前;
    QCheckBox* 选择框闹铃信息框;
    QCheckBox* 是否选择商品名称;
    QCheckBox* 复制商品网址;
};
