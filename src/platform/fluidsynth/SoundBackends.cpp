// Linux: the built-in ring through FluidSynth and a General MIDI soundfont; the chime and the ring
// files through Qt Multimedia's GStreamer backend.
#include "platform/SoundBackends.h"

#include <QLoggingCategory>

#include "platform/fluidsynth/SoundMidi.h"

Q_LOGGING_CATEGORY(lcFluid, "lanzhou.sound.fluidsynth", QtWarningMsg)

namespace platform {

namespace {

class FluidMidiPlayer final : public MidiPlayer {
public:
    explicit FluidMidiPlayer(std::unique_ptr<MidiSynth> synth) : synth_(std::move(synth)) {}
    bool start(const QByteArray& smf) override {
        return synth_->start(smf) && synth_->openOutput();
    }
    bool playing() const override { return synth_->playing(); }
    void stop() override { synth_->stop(); }

private:
    std::unique_ptr<MidiSynth> synth_;
};

}  // namespace

std::unique_ptr<MidiPlayer> createMidiPlayer(const SoundConfig& config) {
    const QString soundFont = findSoundFont(config.soundFonts);
    if (soundFont.isEmpty())
        qCWarning(lcFluid, "no General MIDI soundfont found; the built-in ring is silent");
    std::unique_ptr<MidiSynth> synth = MidiSynth::create(soundFont, config.ringGain);
    if (!synth) return nullptr;
    return std::make_unique<FluidMidiPlayer>(std::move(synth));
}

void chooseMediaBackend() {
    // Qt 6.4's FFmpeg backend crashes when there is no audio device; GStreamer gives silence.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
}

}  // namespace platform
