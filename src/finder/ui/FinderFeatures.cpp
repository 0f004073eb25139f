#include "finder/ui/FinderFeatures.h"

#include <QPointer>
#include <QWidget>

#include "finder/ui/FinderPage.h"
#include "finder/ui/ProductEditor.h"
#include "platform/ui/WindowPlacement.h"

namespace finder {

namespace {

class FinderFeature final : public feature::Feature {
public:
    explicit FinderFeature(feature::Context& context) : context_(context) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮寻找"), QStringLiteral("寻找"),
                                   QStringLiteral("寻找链接"),
                                   QStringLiteral(":/skin/nav_search.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Finder; }
    QWidget* createPage(QWidget* parent) override {
        page_ =
            new FinderPage(context_.connection, context_.databasePath, context_.settings, parent);
        connect(page_, &FinderPage::hideRequested, this, [this] { context_.shell.hideWindow(); });
        return page_;
    }
    void loadState() override { page_->LoadState(); }
    void shown(feature::ShowReason reason) override {
        // The hot key is the way to a new search: the old text is selected, to be typed over.
        if (reason == feature::ShowReason::HotKey)
            page_->focusSearchSelectAll();
        else
            page_->focusSearch();
    }
    void released() override { page_->focusSearch(); }

    search::CatalogueSearch& search() { return page_->search(); }

private:
    feature::Context& context_;
    QPointer<FinderPage> page_;
};

// 修改 opens a window instead of a page; an open one is closed and a fresh one opened.
class EditorFeature final : public feature::Feature {
public:
    EditorFeature(feature::Context& context, FinderFeature& finder)
        : context_(context), finder_(finder) {}
    ~EditorFeature() override {
        // The window goes with the main window; the shell it would recolour is gone by then.
        if (editor_) editor_->disconnect(this);
    }

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮修改"), QStringLiteral("修改"),
                                   QStringLiteral("修改链接"),
                                   QStringLiteral(":/skin/nav_edit.svg")};
    }
    void pressed() override {
        if (editor_) {
            editor_->close();
            editor_->deleteLater();  // its connection closes with it
        }
        QWidget* main = context_.shell.mainWindow();
        auto* editor = new ProductEditor(context_.databasePath, &finder_.search(), main);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        // An always-on-top main window would otherwise cover the editor it opened.
        editor->setWindowFlag(Qt::WindowStaysOnTopHint,
                              main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        connect(editor, &QObject::destroyed, this, [this, main] {
            context_.shell.colourCurrentPage();
            if (main->isVisible()) main->activateWindow();
        });
        platform::CentreOver(editor, main);
        editor_ = editor;
        editor->show();
        editor->raise();
        editor->activateWindow();
    }

private:
    feature::Context& context_;
    FinderFeature& finder_;
    QPointer<ProductEditor> editor_;
};

}  // namespace

Features createFeatures(feature::Context& context) {
    auto finder = std::make_unique<FinderFeature>(context);
    auto editor = std::make_unique<EditorFeature>(context, *finder);
    return {std::move(finder), std::move(editor)};
}

}  // namespace finder
