#include "app/Placeholders.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "db/Settings.h"
#include "platform/ui/Units.h"

namespace app {

namespace {

class ClockPlaceholder final : public feature::Feature {
public:
    explicit ClockPlaceholder(feature::Context& context) : context_(context) {}
    std::optional<feature::Page> page() const override { return feature::Page::ClockSettings; }
    std::optional<feature::Page> colouredAs() const override { return feature::Page::Settings; }
    QWidget* createPage(QWidget* parent) override {
        auto* page = new QWidget(parent);
        box_ = ui::unit<QCheckBox>(u"选择框是否随软件启动", page, QStringLiteral("是否随软件启动"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(box_);
        layout->addStretch(1);
        return page;
    }
    void loadState() override { box_->setChecked(context_.clockSettings.startWithProgram()); }

private:
    feature::Context& context_;
    QPointer<QCheckBox> box_;
};

class AboutPlaceholder final : public feature::Feature {
public:
    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{5, QStringLiteral("按钮关于"), QStringLiteral("关于"),
                                   QStringLiteral("关于"), QStringLiteral(":/skin/nav_about.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::About; }
    QWidget* createPage(QWidget* parent) override {
        auto* page = new QWidget(parent);
        auto* layout = new QVBoxLayout(page);
        auto* label = new QLabel(QStringLiteral(" 澜舟 3.2（正式版）"), page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        layout->addStretch(1);
        return page;
    }
};

}  // namespace

feature::FeatureList createPlaceholderFeatures(feature::Context& context) {
    feature::FeatureList features;
    features.push_back(std::make_unique<ClockPlaceholder>(context));
    features.push_back(std::make_unique<AboutPlaceholder>());
    return features;
}

}  // namespace app
