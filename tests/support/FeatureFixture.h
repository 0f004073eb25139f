#pragma once

#include <QList>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "db/Database.h"
#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/Services.h"
#include "support/Fakes.h"
#include "support/FakeClockSetter.h"

namespace testsupport {

// A stand-in for the main window that records what features ask of it.
class TestShell : public feature::Shell {
public:
    QWidget* mainWindow() override { return &window; }
    void showPage(feature::Page page, feature::ShowReason reason) override {
        shownPages.push_back({page, reason});
        if (onShowPage) onShowPage(page, reason);
    }
    void colourCurrentPage() override { ++recolourings; }
    QString registerHotKey(db::HotKey key) override {
        registered.push_back(key);
        return refuseHotKeys ? QStringLiteral("被占用") : QString();
    }
    void releaseHotKey(db::HotKey key) override { released.push_back(key); }
    QStringList activeHotKeys() const override { return {QStringLiteral("~")}; }
    void setAlwaysOnTop(bool onTop) override { alwaysOnTop = onTop; }
    void hideWindow() override { ++hidings; }
    void showTrayMessage(const QString& title, const QString& text, int msecs) override {
        trayMessages.push_back({title, text, msecs});
    }
    QRect trayIconGeometry() const override { return trayIcon; }
    void databaseRestored() override { ++restorations; }

    struct Shown {
        feature::Page page;
        feature::ShowReason reason;
    };
    struct TrayMessage {
        QString title, text;
        int msecs;
    };
    QWidget window;
    QList<Shown> shownPages;
    std::function<void(feature::Page, feature::ShowReason)> onShowPage;
    int recolourings = 0;
    QList<db::HotKey> registered;
    QList<db::HotKey> released;
    bool refuseHotKeys = false;
    bool alwaysOnTop = false;
    int hidings = 0;
    QList<TrayMessage> trayMessages;
    QRect trayIcon{700, 560, 24, 24};
    int restorations = 0;
};

// A database made from the template in a fresh folder, its typed settings loaded, fake OS
// services and a TestShell: what a feature is made from, without the main window. The clock's
// settings row is the test's own view of 显示时间 (the clock feature keeps one of its own).
struct FeatureFixture {
    FeatureFixture();
    feature::Context& context() { return *context_; }
    platform::FakeHotKey& hotKey();
    platform::FakeClock& clock();
    FakeClockSetter& clockSetter();

    QTemporaryDir dir;
    QString dbPath;
    platform::Services services;
    db::Database connection;
    std::unique_ptr<db::GeneralSettings> settings;
    std::unique_ptr<db::ClockSettings> clockSettings;
    TestShell shell;

private:
    std::unique_ptr<feature::Context> context_;
};

}  // namespace testsupport
