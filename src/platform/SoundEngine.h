#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/Services.h"
#include "platform/SoundBackends.h"

class QAudioOutput;
class QFile;
class QMediaPlayer;

class QSoundEffect;

namespace platform {

// Plays the program's sounds. Lives on the sound thread: every backend is started there on
// first use, so neither loading the soundfont nor a slow or hung sound server ever holds up the
// windows. Whatever cannot play (no device, no soundfont) is silence; a ring file that cannot
// play is reported, with the reason, through `report`.
class SoundEngine : public QObject {
public:
    using Report = std::function<void(int ticket, RingOutcome outcome, const QString& reason)>;
    // A ring file that has neither sounded nor failed this long after it was asked for is given
    // up (a media pipeline that never starts).
    static constexpr int kStartDeadlineMs = 20000;

    SoundEngine(SoundConfig config, Report report);
    ~SoundEngine() override;

    void playDefaultRing();
    void playChime();
    void playRingFile(const QString& path, int ticket, int maxMs);
    void stopRing();
    void stopAll();

private:
    MidiPlayer* midi();
    void checkMidiEnded();
    void startMedia(const QString& path);
    void releaseMediaLater(QMediaPlayer* player);
    // Tells the outcome of the ring file that plays, once.
    void tell(RingOutcome outcome, const QString& reason = {});

    SoundConfig config_;
    Report report_;
    std::unique_ptr<MidiPlayer> midi_;
    bool midiTried_ = false;
    QTimer midiWatch_;  // closes the sound device once the tune is over
    // The ring file the player reads from; it outlives the player.
    std::unique_ptr<QFile> ringFile_;
    std::unique_ptr<QAudioOutput> ringOutput_;
    std::unique_ptr<QMediaPlayer> ringPlayer_;
    int ringTicket_ = 0;  // the ring file that plays, or 0
    bool told_ = true;    // its outcome has been reported
    QTimer ringLimit_;    // ends a ring that is only tried out
    QTimer ringDeadline_;
    std::unique_ptr<QSoundEffect> chime_;
};

}  // namespace platform
