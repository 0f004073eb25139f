#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "db/HotKey.h"

class QWidget;

namespace db {
class Database;
class GeneralSettings;
}  // namespace db
namespace platform {
struct Services;
}

// What the main window and the features it hosts agree on. The main window is a shell: frame,
// navigation, tray, hot key, position and start-up order. Everything else is a feature, made
// from one Context, and listed once (src/app/FeatureList.cpp), in the order of the band and of
// the pages.
namespace feature {

// The pages others show by name: the shell (at start-up, from the tray, by the hot key) and one
// feature another's (the settings page opens the clock's). A page nobody else shows needs none.
enum class Page { Finder, Import, ClockSettings, Settings, Alarms, About };

// Why a page is being shown; some features do more on some ways in (the hot key selects the
// search text, the navigation button refreshes the alarm list).
enum class ShowReason { Navigation, HotKey, Tray, Program };

// A feature's button on the navigation band, which holds the buttons in the order of the
// feature list (src/app/FeatureList.cpp).
struct Navigation {
    QString unitName;  // the unit's name, also its objectName: 按钮寻找
    QString caption;   // under the glyph: 寻找
    QString tooltip;   // 寻找链接
    QString glyph;     // resource path of its SVG
};

// What the main window does for its features.
class Shell {
public:
    virtual ~Shell() = default;

    virtual QWidget* mainWindow() = 0;
    // Selects `page`, colours the button that stands for it and tells its feature; shows and
    // raises the window first unless the reason is Navigation (the window is then in front).
    virtual void showPage(Page page, ShowReason reason) = 0;
    // Colours the navigation again after a button that opens a window (修改) had the colour.
    virtual void colourCurrentPage() = 0;

    // Registers a global hot key that shows or hides the main window. Empty when it works,
    // otherwise the reason to tell the user. Keys registered earlier stay in force.
    virtual QString registerHotKey(db::HotKey key) = 0;
    // Gives a key registered earlier back to the desktop.
    virtual void releaseHotKey(db::HotKey key) = 0;
    // The keys that work now, named as the user knows them ("~", "Ctrl+Q").
    virtual QStringList activeHotKeys() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    // Hides the main window as its close button does: to the tray, or not at all where nothing
    // could bring it back (the user is told).
    virtual void hideWindow() = 0;

    // The tray balloon (title, text, how long in milliseconds).
    virtual void showTrayMessage(const QString& title, const QString& text, int msecs) = 0;
    // Where the tray icon is on the screen; empty when there is none.
    virtual QRect trayIconGeometry() const = 0;
    // A backup was restored over the database: every feature reads again what it holds of it.
    virtual void databaseRestored() = 0;
};

// Everything every feature is made from; what one feature alone needs it makes itself, or is
// given where the feature list makes it.
struct Context {
    platform::Services& services;
    // The main window's connection, open for the life of the process. Windows of their own open
    // their own connections to databasePath.
    db::Database& connection;
    QString databasePath;
    db::GeneralSettings& settings;
    Shell& shell;
};

class Feature : public QObject {
    Q_OBJECT
public:
    // Its button on the navigation band, if it has one (the clock settings page is reached
    // from the settings page).
    virtual std::optional<Navigation> navigation() const { return std::nullopt; }
    // Makes its page of the main window, once; null when it has none (修改 opens a window).
    virtual QWidget* createPage(QWidget* parent) {
        Q_UNUSED(parent);
        return nullptr;
    }
    // The name others show its page by, if it has one.
    virtual std::optional<Page> page() const { return std::nullopt; }
    // The page whose button is coloured while this feature's page shows; empty: its own.
    virtual std::optional<Page> colouredAs() const { return std::nullopt; }
    // Reads what the feature keeps in the database into its units, once the database is open.
    virtual void loadState() {}
    // Its navigation button went down: the shell has shown its page (if any) already.
    virtual void pressed() {}
    // Its navigation button came up.
    virtual void released() {}
    // Its page was shown (through the shell, for `reason`).
    virtual void shown(ShowReason reason) { Q_UNUSED(reason); }
    // The pointer is on the tray icon (it rests there, or clicked it): the user has seen it.
    virtual void trayPointedAt() {}
    // A backup was restored over the database (Shell::databaseRestored).
    virtual void databaseRestored() {}
    // The program is about to end: anything pending is written now.
    virtual void aboutToExit() {}
};

using FeatureList = std::vector<std::unique_ptr<Feature>>;

}  // namespace feature
