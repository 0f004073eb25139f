#pragma once

#include <QWidget>

#include "db/HotKey.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace feature {
struct Context;
}

namespace settings {

// Page 3 of the main window: general choices, each stored the moment the user changes it.
// Loading the stored choices at start-up sets the units without storing anything.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(feature::Context& context, QWidget* parent = nullptr);

    // The stored choices into the units (and the hot key lists).
    void LoadState();
    // 保存热键: registers the key the lists choose in place of the one chosen before, which is
    // given back to the desktop, stores it and says how that went. A key that would block
    // typing, or that the system refuses, changes nothing.
    void SaveHotKey();
    // The key chosen and in force beside "~" (the standard key when there is none).
    db::HotKey chosenHotKey() const { return hotKey_; }
    // The ~ switch: takes the key marked ~ or gives it back.
    void SetTildeHotKey(bool on);
    // 恢复备份…: opens the list of backups (without a nested event loop).
    void OpenRestoreDialog();
    // The note under the hot key says where the keys work in this session: everywhere, through
    // a key the desktop manages, or only while a 澜舟 window is in front (its link tells why and
    // how a desktop shortcut can run lanzhou --toggle).
    void ShowHotKeyReach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(QComboBox* box, const QStringList& items);
    // A switch the user clicked: what `store` says went wrong is told; nothing is said when it
    // was stored.
    void stored(bool ok);

    feature::Context& context_;
    db::HotKey hotKey_;

    QGroupBox* 分组框快捷键;
    QLabel* 标签默认热键;
    QComboBox* 功能键组合框;
    QLabel* 标签加号;
    QComboBox* 主热键组合框;
    QPushButton* 保存热键;
    QCheckBox* 选择框波浪键热键;
    QLabel* 标签热键说明;

    QGroupBox* 分组框是否最前;
    QLabel* 标签是否最前;
    QCheckBox* 选择框是否最前;
    QLabel* 标签开机自动启动;
    QCheckBox* 选择框开机自动启动;

    QGroupBox* 分组框闹铃信息框;
    QLabel* 标签闹铃信息框;
    QCheckBox* 选择框闹铃信息框;
    QLabel* 标签闹铃说明;

    QGroupBox* 分组框复制选项;
    QLabel* 标签复制商品名称;
    QCheckBox* 是否选择商品名称;
    QLabel* 标签复制商品网址;
    QCheckBox* 复制商品网址;
    QCheckBox* 选择框拼音智能匹配;

    QGroupBox* 分组框显示时间;
    QPushButton* 按钮显示时间设置;

    QToolButton* 按钮恢复备份;
};

}  // namespace settings
