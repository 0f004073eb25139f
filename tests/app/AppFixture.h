#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/MainWindow.h"
#include "platform/Services.h"

namespace testsupport {

// A real main window over a real database file in a fresh folder, with fake OS services.
struct AppFixture {
    AppFixture();
    // Creates the main window and runs its creation steps; the database is made on first run
    // unless the test wrote one to dbPath before.
    bool start();
    platform::FakeHotKey& hotKey() { return *static_cast<platform::FakeHotKey*>(services.hotKey.get()); }
    // Adds catalogue rows through a separate connection, as another window or program would.
    void addProducts(const QList<QStringList>& rows);  // {name, key, link}; empty key = NULL

    QTemporaryDir dir;
    QString dbPath;
    QString shopHostSuffix = QStringLiteral(".taobao.com");
    platform::Services services;
    std::unique_ptr<MainWindow> window;
};

}  // namespace testsupport
