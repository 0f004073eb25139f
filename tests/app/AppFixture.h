#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/MainWindow.h"
#include "platform/Services.h"
#include "search/CatalogueSearch.h"
#include "support/FakeClockSetter.h"
#include "support/Fakes.h"

namespace finder {

class FinderPage;
class ProductEditor;
}  // namespace finder
namespace settings {
class SettingsPage;
}

namespace testsupport {

// A unit of a window, found by its objectName (its unit name); the test stops when it is missing.
template <typename T>
T* unitOf(const QObject& parent, const char16_t* name) {
    T* found = parent.findChild<T*>(QString::fromUtf16(name));
    if (!found) qFatal("no unit %s", qPrintable(QString::fromUtf16(name)));
    return found;
}

// The finder page and its units.
struct FinderView {
    finder::FinderPage* page;
    QLineEdit* 编辑框模糊查找;
    QCheckBox* 选择框自动隐藏;
    QTableView* 超级列表框查找;
    QLabel* 透明标签查找提示;

    FinderView* operator->() { return this; }
    void CopySelectedProduct();
    bool FollowChanges();
    search::CatalogueSearch& search();
};
FinderView finderOf(const QWidget& window);

// The settings page and its units.
struct SettingsView {
    settings::SettingsPage* page;
    QComboBox* 功能键组合框;
    QComboBox* 主热键组合框;
    QPushButton* 保存热键;
    QCheckBox* 选择框是否最前;
    QCheckBox* 选择框闹铃信息框;
    QCheckBox* 是否选择商品名称;
    QCheckBox* 复制商品网址;
    QPushButton* 按钮显示时间设置;

    SettingsView* operator->() { return this; }
    void SaveHotKey();
    db::HotKey chosenHotKey() const;
};
SettingsView settingsOf(const QWidget& window);

// The part of `w` that shows, or shows once scrolled to: its rectangle cut by every widget
// between it and `top`, in `w`'s coordinates; from a scroll area on, only in the directions it
// does not scroll.
QRect seenPart(const QWidget* w, const QWidget* top);

// The batch-edit window the 修改 button opened last (the one shown), or null.
finder::ProductEditor* productEditorOf(const QWidget& window);

// A real main window over a real database file in a fresh folder, with fake OS services.
struct AppFixture {
    AppFixture();
    // Creates the main window and runs its creation steps; the database is made on first run
    // unless the test wrote one to dbPath before.
    bool start();
    platform::FakeHotKey& hotKey() {
        return *static_cast<platform::FakeHotKey*>(services.hotKey.get());
    }
    platform::FakeClock& clock() {
        return *static_cast<platform::FakeClock*>(services.clock.get());
    }
    // Adds catalogue rows through a separate connection, as another window or program would.
    void addProducts(const QList<QStringList>& rows);  // {name, key, link}; empty key = NULL

    QTemporaryDir dir;
    QString dbPath;
    QString shopHostSuffix = QStringLiteral(".taobao.com");
    // The desktop's tray, as start() gives it to the window: there, as on most desktops (the
    // offscreen platform itself has none).
    std::function<bool()> trayAvailable = [] { return true; };
    platform::Services services;
    std::unique_ptr<app::MainWindow> window;
};

}  // namespace testsupport
