#include "deskclock/ui/ClockFeature.h"

#include <QPointer>
#include <QTimer>

#include "db/Settings.h"
#include "deskclock/ui/ClockPage.h"
#include "deskclock/ui/ClockWindow.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"

namespace deskclock {

namespace {

class ClockFeature : public feature::Feature {
public:
    ClockFeature(feature::Context& context, NetworkTimeOptions networkTime)
        : context_(context), settings_(context.connection), networkTime_(std::move(networkTime)) {}
    ~ClockFeature() override {
        // The page belongs to the main window and may outlive the feature.
        if (page_) page_->detach();
    }

    std::optional<feature::Page> page() const override { return feature::Page::ClockSettings; }
    std::optional<feature::Page> colouredAs() const override { return feature::Page::Settings; }

    QWidget* createPage(QWidget* parent) override {
        page_ = new ClockPage({*context_.services.clock, context_.services.clockSetter.get(),
                               settings_, networkTime_, [this] { return window_.get(); }},
                              parent);
        connect(page_, &ClockPage::startChosen, this, [this](bool on) { StartChosen(on); });
        showState();
        return page_;
    }

    void loadState() override {
        settings_.load();
        if (page_) page_->showStoredTimeServer();
        startChoice_ = settings_.startWithProgram();
        if (startChoice_) openClock();
        showState();
    }

    void shown(feature::ShowReason) override {
        if (!page_) return;
        if (QWidget* focus = page_->focusWidget()) focus->clearFocus();
        // Coming to the page with the clock ticked brings the clock back if it was closed.
        if (startChoice_) openClock();
        showState();
        page_->showSystemTime();
    }

    // The rows are the ones held now; reading them keeps every later write in step.
    void databaseRestored() override { settings_.load(); }

    void aboutToExit() override {
        if (window_) window_->storePendingPosition();
    }

private:
    void showState() {
        if (!page_) return;
        page_->showStartChoice(startChoice_);
        page_->ClockControlsEnabled(window_ != nullptr);
        page_->showLook();
    }

    // The user closes the clock: a look tried out and not saved is not lost without a word.
    void offerToSaveLook() {
        if (!window_ || !window_->hasUnsavedLook()) return;
        if (platform::MessageBox::ask(
                QStringLiteral("时钟的外观已经修改，还没有保存。\n要保存吗？"),
                platform::MessageBox::defaultCaption(), platform::Buttons::YesNo,
                platform::Answer::Yes) != platform::Answer::Yes)
            return;
        if (settings_.setLook(window_->look())) {
            window_->markLookSaved();
            return;
        }
        platform::MessageBox::show(
            QStringLiteral("保存当前设置失败，时钟的外观没有保存：") + settings_.lastError(),
            platform::MessageBox::defaultCaption(), platform::Icon::Warning);
    }

    void openClock() {
        if (window_) {
            window_->show();
            window_->raise();
            return;
        }
        window_ = std::make_unique<ClockWindow>(context_.databasePath, *context_.services.clock);
        connect(window_.get(), &ClockWindow::settingsRequested, this, [this] {
            context_.shell.showPage(feature::Page::ClockSettings, feature::ShowReason::Program);
        });
        connect(window_.get(), &ClockWindow::closeRequested, this, [this] { CloseByMenu(); });
        window_->show();
        if (!window_->databaseOpen()) {
            platform::MessageBox::show(
                QStringLiteral("时钟窗口打不开数据库，时钟的位置、外观和锁定这次都不能保存。"),
                platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        }
    }

    void closeClock() {
        if (!window_) return;
        window_->storePendingPosition();
        window_->hide();
        // The request may come from inside the window's own menu: it goes once that returns.
        closing_ = std::move(window_);
        QTimer::singleShot(0, this, [this] { closing_.reset(); });
    }

    // 关闭时钟: the clock closes and the page shows it unticked, but 是否启动 stays as it is, so
    // the clock comes back at the next start if it was to.
    void CloseByMenu() {
        offerToSaveLook();
        closeClock();
        startChoice_ = false;
        showState();
    }

    void StartChosen(bool on) {
        startChoice_ = on;
        if (on) {
            openClock();
        } else {
            offerToSaveLook();
            closeClock();
        }
        showState();
        if (!settings_.setStartWithProgram(on)) {
            platform::MessageBox::show(
                QStringLiteral("“是否随软件启动”没有保存，下次启动时不会生效：") +
                    settings_.lastError(),
                platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        }
    }

    feature::Context& context_;
    db::ClockSettings settings_;  // the 显示时间 row
    NetworkTimeOptions networkTime_;
    QPointer<ClockPage> page_;
    std::unique_ptr<ClockWindow> window_;
    std::unique_ptr<ClockWindow> closing_;
    // What the page's check box shows: whether the clock is to be shown.
    bool startChoice_ = false;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return createFeature(context, NetworkTimeOptions{});
}

std::unique_ptr<feature::Feature> createFeature(feature::Context& context,
                                                NetworkTimeOptions networkTime) {
    return std::make_unique<ClockFeature>(context, std::move(networkTime));
}

}  // namespace deskclock
