#include "app/AppFixture.h"

#include <QFile>

#include "db/Database.h"
#include "db/Schema.h"

namespace testsupport {

AppFixture::AppFixture() {
    // The single-instance lock and other per-session files go to a runtime folder of this
    // test process, never the desktop session's.
    static QTemporaryDir runtime;
    static const bool runtimeSet = [] {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }();
    Q_UNUSED(runtimeSet);
    dbPath = dir.filePath(QStringLiteral("岚铺数据库.db"));
    services.hotKey = std::make_unique<platform::FakeHotKey>();
    services.sound = std::make_unique<platform::SilentSound>();
    services.clock = std::make_unique<platform::FakeClock>();
}

bool AppFixture::start() {
    window = std::make_unique<MainWindow>(services, MainWindow::Options{dbPath, shopHostSuffix});
    return window->OnMainWindowCreated();
}

void AppFixture::addProducts(const QList<QStringList>& rows) {
    if (!QFileInfo::exists(dbPath)) db::createFromTemplate(dbPath);
    db::Database other;
    if (!other.OpenDatabase(dbPath)) qFatal("cannot open test database");
    db::Transaction tx(other);
    for (const QStringList& r : rows)
        other.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                         {r.value(0), r.value(1).isEmpty() ? QVariant() : QVariant(r.value(1)), r.value(2)});
    tx.commit();
}

}  // namespace testsupport
