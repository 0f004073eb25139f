#include "platform/SoundEngine.h"

#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/SoundAssets.h"
#include "platform/SoundMidi.h"

Q_LOGGING_CATEGORY(lcEngine, "lanzhou.sound.engine", QtWarningMsg)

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

MidiSynth* SoundEngine::midi() {
    if (!midiTried_) {
        midiTried_ = true;
        const QString soundFont = findSoundFont(config_.soundFonts);
        if (soundFont.isEmpty())
            qCWarning(lcEngine, "no General MIDI soundfont found; the built-in ring is silent");
        midi_ = MidiSynth::create(soundFont, config_.ringGain);
    }
    return midi_.get();
}

void SoundEngine::playDefaultRing() {
    MidiSynth* synth = midi();
    if (!synth) return;
    // Each alarm starts the tune again from its first note.
    if (!synth->start(defaultRingMidi()) || !synth->openOutput()) {
        synth->stop();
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
