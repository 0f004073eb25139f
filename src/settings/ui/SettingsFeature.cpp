#include "settings/ui/SettingsFeature.h"

#include <QPointer>

#include "settings/ui/SettingsPage.h"

namespace settings {

namespace {

class SettingsFeature final : public feature::Feature {
public:
    explicit SettingsFeature(feature::Context& context) : context_(context) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{3, QStringLiteral("按钮设置"), QStringLiteral("设置"),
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
    }

private:
    feature::Context& context_;
    QPointer<SettingsPage> page_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return std::make_unique<SettingsFeature>(context);
}

}  // namespace settings
