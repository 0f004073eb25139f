#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "platform/SoundBackends.h"

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

namespace platform {

// Plays the program's sounds. Lives on the sound thread: every backend is started there on
// first use, so neither loading the soundfont nor a slow or hung sound server ever holds up the
// windows. Whatever cannot play (no device, no soundfont, a broken file) is silence.
class SoundEngine : public QObject {
public:
    explicit SoundEngine(SoundConfig config);
    ~SoundEngine() override;

    void playDefaultRing();
    void playChime();
    void playRingFile(const QString& path);
    void stopAll();

private:
    MidiPlayer* midi();
    void checkMidiEnded();

    SoundConfig config_;
    std::unique_ptr<MidiPlayer> midi_;
    bool midiTried_ = false;
    QTimer midiWatch_;  // closes the sound device once the tune is over
    std::unique_ptr<QAudioOutput> ringOutput_;
    std::unique_ptr<QMediaPlayer> ringPlayer_;
    std::unique_ptr<QSoundEffect> chime_;
};

}  // namespace platform
