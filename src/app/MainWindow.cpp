#include "app/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QWindow>

#include "app/FeatureList.h"
#include "app/FrameSkin.h"
#include "app/TrayWatch.h"
#include "db/FileProblems.h"
#include "db/Leftovers.h"
#include "db/Schema.h"
#include "platform/PositionKeeper.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowPlacement.h"
#include "search/CatalogueSearch.h"

static void initResources() { Q_INIT_RESOURCE(resources); }

namespace app {

MainWindow::MainWindow(platform::Services& services, Options options, QWidget* parent)
    : QWidget(parent),
      services_(services),
      options_(std::move(options)),
      settings_(外部数据库),
      // A drag moves the window hundreds of times a second; the position is written once it
      // rests.
      keeper_(
          *services_.clock, [this](QPoint) { return storePosition(); }, this) {
    initResources();
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(caption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/lanzhou.svg")));
    QFont f = font();
    f.setPixelSize(options_.fontPixels);
    setFont(f);
    context_ = std::make_unique<feature::Context>(
        feature::Context{services_, 外部数据库, options_.databasePath, settings_, *this});
    托盘图标 = new QSystemTrayIcon(this);
    托盘图标->setObjectName(QStringLiteral("托盘图标"));
    trayWatch_ = new app::TrayWatch(options_.trayAvailable, this);
    connect(trayWatch_, &app::TrayWatch::changed, this, &MainWindow::OnTrayAvailabilityChanged);
    buildFrame();
    buildFeatures();
    buildTray();

    connect(services_.hotKey.get(), &platform::HotKeyService::activated, this,
            &MainWindow::OnHotKey);
}

MainWindow::~MainWindow() {
    // Features go before the units their pages live in; a button still held down (a screen
    // reader's press releases later) must not reach a feature that is gone.
    for (const auto& [f, b] : buttons_) b->disconnect(this);
    features_.clear();
}

void MainWindow::buildFeatures() {
    features_ = CreateFeatures(*context_, {options_.shopHostSuffix});
    选择夹 = new QStackedWidget(this);
    选择夹->setObjectName(QStringLiteral("选择夹"));
    // The pages and the buttons in the feature list's order.
    for (const auto& f : features_) {
        if (QWidget* page = f->createPage(选择夹)) {
            选择夹->addWidget(page);
            pageOwners_.push_back(f.get());
        }
        const std::optional<feature::Navigation> nav = f->navigation();
        if (!nav) continue;
        auto* b = new NavButton(nav->caption, nav->glyph, this);
        b->setObjectName(nav->unitName);
        b->setToolTip(nav->tooltip);
        b->setCurrent(false);
        // The buttons act when they go down, not on a click: the left mouse button going down,
        // Space, Enter (with autoDefault) and a screen reader's press all emit `pressed`.
        b->setAutoDefault(true);
        feature::Feature* owner = f.get();
        connect(b, &QPushButton::pressed, this, [this, owner] { OnNavigationPressed(*owner); });
        connect(b, &QPushButton::released, this, [this, owner] { OnNavigationReleased(*owner); });
        buttons_[owner] = b;
    }
}

bool MainWindow::OnMainWindowCreated() {
    // 1. The themed style of the platform.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    // 2. The frame.
    ApplyFrameSkin();
    // 3. One copy per desktop.
    if (options_.singleInstance && !options_.singleInstance->acquire()) return false;
    // What a killed run left of the program's temporary files goes, now that this is the one copy
    // that could be using them.
    db::RemoveLeftovers(options_.databasePath,
                        {search::CatalogueSearch::cacheFilePath(options_.databasePath)});
    // 4. The tray icon shows the window's icon.
    托盘图标->setIcon(windowIcon());
    托盘图标->setToolTip(QStringLiteral("欢迎使用--") + caption() + QStringLiteral("！"));
    if (trayAvailable()) 托盘图标->show();
    // 5. Focus on the search box.
    selectPage(feature::Page::Finder, feature::ShowReason::Program);
    // 6. First run. The hint is for a database that was made; one that could not be made ends the
    // program with the reason instead.
    if (!QFileInfo::exists(options_.databasePath)) {
        db::FileProblem problem;
        if (db::createFromTemplate(options_.databasePath, &problem) == db::TemplateResult::Failed) {
            platform::MessageBox::show(db::startFailureText(options_.databasePath, problem, true),
                                       platform::MessageBox::defaultCaption(),
                                       platform::Icon::Warning);
            return false;
        }
        selectPage(feature::Page::Import, feature::ShowReason::Program);
        platform::MessageBox::show(QStringLiteral("您是第一次使用本软件，建议先导入网店数据！"),
                                   QStringLiteral("温馨提示"), platform::Icon::Information);
        // Asked to end while the box was up (the session ends): nothing more is started.
        if (ended_) return false;
    }
    // 7. The database.
    if (!外部数据库.OpenDatabase(options_.databasePath)) {
        platform::MessageBox::show(
            db::startFailureText(options_.databasePath,
                                 db::openProblem(options_.databasePath, 外部数据库.openFailure(),
                                                 外部数据库.openError()),
                                 false),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        return false;
    }
    // A file the program may read but not write: said once, and the program goes on.
    if (!外部数据库.isWritable())
        platform::MessageBox::show(db::readOnlyNotice(options_.databasePath),
                                   platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    if (ended_) return false;
    // 8. The settings rows, the window's place, the hot keys, always on top; then each feature
    // reads what it keeps (the check boxes, the clock's start-up choice, the copy history).
    settings_.load();
    savedX_ = settings_.windowLeft();
    savedY_ = settings_.windowTop();
    // A position stored on a larger screen, or on a monitor since unplugged, would put the window
    // where the user cannot reach it.
    placedAt_ = platform::PlaceOnScreen({static_cast<int>(db::leadingNumber(savedX_)),
                                         static_cast<int>(db::leadingNumber(savedY_))},
                                        frameGeometry().size());
    move(placedAt_);
    keeper_.forget();  // placing the window is not a move of the user's
    registerStartupHotKeys();
    setWindowFlag(Qt::WindowStaysOnTopHint, settings_.alwaysOnTop());
    for (const auto& f : features_) f->loadState();
    return !ended_;  // a box of a feature's may have been up when the end was asked for
}

QString MainWindow::withoutHotKey() const {
    // Without a tray the closed window waits on the taskbar (hideToTray): that is the way then.
    return trayAvailable() ? QStringLiteral("请通过托盘图标显示或隐藏本软件。")
                           : QStringLiteral("请通过任务栏显示或隐藏本软件。");
}

void MainWindow::registerStartupHotKeys() {
    QString problem = services_.hotKey->unavailableReason();
    if (!problem.isEmpty()) problem += withoutHotKey();
    std::optional<db::HotKey> saved = settings_.savedHotKey();
    if (saved && saved->isStandard()) saved.reset();
    if (problem.isEmpty()) {
        QStringList refused;
        const auto attempt = [&](db::HotKey key) {
            if (!registerHotKey(key).isEmpty()) refused << key.name();
        };
        // "~" unless the user's work needs that key; the key chosen with 保存热键 in an earlier
        // run works again beside it.
        if (settings_.tildeHotKey()) attempt(db::HotKey{});
        if (saved && saved->misuse() == db::HotKey::Misuse::None) attempt(*saved);
        if (!refused.isEmpty())
            problem =
                QStringLiteral("快捷键“") + refused.join(QStringLiteral("”、“")) +
                QStringLiteral("”已被其他程序占用，无法注册。") + withoutHotKey();
    }
    if (saved && saved->misuse() != db::HotKey::Misuse::None) {
        // Chosen in a version that let any key stand alone: taken, the key would be lost to
        // typing in every program, so it is left alone and the user is told.
        if (!problem.isEmpty()) problem += QStringLiteral("\r\n\r\n");
        problem += QStringLiteral("上次设置的热键“") + saved->name() +
                   QStringLiteral("”已停用：") + saved->misuseReason() +
                   QStringLiteral("。请在“软件设置”中重新设置热键。");
    }
    if (!problem.isEmpty()) {
        // Told once, after the window is up, so start-up is not held by a box.
        QTimer::singleShot(0, this, [problem] {
            platform::MessageBox::show(problem, QStringLiteral("提示"),
                                       platform::Icon::Information);
        });
    }
}

QString MainWindow::registerHotKey(db::HotKey key) {
    platform::HotKeyService& hotKey = *services_.hotKey;
    if (QString why = hotKey.unavailableReason(); !why.isEmpty()) return why + withoutHotKey();
    if (!hotKey.registerHotKey(key.modifiers, key.key))
        return QStringLiteral("这个组合键已被其他程序占用或不能使用，请换一个组合键！");
    if (!activeHotKeys_.contains(key.name())) activeHotKeys_ << key.name();
    return {};
}

void MainWindow::releaseHotKey(db::HotKey key) {
    services_.hotKey->unregisterHotKey(key.modifiers, key.key);
    activeHotKeys_.removeAll(key.name());
}

void MainWindow::OnHotKey() {
    // Only the window the user is looking at goes away; one that is covered comes to the front.
    if (isVisible() && !isMinimized() && windowHandle() && windowHandle()->isActive()) {
        // A key that reaches the program wherever the user is brings the window back as surely
        // as the tray; one that reaches it only while its window is in front does not.
        if (services_.hotKey->frontOnlyReason().isEmpty() || trayAvailable()) {
            hide();
        } else {
            hideToTray();
        }
        return;
    }
    // The hot key is the way to the search: the box can only take the focus on its own page.
    showPage(feature::Page::Finder, feature::ShowReason::HotKey);
}

std::optional<feature::Page> MainWindow::currentPage() const {
    const int i = 选择夹->currentIndex();
    if (i < 0 || i >= static_cast<int>(pageOwners_.size())) return std::nullopt;
    return pageOwners_[static_cast<size_t>(i)]->page();
}

feature::Feature* MainWindow::featureOf(feature::Page page) const {
    for (feature::Feature* owner : pageOwners_)
        if (owner->page() == page) return owner;
    return nullptr;
}

NavButton* MainWindow::buttonFor(const feature::Feature* owner) const {
    const std::optional<feature::Page> as = owner ? owner->colouredAs() : std::nullopt;
    const feature::Feature* coloured = as ? featureOf(*as) : owner;
    const auto it = buttons_.find(coloured);
    return it == buttons_.end() ? nullptr : it->second;
}

void MainWindow::selectPage(feature::Page page, feature::ShowReason reason) {
    if (feature::Feature* owner = featureOf(page)) selectPageOf(*owner, reason);
}

void MainWindow::selectPageOf(feature::Feature& owner, feature::ShowReason reason) {
    const auto at = std::find(pageOwners_.begin(), pageOwners_.end(), &owner);
    if (at == pageOwners_.end()) return;  // a feature without a page (修改)
    选择夹->setCurrentIndex(static_cast<int>(at - pageOwners_.begin()));
    setCurrentNavigation(buttonFor(&owner));
    owner.shown(reason);
    if (const std::optional<feature::Page> page = owner.page()) Q_EMIT pageShown(*page, reason);
}

void MainWindow::showPage(feature::Page page, feature::ShowReason reason) {
    if (reason != feature::ShowReason::Navigation) {
        // Asked for from outside (the hot key, the tray, another window): the user wants to see it.
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    }
    selectPage(page, reason);
}

void MainWindow::colourCurrentPage() {
    const int i = 选择夹->currentIndex();
    if (i >= 0 && i < static_cast<int>(pageOwners_.size()))
        setCurrentNavigation(buttonFor(pageOwners_[static_cast<size_t>(i)]));
}

void MainWindow::setAlwaysOnTop(bool onTop) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag takes the window off the screen; bring it straight back.
    if (wasVisible) show();
}

void MainWindow::ExitProgram() {
    ended_ = true;
    flushPosition();
    for (const auto& f : features_) f->aboutToExit();
    外部数据库.CloseDatabase();
    Q_EMIT programEnded();
    QCoreApplication::exit(0);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    OnMainWindowMoved();
}

void MainWindow::OnMainWindowMoved() {
    if (外部数据库.isOpen()) keeper_.moved(frameGeometry().topLeft());
}

void MainWindow::flushPosition() {
    if (外部数据库.isOpen()) keeper_.flush();
}

platform::PositionKeeper::Write MainWindow::storePosition() {
    using Write = platform::PositionKeeper::Write;
    // The frame where it stands now (its decoration may have come since the move).
    const QRect frame = frameGeometry();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize area = s ? s->geometry().size() : QSize(frame.right() + 1, frame.bottom() + 1);
    QString x = QString::number(frame.left());
    QString y = QString::number(frame.top());
    if (frame.left() < 0) x = QStringLiteral("0");
    if (frame.top() < 0) y = QStringLiteral("0");
    if (frame.left() - (area.width() - frame.width()) > 0) x = QStringLiteral("0");
    if (frame.top() - (area.height() - frame.height()) > 0) y = QStringLiteral("0");
    if (x == savedX_ && y == savedY_) return Write::NotNeeded;
    // Still where start-up put it, perhaps not where it was stored (that screen is gone for now):
    // the stored place stays for when it comes back.
    if (frame.topLeft() == placedAt_) return Write::NotNeeded;
    if (!settings_.setWindowPosition(x, y)) return Write::Failed;
    savedX_ = x;
    savedY_ = y;
    return Write::Written;
}

}  // namespace app
