#pragma once

#include <fluidsynth/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/SoundBackends.h"

namespace platform {

// The first candidate that exists, or empty. The candidates here (soundFontCandidates()) are
// where Debian and the usual Linux layouts install a General MIDI soundfont, best first.
QString findSoundFont(const QStringList& candidates = soundFontCandidates());

// FluidSynth with one soundfont, playing one MIDI file at a time. Not thread-safe: one thread
// owns it. The sound device is opened only while a tune plays, so an idle program holds no
// audio stream and burns no time rendering silence.
class MidiSynth {
public:
    // Loads the soundfont (about 40 ms). Null when FluidSynth cannot start or the soundfont
    // cannot be read. `gain` is FluidSynth's synth.gain (its default 0.2 is too quiet for an
    // alarm).
    static std::unique_ptr<MidiSynth> create(const QString& soundFont, double gain);
    ~MidiSynth();
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // Starts `smf` from its beginning, cutting off whatever plays. False when the bytes are not
    // a MIDI file the player accepts.
    bool start(const QByteArray& smf);
    // True from start() until the tune's last note has sounded or stop() is called.
    bool playing() const;
    // Silence at once: the tune ends, every sounding voice is cut, the device is closed.
    void stop();

    // Opens the sound device, trying the platform's drivers in turn. False when none opens.
    bool openOutput();
    void closeOutput();
    bool outputOpen() const { return driver_ != nullptr; }

    // Renders the next frames into the two buffers, advancing the tune; for use without an open
    // output (tests, offline rendering).
    void render(float* left, float* right, int frames);
    double sampleRate() const;

private:
    MidiSynth() = default;

    struct Free {
        void operator()(fluid_settings_t* p) const;
        void operator()(fluid_synth_t* p) const;
        void operator()(fluid_player_t* p) const;
        void operator()(fluid_audio_driver_t* p) const;
    };
    // Declared in the order of creation, so they are destroyed output first, settings last.
    std::unique_ptr<fluid_settings_t, Free> settings_;
    std::unique_ptr<fluid_synth_t, Free> synth_;
    std::unique_ptr<fluid_player_t, Free> player_;
    std::unique_ptr<fluid_audio_driver_t, Free> driver_;
};

}  // namespace platform
