#include "platform/SoundEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/SoundAssets.h"

namespace platform {

SoundEngine::SoundEngine(SoundConfig config) : config_(std::move(config)) {
    midiWatch_.setInterval(250);
    QObject::connect(&midiWatch_, &QTimer::timeout, this, [this] { checkMidiEnded(); });
}

// Players go before their outputs.
SoundEngine::~SoundEngine() {
    chime_.reset();
    ringPlayer_.reset();
    ringOutput_.reset();
    midi_.reset();
}

MidiPlayer* SoundEngine::midi() {
    if (!midiTried_) {
        midiTried_ = true;
        midi_ = createMidiPlayer(config_);
    }
    return midi_.get();
}

void SoundEngine::playDefaultRing() {
    MidiPlayer* player = midi();
    if (!player) return;
    // Each alarm starts the tune again from its first note.
    if (!player->start(defaultRingMidi())) {
        player->stop();
        return;
    }
    midiWatch_.start();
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

void SoundEngine::playRingFile(const QString& path) {
    // A fresh player for every ring: Qt 6.4's GStreamer player, stopped and started again,
    // now and then plays silence.
    ringPlayer_.reset();
    ringOutput_ = std::make_unique<QAudioOutput>();
    ringPlayer_ = std::make_unique<QMediaPlayer>();
    ringPlayer_->setAudioOutput(ringOutput_.get());
    // Once the file has played (or turned out unplayable) the player and its sound stream go.
    QMediaPlayer* player = ringPlayer_.get();
    const auto releaseWhenDone = [this, player](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia && status != QMediaPlayer::InvalidMedia) return;
        QTimer::singleShot(0, this, [this, player] {
            if (ringPlayer_.get() != player) return;  // a newer ring has replaced it
            ringPlayer_.reset();
            ringOutput_.reset();
        });
    };
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, this, releaseWhenDone);
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

void SoundEngine::stopAll() {
    midiWatch_.stop();
    if (midi_) midi_->stop();
    if (ringPlayer_) ringPlayer_->stop();
    if (chime_) chime_->stop();
}

}  // namespace platform
