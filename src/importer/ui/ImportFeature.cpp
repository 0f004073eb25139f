/*
 * Puts the import page behind the general feature interface: createFeature returns an object that
 * describes its navigation entry, builds the page on request and passes later calls on to it, so
 * createPage must run before loadState, shown or released.
 */
#include "importer/ui/ImportFeature.h"

#include <QPointer>

#include "db/Settings.h"
#include "importer/ui/ImportPage.h"

namespace importer {

namespace {

class ImportFeature final : public feature::Feature {
public:
    ImportFeature(feature::Context& context, QString shopHostSuffix)
        : context_(context), shopHostSuffix_(std::move(shopHostSuffix)) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮添加"), QStringLiteral("添加"),
                                   QStringLiteral("添加链接"),
                                   QStringLiteral(":/skin/nav_add.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Import; }
    QWidget* createPage(QWidget* parent) override {
        page_ = new ImportPage(context_.databasePath, shopHostSuffix_, parent);
        return page_;
    }
    void loadState() override { page_->setShopName(context_.settings.shopName()); }
    void shown(feature::ShowReason) override { page_->focusAddress(); }
    void released() override { page_->focusAddress(); }

private:
    // Held by reference, so the context must outlive this object; the suffix below is a copy.
    feature::Context& context_;
    const QString shopHostSuffix_;
    // Does not own the page: a parent given to createPage deletes it, and the pointer then turns
    // null by itself.
    QPointer<ImportPage> page_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context,
                                                const QString& shopHostSuffix) {
    return std::make_unique<ImportFeature>(context, shopHostSuffix);
}

}  // namespace importer
