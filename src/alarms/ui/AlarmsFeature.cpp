#include "alarms/ui/AlarmsFeature.h"

#include <QPointer>
#include <QTimer>

#include "alarms/AlarmScheduler.h"
#include "alarms/MissedAlarms.h"
#include "alarms/ui/AlarmAnnouncer.h"
#include "alarms/ui/AlarmPage.h"
#include "alarms/ui/MissedAlarmsBox.h"
#include "platform/Services.h"

namespace alarms {

namespace {

class AlarmsFeature final : public feature::Feature {
public:
    explicit AlarmsFeature(feature::Context& context)
        : context_(context),
          scheduler_(context.connection, context.settings, *context.services.clock, this),
          announcer_(context, scheduler_, this) {}

    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{QStringLiteral("按钮闹钟"), QStringLiteral("闹钟"),
                                   QStringLiteral("闹钟"), QStringLiteral(":/skin/nav_alarm.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Alarms; }
    QWidget* createPage(QWidget* parent) override {
        page_ = new AlarmPage(context_, scheduler_, parent);
        connect(&scheduler_, &AlarmScheduler::oneTimeAlarmRemoved, page_,
                &AlarmPage::RemoveListedAlarm);
        return page_;
    }
    void loadState() override {
        if (page_) page_->LoadState();
        scheduler_.ReloadAlarmCache();
        scheduler_.start();
        // Told once the window is up, so start-up is not held by a box; and only once.
        if (!scheduler_.missedAtStart().empty())
            QTimer::singleShot(0, this, [this] {
                missedBox_ = std::make_unique<MissedAlarmsBox>(
                    MissedAlarmsNotice(scheduler_.missedAtStart()));
                missedBox_->show();
                scheduler_.markMissedTold();
            });
    }
    void shown(feature::ShowReason) override {
        if (page_) page_->OnTabEntry();
    }
    void trayPointedAt() override { announcer_.TrayPointedAt(); }

private:
    feature::Context& context_;
    AlarmScheduler scheduler_;
    AlarmAnnouncer announcer_;
    QPointer<AlarmPage> page_;
    std::unique_ptr<MissedAlarmsBox> missedBox_;
};

}  // namespace

std::unique_ptr<feature::Feature> createFeature(feature::Context& context) {
    return std::make_unique<AlarmsFeature>(context);
}

}  // namespace alarms
