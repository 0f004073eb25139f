#include "app/Placeholders.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

#include "db/Settings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"

namespace app {

namespace {

class AlarmsPlaceholder final : public feature::Feature {
public:
    explicit AlarmsPlaceholder(feature::Context& context) : context_(context) {}
    std::optional<feature::Navigation> navigation() const override {
        return feature::Navigation{4, QStringLiteral("按钮闹钟"), QStringLiteral("闹钟"),
                                   QStringLiteral("闹钟"), QStringLiteral(":/skin/nav_alarm.svg")};
    }
    std::optional<feature::Page> page() const override { return feature::Page::Alarms; }
    QWidget* createPage(QWidget* parent) override {
        auto* page = new QWidget(parent);
        chime_ = ui::unit<QCheckBox>(u"选择框是否提醒", page, QStringLiteral("是否报时"));
        sound_ = ui::unit<QCheckBox>(u"选择框是否声音", page, QStringLiteral("声音提示(默认声音)"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(chime_);
        layout->addWidget(sound_);
        layout->addStretch(1);
        return page;
    }
    void loadState() override {
        db::GeneralSettings& settings = context_.settings;
        // A ring file gone since it was chosen: said once, and the built-in ring is used.
        const QString ring = settings.ringFilePath();
        if (!ring.isEmpty() && !QFileInfo(ring).isFile()) {
            platform::MessageBox::show(QStringLiteral("闹铃MP3文件：") + ring +
                                           QStringLiteral(" 不存在，软件将使用默认铃声！"),
                                       QString(), platform::Icon::Information);
            settings.setRingFilePath(QString());
        }
        chime_->setChecked(settings.chime());
        sound_->setEnabled(chime_->isChecked());
        sound_->setChecked(settings.chimeSound());
    }

private:
    feature::Context& context_;
    QPointer<QCheckBox> chime_;
    QPointer<QCheckBox> sound_;
};

}  // namespace

feature::FeatureList createPlaceholderFeatures(feature::Context& context) {
    feature::FeatureList features;
    features.push_back(std::make_unique<AlarmsPlaceholder>(context));
    return features;
}

}  // namespace app
