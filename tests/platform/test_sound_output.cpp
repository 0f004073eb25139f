// The real sound output on a machine with no sound device: every sound is silence, and nothing
// crashes, hangs or asks anything of the user.
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/SoundSystem.h"
#include "platform/fluidsynth/SoundMidi.h"
#include "support/EverySound.h"
#include "support/NotAFile.h"

using platform::SoundConfig;
using platform::SystemSound;

class SoundOutputTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        // No sound device, whatever this machine has: no PulseAudio (or PipeWire) server to
        // reach, and an ALSA configuration that defines no device at all.
        qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("no-server"))).toUtf8());
        qputenv("ALSA_CONFIG_PATH", writeFile(QStringLiteral("alsa.conf"), {}).toUtf8());
    }

    void everySoundIsSilenceWithoutADevice() {
        SoundConfig config;
        config.soundFonts = platform::soundFontCandidates();
        QVERIFY2(!platform::findSoundFont(config.soundFonts).isEmpty(), "no soundfont installed");
        SystemSound sound(config);
        QSignalSpy outcomes(&sound, &platform::SoundOutput::ringFileOutcome);
        const QList<int> tickets = testsupport::playEverySound(sound, QDir(dir.path()));
        QVERIFY2(sound.waitIdle(30000), "the sound thread hangs");
        QVERIFY2(sound.shutdown(30000), "the sound thread does not end");
        // Each ring file is told once, and none plays where nothing can be heard: the MIDI
        // file finds no device either.
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), tickets.size(), 60000);
        QList<int> told;
        for (const QList<QVariant>& o : outcomes) {
            told << o[0].toInt();
            const auto outcome = o[1].value<platform::RingOutcome>();
            QVERIFY(outcome != platform::RingOutcome::Plays);
            if (outcome == platform::RingOutcome::Fails) QVERIFY(!o[2].toString().isEmpty());
        }
        QCOMPARE(told, tickets);
    }

    // A ring file that is no file by the time it rings (a FIFO, whose open would wait for a
    // writer for ever, put where the chosen file was): told at once, and the sound thread goes on.
    void aRingThatIsNoFileIsToldAtOnce_data() {
        testsupport::addNotAFileRows(testsupport::NotAFile::All);
    }
    void aRingThatIsNoFileIsToldAtOnce() {
        QFETCH(QString, what);
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("铃声.mp3"));
        QLocalServer server;
        QVERIFY(testsupport::putAt(what, path, here.filePath(QStringLiteral("别处.mp3")), server,
                                   "just some text\n"));
        SystemSound sound(SoundConfig{});
        QSignalSpy outcomes(&sound, &platform::SoundOutput::ringFileOutcome);
        const int ticket = sound.playRingFile(path, 0);
        QVERIFY(outcomes.wait(testsupport::kHangMs));
        QCOMPARE(outcomes.first().at(0).toInt(), ticket);
        QCOMPARE(outcomes.first().at(1).value<platform::RingOutcome>(),
                 platform::RingOutcome::Fails);
        QVERIFY(sound.waitIdle(testsupport::kHangMs));
        QVERIFY(sound.shutdown(testsupport::kHangMs));
    }

    void missingSoundFontIsSilence() {
        SoundConfig config;
        config.soundFonts = {dir.filePath(QStringLiteral("none.sf2"))};
        SystemSound sound(config);
        sound.playDefaultRing();
        sound.playDefaultRing();
        sound.stopAll();
        QVERIFY(sound.waitIdle(30000));
        QVERIFY(sound.shutdown(30000));
    }

    // Sounds still being set up when the program ends (the engine made, the soundfont read)
    // go with it: the sound thread ends, and nothing is left behind (the sanitizer build sees
    // any leak). That sounds playing are not waited for is heard in test_sound_heard.
    void endingWhileSoundsStartEndsTheSoundThread() {
        SoundConfig config;
        config.soundFonts = platform::soundFontCandidates();
        auto sound = std::make_unique<SystemSound>(config);
        sound->playRingFile(dir.filePath(QStringLiteral("gone.mp3")), 0);
        sound->playChime();
        sound->playDefaultRing();
        QVERIFY(sound->shutdown(30000));
        sound.reset();
    }

    // A sound server that takes the connection and never answers holds up the sound thread,
    // never the caller; and the program can still end.
    void aHungSoundServerHoldsUpOnlyTheSoundThread() {
        QLocalServer hung;  // listens, never answers
        QVERIFY(hung.listen(dir.filePath(QStringLiteral("hung"))));
        const QByteArray before = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + hung.fullServerName()).toUtf8());
        SoundConfig config;
        config.soundFonts = platform::soundFontCandidates();
        SystemSound sound(config);
        sound.playDefaultRing();
        sound.playChime();
        sound.stopAll();
        QVERIFY2(!sound.waitIdle(1000), "expected the sound thread to wait for the server");
        QVERIFY(!sound.shutdown(1000));
        qputenv("PULSE_SERVER", before);
    }
};

QTEST_GUILESS_MAIN(SoundOutputTest)
#include "test_sound_output.moc"
