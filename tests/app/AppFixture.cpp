/*
 * Test support that builds a main window over a database in a temporary folder, with fake services
 * in place of the system's, and gives tests direct access to its widgets. The constructor sets up
 * paths and fakes, so a test can adjust them or add rows before start() creates the window. The
 * view functions then search that window's object tree and stop the test if a page or unit is
 * missing. Their pointers are borrowed from the window and dangle once it is destroyed.
 */
#include "app/AppFixture.h"

#include <QAbstractScrollArea>
#include <QFile>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "settings/ui/SettingsPage.h"

using app::MainWindow;

namespace testsupport {

QRect seenPart(const QWidget* w, const QWidget* top) {
    QRect seen = w->rect();
    bool scrollsAcross = false;
    bool scrollsDown = false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // The flags are updated before the viewport itself cuts, and stay set for every ancestor
        // further out, since scrolling can bring any part of the content into the viewport.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p) {
            scrollsAcross =
                scrollsAcross || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            scrollsDown = scrollsDown || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        }
        // The ancestor's rectangle in w's coordinates: with w at x = 10 in a parent 100 wide, cut
        // spans -10 to 89, so a w 120 wide keeps 0 to 89.
        QRect cut(w->mapFrom(p, QPoint(0, 0)), p->size());
        // Taking over the edges of seen makes the intersection below change nothing in this
        // direction.
        if (scrollsAcross) cut.setLeft(seen.left()), cut.setRight(seen.right());
        if (scrollsDown) cut.setTop(seen.top()), cut.setBottom(seen.bottom());
        seen &= cut;
        if (p == top) break;
    }
    return seen;
}

FinderView finderOf(const QWidget& window) {
    auto* page = window.findChild<finder::FinderPage*>();
    if (!page) qFatal("no finder page");
    return {page, unitOf<QLineEdit>(*page, u"编辑框模糊查找"),
            unitOf<QCheckBox>(*page, u"选择框自动隐藏"),
            unitOf<QTableView>(*page, u"超级列表框查找"),
            unitOf<QLabel>(*page, u"透明标签查找提示")};
}
// These forwarders are defined here because the header only forward-declares the page classes.
void FinderView::CopySelectedProduct() { page->CopySelectedProduct(); }
bool FinderView::FollowChanges() { return page->FollowChanges(); }
search::CatalogueSearch& FinderView::search() { return page->search(); }

SettingsView settingsOf(const QWidget& window) {
    auto* page = window.findChild<settings::SettingsPage*>();
    if (!page) qFatal("no settings page");
    return {page,
            unitOf<QComboBox>(*page, u"功能键组合框"),
            unitOf<QComboBox>(*page, u"主热键组合框"),
            unitOf<QPushButton>(*page, u"保存热键"),
            unitOf<QCheckBox>(*page, u"选择框是否最前"),
            unitOf<QCheckBox>(*page, u"选择框闹铃信息框"),
            unitOf<QCheckBox>(*page, u"是否选择商品名称"),
            unitOf<QCheckBox>(*page, u"复制商品网址"),
            unitOf<QPushButton>(*page, u"按钮显示时间设置")};
}
void SettingsView::SaveHotKey() { page->SaveHotKey(); }
db::HotKey SettingsView::chosenHotKey() const { return page->chosenHotKey(); }

finder::ProductEditor* productEditorOf(const QWidget& window) {
    // Visibility decides, because a closed editor can remain a child of the window until its
    // deletion is processed.
    for (auto* editor : window.findChildren<finder::ProductEditor*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

AppFixture::AppFixture() {
    // The single-instance lock and other per-session files go to a runtime folder of this
    // test process, never the desktop session's.
    static QTemporaryDir runtime;
    // A static initialiser runs this once per process, after runtime exists, so all fixtures share
    // the folder.
    static const bool runtimeSet = [] {
        // Runtime directories are expected to be accessible to their owner alone.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        return qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }();
    Q_UNUSED(runtimeSet);
    dbPath = dir.filePath(QStringLiteral("岚铺数据库.db"));
    services.hotKey = std::make_unique<platform::FakeHotKey>();
    services.sound = std::make_unique<platform::SilentSound>();
    services.clock = std::make_unique<platform::FakeClock>();
    services.clockSetter = std::make_unique<FakeClockSetter>();
}

bool AppFixture::start() {
    window = std::make_unique<MainWindow>(
        services, MainWindow::Options{dbPath, shopHostSuffix, nullptr, trayAvailable});
    return window->OnMainWindowCreated();
}

void AppFixture::addProducts(const QList<QStringList>& rows) {
    // Lets rows be added before start(), which then finds an existing database.
    if (!QFileInfo::exists(dbPath)) db::createFromTemplate(dbPath);
    db::Database other;
    if (!other.OpenDatabase(dbPath)) qFatal("cannot open test database");
    // The rows reach other connections together, at the commit.
    db::Transaction tx(other);
    for (const QStringList& r : rows)
        other.ExecuteSql(
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
            {r.value(0), r.value(1).isEmpty() ? QVariant() : QVariant(r.value(1)), r.value(2)});
    tx.commit();
}

}  // namespace testsupport
