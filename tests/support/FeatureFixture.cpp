/*
 * Sets up what a feature needs in a test: a database created from the template, fake platform
 * services, loaded settings and a Context made from them. The accessors return the fakes under
 * their concrete types so that a test can steer them.
 */
#include "support/FeatureFixture.h"

#include "db/Schema.h"

namespace testsupport {

FeatureFixture::FeatureFixture() {
    dbPath = dir.filePath(QStringLiteral("岚铺数据库.db"));
    if (db::createFromTemplate(dbPath) != db::TemplateResult::Created ||
        !connection.OpenDatabase(dbPath))
        qFatal("cannot make the test database");
    services.hotKey = std::make_unique<platform::FakeHotKey>();
    services.sound = std::make_unique<platform::SilentSound>();
    services.clock = std::make_unique<platform::FakeClock>();
    services.clockSetter = std::make_unique<FakeClockSetter>();
    settings = std::make_unique<db::GeneralSettings>(connection);
    clockSettings = std::make_unique<db::ClockSettings>(connection);
    settings->load();
    clockSettings->load();
    context_ = std::make_unique<feature::Context>(
        feature::Context{services, connection, dbPath, *settings, shell});
}

// The cast is unchecked: it holds while services keeps the fake installed by the constructor.
platform::FakeHotKey& FeatureFixture::hotKey() {
    return *static_cast<platform::FakeHotKey*>(services.hotKey.get());
}

platform::FakeClock& FeatureFixture::clock() {
    return *static_cast<platform::FakeClock*>(services.clock.get());
}

FakeClockSetter& FeatureFixture::clockSetter() {
    return *static_cast<FakeClockSetter*>(services.clockSetter.get());
}

}  // namespace testsupport
