// The Windows sound output: the built-in ring on the system's MIDI synthesiser through the MCI
// sequencer, the chime and ring files through Media Foundation. Whether or not the machine has a
// sound device, nothing crashes, hangs or stays behind.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/SoundAssets.h"
#include "platform/SoundBackends.h"
#include "platform/SoundSystem.h"
#include "support/EverySound.h"

namespace {

QStringList ringFilesLeft() {
    return QDir::temp().entryList({QStringLiteral("lanzhou-ring-*")},
                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class TestWinSound : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void theSystemSynthesiserNeedsNoSoundFont() {
        QVERIFY(platform::soundFontCandidates().isEmpty());
        QVERIFY(platform::createMidiPlayer({}));
    }

    // The tune goes to a temporary file for the sequencer, and goes with the tune. Without a MIDI
    // device (under Wine on a server) the sequencer opens and plays, silently.
    void theRingStartsStopsAndLeavesNothing() {
        const QStringList before = ringFilesLeft();
        std::unique_ptr<platform::MidiPlayer> player = platform::createMidiPlayer({});
        QVERIFY(!player->start("not a MIDI file"));
        QVERIFY(!player->playing());
        QCOMPARE(ringFilesLeft(), before);
        const bool started = player->start(platform::defaultRingMidi());
        QVERIFY(started);
        QVERIFY(player->playing());
        QCOMPARE(ringFilesLeft().size(), before.size() + 1);
        player->stop();
        QVERIFY(!player->playing());
        QCOMPARE(ringFilesLeft(), before);
        // Again from the first note.
        QVERIFY(player->start(platform::defaultRingMidi()));
        QVERIFY(player->playing());
        player.reset();  // playing or not
        QCOMPARE(ringFilesLeft(), before);
    }

    void everySoundIsHeardOrSilenceNeverAHang() {
        platform::SystemSound sound({});
        testsupport::playEverySound(sound, QDir(dir.path()));
        QVERIFY2(sound.waitIdle(30000), "the sound thread hangs");
        QVERIFY2(sound.shutdown(30000), "the sound thread does not end");
    }
};

QTEST_GUILESS_MAIN(TestWinSound)
#include "test_sound.moc"
