#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace platform {

struct SoundConfig {
    // General MIDI soundfonts for the built-in ring, best first; the first that exists is loaded
    // when the ring first plays. None there: the ring is silent. Where the system synthesises
    // MIDI itself (Windows) no soundfont is loaded and the list is not used.
    QStringList soundFonts;
    // FluidSynth's synth.gain for the ring: an alarm must be heard across the room. The Windows
    // synthesiser plays at the system's own MIDI volume.
    double ringGain = 1.5;
};

// Plays the built-in ring, one MIDI file at a time, on this system's synthesiser. Made, used and
// destroyed on the sound thread.
class MidiPlayer {
public:
    virtual ~MidiPlayer() = default;
    // Starts `smf` from its first note, cutting off whatever plays, with the sound device open.
    // False when it cannot play (not a MIDI file, no device); nothing sounds then.
    virtual bool start(const QByteArray& smf) = 0;
    // True from start() until the tune's last note has sounded or stop() is called.
    virtual bool playing() const = 0;
    // Silence at once: the tune ends and the device is closed.
    virtual void stop() = 0;
};

// What plays the sounds, chosen by the build for each system: FluidSynth with a soundfont and
// Qt Multimedia's GStreamer backend on Linux (fluidsynth/), the Windows MIDI synthesiser through
// winmm and Qt Multimedia's Media Foundation backend on Windows (win/).

// This system's MIDI player, or null when none can start (no soundfont, say).
std::unique_ptr<MidiPlayer> createMidiPlayer(const SoundConfig& config);
// The soundfonts this system's player looks for, best first; empty where it needs none.
QStringList soundFontCandidates();
// Picks Qt Multimedia's backend for the chime and the ring files; called before its first use.
void chooseMediaBackend();

}  // namespace platform
