#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The ring files the program plays: MP3 and WAV through the media player, MIDI files on the MIDI
// synthesiser that plays the built-in ring. A MIDI file is known by its content, whatever its
// name says.
enum class RingFileKind { Media, Midi };

// MIDI files are small; one larger than this is not a tune.
inline constexpr qint64 kMaxMidiFileBytes = 4 * 1024 * 1024;

struct RingFileCheck {
    RingFileKind kind = RingFileKind::Media;
    QByteArray midi;  // a MIDI file's bytes, read for the synthesiser
    QString problem;  // why it cannot be played, in the user's words; empty when it may play
};

// What can be told of a ring file without playing it: that it is there and can be read, and is
// an MP3, WAV or whole MIDI file by its first bytes. A file that passes may still fail in the
// player (a damaged MP3, a WAV of a codec the system lacks).
RingFileCheck CheckRingFile(const QString& path);

// Whether `bytes` are a whole Standard MIDI File: its header, and every chunk within the file,
// with at least one track.
bool IsWholeMidiFile(const QByteArray& bytes);

}  // namespace platform
