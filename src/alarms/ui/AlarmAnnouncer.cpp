#include "alarms/ui/AlarmAnnouncer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "alarms/AlarmRules.h"
#include "alarms/AlarmTexts.h"
#include "alarms/ui/AlarmBox.h"
#include "alarms/ui/BalloonTip.h"
#include "db/Settings.h"
#include "feature/Feature.h"
#include "platform/Services.h"

namespace alarms {

namespace {
// Boxes open one below the other, so a new one never hides the one before.
constexpr int kBoxStep = 28;
}  // namespace

AlarmAnnouncer::AlarmAnnouncer(feature::Context& context, AlarmScheduler& scheduler,
                               QObject* parent)
    : QObject(parent),
      context_(context),
      scheduler_(scheduler),
      气球提示框整点报时(std::make_unique<BalloonTip>(true)) {
    气球提示框整点报时->setObjectName(QStringLiteral("气球提示框整点报时"));
    connect(&scheduler_, &AlarmScheduler::chimeDue, this, &AlarmAnnouncer::Chime);
    connect(&scheduler_, &AlarmScheduler::alarmFired, this, &AlarmAnnouncer::Announce);
}

AlarmAnnouncer::~AlarmAnnouncer() = default;

void AlarmAnnouncer::Chime() {
    const QString text = ChimeBalloonText(context_.services.clock->now());
    QPoint at;
    if (const QRect tray = context_.shell.trayIconGeometry(); !tray.isEmpty()) {
        at = tray.center();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // No tray icon: the corner where it would be.
        at = screen->availableGeometry().bottomRight();
    }
    气球提示框整点报时->showBalloon(text, QString(), at, kChimeBalloonMs);
    if (context_.settings.chimeSound()) context_.services.sound->playChime();
}

void AlarmAnnouncer::Announce(const AlarmFiring& firing) {
    const QString pending = context_.shell.appendReminder(firing.line);
    context_.shell.showTrayMessage(QStringLiteral("澜舟提醒您！"), FitTrayText(pending),
                                   kTrayBalloonMs);
    const QString ring = context_.settings.ringFilePath();
    if (ring.isEmpty())
        context_.services.sound->playDefaultRing();
    else
        context_.services.sound->playRingFile(ring);
    if (context_.settings.alarmMessageBox()) openBox(firing);
}

void AlarmAnnouncer::openBox(const AlarmFiring& firing) {
    auto box = std::make_unique<AlarmBox>(firing.boxText);
    AlarmBox* shown = box.get();
    connect(shown, &AlarmBox::repeatRequested, this,
            [this, firing] { scheduler_.repeatLater(firing); });
    // Let go once closed, outside the box's own handlers.
    connect(shown, &QDialog::finished, this,
            [this, shown] { QTimer::singleShot(0, this, [this, shown] { dropBox(shown); }); });
    shown->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int step = kBoxStep * static_cast<int>(boxes_.size() % 8);
        shown->move(area.center() - QPoint(shown->width() / 2, shown->height() / 2) +
                    QPoint(step, step));
    }
    boxes_.push_back(std::move(box));
    shown->show();
}

void AlarmAnnouncer::dropBox(AlarmBox* box) {
    std::erase_if(boxes_, [box](const std::unique_ptr<AlarmBox>& b) { return b.get() == box; });
}

std::vector<AlarmBox*> AlarmAnnouncer::openBoxes() const {
    std::vector<AlarmBox*> open;
    for (const auto& b : boxes_)
        if (b->isVisible()) open.push_back(b.get());
    return open;
}

}  // namespace alarms
