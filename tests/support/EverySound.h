#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/SoundAssets.h"
#include "platform/SoundSystem.h"

namespace testsupport {

// Every kind of sound the program plays, rings that cannot be played among them (missing, not a
// sound, empty, a folder, no path, a MIDI file cut short), a MIDI ring file and one tried out,
// then stop-all and one more ring: whatever the sound output does with them, the caller's test
// then checks that the sound thread goes idle and ends. Returns the ring files' tickets.
inline QList<int> playEverySound(platform::SystemSound& sound, const QDir& scratch) {
    const auto written = [&](const QString& name, const QByteArray& bytes) {
        QFile f(scratch.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return f.fileName();
    };
    const QStringList badRings = {
        scratch.filePath(QStringLiteral("gone.mp3")),
        written(QStringLiteral("text.mp3"), "not an MP3 file, just text"),
        written(QStringLiteral("empty.mp3"), {}),
        scratch.path(),
        QString(),
        written(QStringLiteral("cut.mid"), platform::defaultRingMidi().left(100)),
    };
    QList<int> tickets;
    sound.playDefaultRing();
    sound.playChime();
    for (const QString& path : badRings) tickets << sound.playRingFile(path, 0);
    const QString midi = written(QStringLiteral("ring.mid"), platform::defaultRingMidi());
    tickets << sound.playRingFile(midi, 0) << sound.playRingFile(midi, 50);
    sound.playDefaultRing();
    sound.playChime();
    sound.stopRing();
    tickets << sound.playRingFile(midi, 0);
    sound.stopAll();
    sound.playDefaultRing();
    return tickets;
}

}  // namespace testsupport
