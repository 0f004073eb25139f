#include "platform/SoundEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/SoundAssets.h"
#include "platform/SoundMidi.h"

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
        midi_ = MidiSynth::create(findSoundFont(config_.soundFonts), config_.ringGain);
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
    if (!ringPlayer_) {
        ringOutput_ = std::make_unique<QAudioOutput>();
        ringPlayer_ = std::make_unique<QMediaPlayer>();
        ringPlayer_->setAudioOutput(ringOutput_.get());
    }
    ringPlayer_->stop();
    ringPlayer_->setSource(QUrl::fromLocalFile(path));
    ringPlayer_->play();
}

void SoundEngine::stopAll() {
    midiWatch_.stop();
    if (midi_) midi_->stop();
    if (ringPlayer_) ringPlayer_->stop();
    if (chime_) chime_->stop();
}

}  // namespace platform
