#pragma once

#include <QByteArray>
#include <QStringView>
#include <QUrl>

namespace platform {

// What the alarm page's ring box shows while no ring file is chosen.
inline constexpr QStringView kDefaultRingName = u"茉莉花.mid (默认铃声)";

// The built-in sounds, compiled into the program (tools/gen_sounds.py makes them).
// The default alarm ring: a Standard MIDI File, format 1, 120 ticks per quarter note.
QByteArray defaultRingMidi();
// The hourly chime: RIFF WAVE, PCM, mono, 8 bit, 11025 samples per second.
QByteArray chimeWave();
QUrl chimeWaveUrl();

}  // namespace platform
