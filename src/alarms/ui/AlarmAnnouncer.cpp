/*
 * Shows and sounds what the scheduler reports. An alarm adds its line to the pending reminder,
 * starts a ring, opens a box if the settings ask for one, and then shows the balloon with the
 * pile. The box, ring ticket and balloon text of the newest alarm are remembered, so that a later
 * ring failure or the closing of a box acts on the right one. Closed boxes are destroyed from the
 * event loop.
 */
#include "alarms/ui/AlarmAnnouncer.h"

#include <QFileInfo>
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
      balloons_(std::make_unique<BalloonStack>()),
      气球提示框整点报时(std::make_unique<BalloonTip>(true)),
      气球提示框闹铃(std::make_unique<BalloonTip>(true)) {
    setObjectName(QStringLiteral("闹钟提醒"));
    气球提示框整点报时->setObjectName(QStringLiteral("气球提示框整点报时"));
    气球提示框闹铃->setObjectName(QStringLiteral("气球提示框闹铃"));
    connect(&scheduler_, &AlarmScheduler::chimeDue, this, &AlarmAnnouncer::Chime);
    connect(&scheduler_, &AlarmScheduler::alarmFired, this, &AlarmAnnouncer::Announce);
    // This signal reports on ring files played for others too, such as trials on the alarm page;
    // `ringFileOutcome` picks its own by ticket.
    connect(context_.services.sound.get(), &platform::SoundOutput::ringFileOutcome, this,
            &AlarmAnnouncer::ringFileOutcome);
}

// Defined here, where the types the header only declares are complete, as `unique_ptr` needs to
// delete them.
AlarmAnnouncer::~AlarmAnnouncer() = default;

QPoint AlarmAnnouncer::balloonPoint() const {
    if (const QRect tray = context_.shell.trayIconGeometry(); !tray.isEmpty()) return tray.center();
    // No tray icon: the corner where it would be.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().bottomRight();
    return {};
}

void AlarmAnnouncer::Chime() {
    const QString text = ChimeBalloonText(context_.services.clock->now());
    balloons_->show(*气球提示框整点报时, text, QString(), balloonPoint(), kChimeBalloonMs);
    if (context_.settings.chimeSound()) context_.services.sound->playChime();
}

// Reads `newestBox_`, so that must be set first. The text is kept because `ringFileOutcome` may
// show it again with a note under it.
void AlarmAnnouncer::showAlarmBalloon(const QString& text) {
    balloonText_ = text;
    // With a box the balloon stays until the box is closed.
    balloons_->show(*气球提示框闹铃, QStringLiteral("<b>澜舟提醒您！</b>\r\n"), text,
                    balloonPoint(), newestBox_ ? 0 : kAlarmBalloonMs);
}

QString AlarmAnnouncer::pileReminder(const QString& line) {
    pendingReminder_ =
        pendingReminder_.isEmpty() ? line : pendingReminder_ + QStringLiteral("\r\n") + line;
    return pendingReminder_;
}

// Boxes and balloons stay as they are; only the sounds and the pile end.
void AlarmAnnouncer::TrayPointedAt() {
    context_.services.sound->stopAll();
    pendingReminder_.clear();
}

void AlarmAnnouncer::Announce(const AlarmFiring& firing) {
    const QString pending = pileReminder(firing.line);
    const QString ring = context_.settings.ringFilePath();
    ringFile_ = ring;
    // Ticket 0 stands for the built-in ring, so a late outcome of an earlier alarm's file matches
    // nothing.
    if (ring.isEmpty()) {
        ringTicket_ = 0;
        context_.services.sound->playDefaultRing();
    } else {
        ringTicket_ = context_.services.sound->playRingFile(ring, 0);
    }
    // Before the balloon, whose duration depends on whether there is a box.
    newestBox_ = context_.settings.alarmMessageBox() ? openBox(firing) : nullptr;
    // Only the balloon's copy is cut; the pile keeps its older lines.
    showAlarmBalloon(FitTrayText(pending));
}

void AlarmAnnouncer::ringFileOutcome(int ticket, platform::RingOutcome outcome,
                                     const QString& reason) {
    // Once an outcome is taken the ticket is cleared, so each ring is answered at most once.
    if (ticket == 0 || ticket != ringTicket_) return;
    ringTicket_ = 0;
    if (outcome != platform::RingOutcome::Fails) return;
    // Never a silent alarm: the built-in ring instead, and the user is told why.
    context_.services.sound->playDefaultRing();
    const QString note = QStringLiteral("铃声文件“") + QFileInfo(ringFile_).fileName() +
                         QStringLiteral("”无法播放（") + reason +
                         QStringLiteral("），已改用默认铃声。");
    // The note goes into the box if there is one, else into the balloon, but a balloon already
    // gone is not brought back for it.
    if (newestBox_)
        newestBox_->setNote(note);
    else if (气球提示框闹铃->isVisible())
        showAlarmBalloon(balloonText_ + QStringLiteral("\r\n") + note);
}

AlarmBox* AlarmAnnouncer::openBox(const AlarmFiring& firing) {
    auto box = std::make_unique<AlarmBox>(firing.boxText);
    AlarmBox* shown = box.get();
    connect(shown, &AlarmBox::repeatRequested, this,
            [this, firing] { scheduler_.repeatLater(firing); });
    connect(shown, &QDialog::finished, this, [this, shown] { boxClosed(shown); });
    shown->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Counted before this box is added: the first opens in the centre, the second 28 pixels
        // down and right, the eighth 196, and the ninth in the centre again.
        const int step = kBoxStep * static_cast<int>(boxes_.size() % 8);
        shown->move(area.center() - QPoint(shown->width() / 2, shown->height() / 2) +
                    QPoint(step, step));
    }
    boxes_.push_back(std::move(box));
    shown->show();
    return shown;
}

void AlarmAnnouncer::boxClosed(AlarmBox* box) {
    // The newest alarm's box, or the last one open: its ring and balloon have been seen.
    const std::vector<AlarmBox*> open = openBoxes();
    // With A and then B open, closing A leaves B's ring and balloon alone; closing B ends them
    // though A stays open.
    if (box == newestBox_ ||
        std::none_of(open.begin(), open.end(), [box](AlarmBox* b) { return b != box; })) {
        context_.services.sound->stopRing();
        ringTicket_ = 0;
        newestBox_ = nullptr;
        气球提示框闹铃->hide();
    }
    // Let go once closed, outside the box's own handlers.
    QTimer::singleShot(0, this, [this, box] { dropBox(box); });
}

// The pointer is only compared, never followed, so a box already gone does no harm.
void AlarmAnnouncer::dropBox(AlarmBox* box) {
    std::erase_if(boxes_, [box](const std::unique_ptr<AlarmBox>& b) { return b.get() == box; });
}

// A closed box stays in `boxes_` until `dropBox` runs, hence the test for visibility.
std::vector<AlarmBox*> AlarmAnnouncer::openBoxes() const {
    std::vector<AlarmBox*> open;
    for (const auto& b : boxes_)
        if (b->isVisible()) open.push_back(b.get());
    return open;
}

}  // namespace alarms
