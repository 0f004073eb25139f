#include "platform/fluidsynth/SoundMidi.h"

#include <fluidsynth.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcMidi, "lanzhou.sound.midi", QtWarningMsg)

namespace platform {

namespace {

// FluidSynth prints to stderr by default; its complaints (no sound server, say) belong with
// the program's other diagnostics, and its chatter out of sight.
void routeFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto toQt = [](int level, const char* message, void*) {
            if (level <= FLUID_ERR)
                qCWarning(lcMidi, "%s", message);
            else
                qCDebug(lcMidi, "%s", message);
        };
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, toQt, nullptr);
    });
}

// PipeWire desktops serve PulseAudio clients too; ALSA is for machines without a server.
const char* const kDrivers[] = {"pulseaudio", "alsa"};

}  // namespace

QStringList soundFontCandidates() {
    return {
        QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
        QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3"),
        QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
        QStringLiteral("/usr/share/soundfonts/default.sf2"),
    };
}

QString findSoundFont(const QStringList& candidates) {
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return path;
    return {};
}

void MidiSynth::Free::operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
void MidiSynth::Free::operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
void MidiSynth::Free::operator()(fluid_player_t* p) const { delete_fluid_player(p); }
void MidiSynth::Free::operator()(fluid_audio_driver_t* p) const { delete_fluid_audio_driver(p); }

std::unique_ptr<MidiSynth> MidiSynth::create(const QString& soundFont, double gain) {
    routeFluidLog();
    if (soundFont.isEmpty()) return nullptr;
    std::unique_ptr<MidiSynth> m(new MidiSynth);
    m->settings_.reset(new_fluid_settings());
    if (!m->settings_) return nullptr;
    fluid_settings_setnum(m->settings_.get(), "synth.gain", gain);
    m->synth_.reset(new_fluid_synth(m->settings_.get()));
    if (!m->synth_) return nullptr;
    if (fluid_synth_sfload(m->synth_.get(), QFile::encodeName(soundFont).constData(), 1) ==
        FLUID_FAILED)
        return nullptr;
    return m;
}

MidiSynth::~MidiSynth() { stop(); }

bool MidiSynth::start(const QByteArray& smf) {
    stop();
    // FluidSynth would accept anything here and only complain once playing.
    if (!smf.startsWith("MThd")) return false;
    player_.reset(new_fluid_player(synth_.get()));
    if (!player_) return false;
    // The player keeps its own copy of the bytes.
    if (fluid_player_add_mem(player_.get(), smf.constData(), size_t(smf.size())) != FLUID_OK ||
        fluid_player_play(player_.get()) != FLUID_OK) {
        player_.reset();
        return false;
    }
    return true;
}

bool MidiSynth::playing() const {
    return player_ && fluid_player_get_status(player_.get()) == FLUID_PLAYER_PLAYING;
}

void MidiSynth::stop() {
    // The output goes first: its thread drives the player, which must not run while it is
    // deleted.
    closeOutput();
    if (!player_) return;
    player_.reset();  // leaves its notes sounding
    fluid_synth_all_sounds_off(synth_.get(), -1);
    // The reverb keeps ringing for about a second after the voices end; let it die away here,
    // unheard, rather than at the start of the next ring.
    const int block = 512;
    std::vector<float> left(block), right(block);
    for (double done = 0; done < 1.5 * sampleRate(); done += block)
        render(left.data(), right.data(), block);
}

bool MidiSynth::openOutput() {
    if (driver_) return true;
    for (const char* name : kDrivers) {
        if (fluid_settings_setstr(settings_.get(), "audio.driver", name) != FLUID_OK) continue;
        driver_.reset(new_fluid_audio_driver(settings_.get(), synth_.get()));
        if (driver_) return true;
    }
    return false;
}

void MidiSynth::closeOutput() { driver_.reset(); }

void MidiSynth::render(float* left, float* right, int frames) {
    fluid_synth_write_float(synth_.get(), frames, left, 0, 1, right, 0, 1);
}

double MidiSynth::sampleRate() const {
    double rate = 44100;
    fluid_settings_getnum(settings_.get(), "synth.sample-rate", &rate);
    return rate;
}

}  // namespace platform
