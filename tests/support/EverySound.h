#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/SoundSystem.h"

namespace testsupport {

// Every kind of sound the program plays, rings that cannot be played among them (missing, not a
// sound, empty, a folder, no path), then stop-all and one more ring: whatever the sound output
// does with them, the caller's test then checks that the sound thread goes idle and ends.
inline void playEverySound(platform::SystemSound& sound, const QDir& scratch) {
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
    };
    sound.playDefaultRing();
    sound.playChime();
    for (const QString& path : badRings) sound.playRingFile(path);
    sound.playDefaultRing();
    sound.playChime();
    sound.stopAll();
    sound.playDefaultRing();
}

}  // namespace testsupport
