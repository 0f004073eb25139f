#include "settings/ui/SettingsFeature.h"

#include <QPointer>

#include "db/Database.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "settings/DailyBackup.h"
#include "settings/ui/SettingsPage.h"

namespace settings {

namespace {

class SettingsFeature final : public feature::Feature {
public:
    explicit SettingsFeature(feature::Context& context)
        : context_(context), daily_(context.databasePath) {
        QObject::connect(&daily_, &DailyBackup::finished, this, [](const db::BackupResult& r) {
            if (r.ok()) return;
            // Said at every start until it works: the owner believes the copies are there.
            platform::MessageBox::show(QStringLiteral("今天的自动备份没有完成！\r\n\r\n") + r.error,
                                       platform::MessageBox::defaultCaption(),
                                       platform::Icon::Warning);
        });
    }

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮设置"), QStringLiteral("设置"),
                                   QStringLiteral("软件设置"),
                                   QStringLiteral(":/skin/nav_settings.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Settings; }
    QWidget* createPage(QWidget* parent) override {
        page_ = new SettingsPage(context_, parent);
        return page_;
    }
    void loadState() override {
        if (page_) page_->LoadState();
        // The first start of a day copies the database. This feature owns the backups the user
        // sees (恢复备份…), and loadState runs once the database is open, so the main window
        // needs to know nothing of them. A file that cannot be written cannot change either.
        if (context_.connection.isWritable())
            daily_.startIfDue(context_.services.clock ? context_.services.clock->now()
                                                      : QDateTime::currentDateTime());
    }

private:
    feature::Context& context_;
    QPointer<SettingsPage> page_;
    DailyBackup daily_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return std::make_unique<SettingsFeature>(context);
}

}  // namespace settings
