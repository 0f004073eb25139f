#include "platform/SoundEngine.h"

#include <QAudioOutput>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/RegularFile.h"
#include "platform/RingFiles.h"
#include "platform/SoundAssets.h"

Q_LOGGING_CATEGORY(lcRing, "lanzhou.sound.ring", QtWarningMsg)

namespace platform {

namespace {

// The player's own error texts are English and technical: they go to the log, the user is told
// what they mean.
QString mediaErrorText(QMediaPlayer::Error error) {
    switch (error) {
        case QMediaPlayer::FormatError:
            return QStringLiteral("文件的格式无法播放");
        case QMediaPlayer::AccessDeniedError:
            return QStringLiteral("没有读取文件的权限");
        case QMediaPlayer::ResourceError:
            // What GStreamer says of a stream of no known type, and of a missing device.
            return QStringLiteral("文件无法解码，或没有可用的声音设备");
        default:
            break;
    }
    return QStringLiteral("无法播放这个文件");
}

}  // namespace

SoundEngine::SoundEngine(SoundConfig config, Report report)
    : config_(std::move(config)), report_(std::move(report)) {
    midiWatch_.setInterval(250);
    QObject::connect(&midiWatch_, &QTimer::timeout, this, [this] { checkMidiEnded(); });
    ringLimit_.setSingleShot(true);
    QObject::connect(&ringLimit_, &QTimer::timeout, this, [this] { stopRing(); });
    ringDeadline_.setSingleShot(true);
    ringDeadline_.setInterval(kStartDeadlineMs);
    QObject::connect(&ringDeadline_, &QTimer::timeout, this, [this] {
        tell(RingOutcome::Fails,
             QStringLiteral("文件在%1秒内没有开始播放").arg(kStartDeadlineMs / 1000));
        stopRing();
    });
}

// Players go before their outputs.
SoundEngine::~SoundEngine() {
    stopRing();
    chime_.reset();
    ringPlayer_.reset();
    ringOutput_.reset();
    ringFile_.reset();
    midi_.reset();
}

MidiPlayer* SoundEngine::midi() {
    if (!midiTried_) {
        midiTried_ = true;
        midi_ = createMidiPlayer(config_);
    }
    return midi_.get();
}

void SoundEngine::tell(RingOutcome outcome, const QString& reason) {
    if (told_ || !ringTicket_) return;
    told_ = true;
    ringDeadline_.stop();
    if (report_) report_(ringTicket_, outcome, reason);
}

void SoundEngine::playDefaultRing() {
    stopRing();
    MidiPlayer* player = midi();
    if (!player) return;
    // Each alarm starts the tune again from its first note.
    if (!player->start(defaultRingMidi())) {
        player->stop();
        return;
    }
    midiWatch_.start();
}

void SoundEngine::playRingFile(const QString& path, int ticket, int maxMs) {
    stopRing();
    ringTicket_ = ticket;
    told_ = false;
    if (maxMs > 0) ringLimit_.start(maxMs);
    // Read here, when it rings: the file may have changed since it was chosen.
    const RingFileCheck file = CheckRingFile(path);
    if (!file.problem.isEmpty()) return tell(RingOutcome::Fails, file.problem);
    if (file.kind == RingFileKind::Media) return startMedia(path);
    MidiPlayer* player = midi();
    if (!player) return tell(RingOutcome::Fails, QStringLiteral("没有找到MIDI音色库"));
    if (!player->start(file.midi)) {
        player->stop();
        return tell(RingOutcome::Fails, QStringLiteral("MIDI文件无法播放，或没有可用的声音设备"));
    }
    midiWatch_.start();
    tell(RingOutcome::Plays);
}

void SoundEngine::checkMidiEnded() {
    if (midi_ && midi_->playing()) return;
    midiWatch_.stop();
    if (midi_) midi_->stop();
}

void SoundEngine::playChime() {
    if (!chime_) {
        chime_ = std::make_unique<QSoundEffect>();
        chime_->setSource(chimeWaveUrl());
    }
    // Until the sample is loaded play() only queues it; a sample that cannot load stays silent.
    chime_->stop();
    chime_->play();
}

void SoundEngine::startMedia(const QString& path) {
    // The player reads the file through a handle of ours, never by its name: a FIFO put at the
    // path since it was looked at would hold the player (and this thread) in its open for ever.
    auto file = std::make_unique<QFile>();
    if (!openRegularFile(*file, path))
        return tell(RingOutcome::Fails, QStringLiteral("无法读取文件"));
    // A fresh player for every ring: Qt 6.4's GStreamer player, stopped and started again,
    // now and then plays silence.
    ringFile_ = std::move(file);
    ringOutput_ = std::make_unique<QAudioOutput>();
    ringPlayer_ = std::make_unique<QMediaPlayer>();
    ringPlayer_->setAudioOutput(ringOutput_.get());
    QMediaPlayer* player = ringPlayer_.get();
    // It plays once its position moves: the file was decoded and its sound goes out.
    QObject::connect(player, &QMediaPlayer::positionChanged, this, [this, player](qint64 ms) {
        if (ms > 0 && player == ringPlayer_.get()) tell(RingOutcome::Plays);
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, this,
                     [this, player, path](QMediaPlayer::Error error, const QString& text) {
                         if (player != ringPlayer_.get()) return;
                         qCWarning(lcRing) << "cannot play" << path << ":" << text;
                         tell(RingOutcome::Fails, mediaErrorText(error));
                         releaseMediaLater(player);
                     });
    // Once the file has played (or turned out unplayable) the player and its sound stream go.
    QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, this,
        [this, player](QMediaPlayer::MediaStatus status) {
            if (player != ringPlayer_.get()) return;
            if (status == QMediaPlayer::InvalidMedia)
                tell(RingOutcome::Fails, QStringLiteral("文件已损坏，或格式无法播放"));
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                releaseMediaLater(player);
        });
    ringDeadline_.start();
    player->setSourceDevice(ringFile_.get(), QUrl::fromLocalFile(path));
    player->play();
}

void SoundEngine::releaseMediaLater(QMediaPlayer* player) {
    // Not inside the player's own signal.
    QTimer::singleShot(0, this, [this, player] {
        if (ringPlayer_.get() != player) return;  // a newer ring has replaced it
        // A file that ended before its position was ever seen to move did play.
        tell(RingOutcome::Plays);
        ringPlayer_.reset();
        ringOutput_.reset();
        ringFile_.reset();
    });
}

void SoundEngine::stopRing() {
    tell(RingOutcome::Interrupted);
    ringTicket_ = 0;
    ringLimit_.stop();
    ringDeadline_.stop();
    midiWatch_.stop();
    if (midi_) midi_->stop();
    ringPlayer_.reset();
    ringOutput_.reset();
    ringFile_.reset();
}

void SoundEngine::stopAll() {
    stopRing();
    if (chime_) chime_->stop();
}

}  // namespace platform
