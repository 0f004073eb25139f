#include "import/ui/ImportFeature.h"

#include <QPointer>

#include "db/Settings.h"
#include "import/ui/ImportPage.h"

namespace importer {

namespace {

class ImportFeature final : public feature::Feature {
public:
    explicit ImportFeature(feature::Context& context) : context_(context) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{1, QStringLiteral("按钮添加"), QStringLiteral("添加"),
                                   QStringLiteral("添加链接"),
                                   QStringLiteral(":/skin/nav_add.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Import; }
    QWidget* createPage(QWidget* parent) override {
        page_ = new ImportPage(context_.databasePath, context_.shopHostSuffix, parent);
        return page_;
    }
    void loadState() override { page_->setShopName(context_.settings.shopName()); }
    void shown(feature::ShowReason) override { page_->focusAddress(); }
    void released() override { page_->focusAddress(); }

private:
    void focusAddress() {
        page_->findChild<QLineEdit*>(QStringLiteral("编辑框网店网址"))->setFocus();
    }

    feature::Context& context_;
    QPointer<ImportPage> page_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return std::make_unique<ImportFeature>(context);
}

}  // namespace importer
