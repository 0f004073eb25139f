#include "about/ui/AboutFeature.h"

#include <QPointer>
#include <utility>

namespace about {

namespace {

class AboutFeature : public feature::Feature {
public:
    explicit AboutFeature(AboutOptions options) : options_(std::move(options)) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮关于"), QStringLiteral("关于"),
                                   QStringLiteral("关于"), QStringLiteral(":/skin/nav_about.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::About; }

    QWidget* createPage(QWidget* parent) override {
        page_ = new AboutPage(options_, parent);
        return page_;
    }

    // ShowAboutTab: the navigation button, the tray menu's 关于软件, whatever brought it up.
    void shown(feature::ShowReason) override {
        if (page_) page_->ShowAboutTab();
    }

private:
    AboutOptions options_;
    QPointer<AboutPage> page_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return createFeature(context, AboutOptions{});
}

std::unique_ptr<feature::Feature> createFeature(feature::Context&, AboutOptions options) {
    return std::make_unique<AboutFeature>(std::move(options));
}

}  // namespace about
