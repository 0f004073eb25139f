#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace db {
class Database;
}

// Page 3 of the main window: general choices, each stored the moment the user changes it.
// Loading the stored choices at start-up sets the units without storing anything.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // Registers a global hot key; returns empty when the key now works, otherwise the reason
    // to tell the user.
    using RegisterHotKey = std::function<QString(int modifiers, int key)>;

    SettingsPage(db::Database& db, QWidget* parent = nullptr);

    void setHotKeyRegistration(RegisterHotKey registerHotKey) {
        registerHotKey_ = std::move(registerHotKey);
    }
    // Shows a stored hot-key choice (codes as stored) in the two lists and takes it as the
    // current one. Codes the lists do not offer are left out.
    void showSavedHotKey(const QString& modifierCode, const QString& keyCode);

    // 保存热键: stores the chosen codes, registers the key and says how that went.
    void SaveHotKey();

    // The chosen hot key as code texts ("0", "1", "4"; "192", "49", "81", "65").
    QString HotKeyModifier;
    QString HotKeyCode;

    QGroupBox* 分组框快捷键;
    QLabel* 标签默认热键;
    QComboBox* 功能键组合框;
    QLabel* 标签加号;
    QComboBox* 主热键组合框;
    QPushButton* 保存热键;
    QLabel* 标签热键说明;

    QGroupBox* 分组框是否最前;
    QLabel* 标签是否最前;
    QCheckBox* 选择框是否最前;

    QGroupBox* 分组框闹铃信息框;
    QLabel* 标签闹铃信息框;
    QCheckBox* 选择框闹铃信息框;
    QLabel* 标签闹铃说明;

    QGroupBox* 分组框复制选项;
    QLabel* 标签复制商品名称;
    QCheckBox* 是否选择商品名称;
    QLabel* 标签复制商品网址;
    QCheckBox* 复制商品网址;

    QGroupBox* 分组框显示时间;
    QPushButton* 按钮显示时间设置;

Q_SIGNALS:
    // The user switched 选择框是否最前; the window is to follow at once.
    void alwaysOnTopChosen(bool onTop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(QComboBox* box, const QStringList& items);
    void store(const char* column, bool on);

    db::Database& db_;
    RegisterHotKey registerHotKey_;
};
