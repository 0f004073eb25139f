// The real sound output heard: a private PulseAudio server with a null sink stands in for the
// speakers, and a recording of the sink's monitor shows what the user would hear.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/RingFiles.h"
#include "platform/SoundAssets.h"
#include "platform/SoundSystem.h"
#include "platform/fluidsynth/SoundMidi.h"

using platform::RingOutcome;
using platform::SoundConfig;
using platform::SystemSound;

Q_DECLARE_METATYPE(platform::RingOutcome)

namespace {

constexpr int kRate = 44100;   // the recording: mono, signed 16 bit
constexpr int kAudible = 300;  // about -40 dBFS
constexpr int kTimeoutMs = 30000;
// Every sound but the chime lasts well over twice this (the built-in ring about 35 seconds, the
// ring file a minute), so silence within it can only come from stopping them; yet a busy machine
// stops them far sooner.
constexpr int kStopMs = 15000;

// A steady tone, as a WAV file: PCM, mono, 16 bit, 44100 samples a second.
QByteArray toneWave(double seconds) {
    QByteArray data;
    for (int n = 0; n < int(seconds * kRate); ++n) {
        const qint16 v = qToLittleEndian(qint16(8000 * std::sin(2 * M_PI * 440.0 * n / kRate)));
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    auto le32 = [](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 4);
    };
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16);
    wav += QByteArray("\1\0\1\0", 4) + le32(kRate) + le32(2 * kRate) + QByteArray("\2\0\x10\0", 4);
    return wav + "data" + le32(data.size()) + data;
}

}  // namespace

class SoundHeardTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QProcess server;
    QProcess recorder;
    QByteArray recorded;
    std::unique_ptr<SystemSound> sound;

    qsizetype now() const { return recorded.size() / 2; }

    int peak(qsizetype from, qsizetype to) const {
        int p = 0;
        const auto* s = reinterpret_cast<const qint16*>(recorded.constData());
        for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, now()); ++i)
            p = std::max(p, std::abs(int(qFromLittleEndian(s[i]))));
        return p;
    }

    bool heardSince(qsizetype mark) const { return peak(mark, now()) > kAudible; }

    // The last quarter second recorded after `mark` is silent.
    bool silentSince(qsizetype mark) const {
        return now() - mark > kRate / 4 && peak(now() - kRate / 4, now()) <= kAudible;
    }

    bool waitHeard(qsizetype mark) {
        return QTest::qWaitFor([&] { return heardSince(mark); }, kTimeoutMs);
    }

    // stopAll() silences whatever plays, long before any of it would end by itself.
    bool stopsAtOnce() {
        const qsizetype stopped = now();
        sound->stopAll();
        return QTest::qWaitFor([&] { return silentSince(stopped); }, kStopMs);
    }

    QString ringFile() const { return dir.filePath(QStringLiteral("ring.mp3")); }

    QString written(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
        return f.fileName();
    }

    // Plays a ring file and waits until the output tells how it fared.
    std::pair<RingOutcome, QString> ring(const QString& path, int maxMs = 0) {
        QSignalSpy told(sound.get(), &platform::SoundOutput::ringFileOutcome);
        const int ticket = sound->playRingFile(path, maxMs);
        const auto mine = [&] {
            for (const QList<QVariant>& o : told)
                if (o[0].toInt() == ticket) return o;
            return QList<QVariant>{};
        };
        if (!QTest::qWaitFor([&] { return !mine().isEmpty(); }, kTimeoutMs))
            return {RingOutcome::Interrupted, QStringLiteral("never told")};
        const QList<QVariant> o = mine();
        return {o[1].value<RingOutcome>(), o[2].toString()};
    }

private Q_SLOTS:
    void initTestCase() {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (pulseaudio.isEmpty() || parec.isEmpty())
            QSKIP("needs pulseaudio and parec (scripts/deps.sh --test installs them)");

        const QString socket = dir.filePath(QStringLiteral("native"));
        QFile conf(dir.filePath(QStringLiteral("server.pa")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(
            "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.toUtf8() +
            "\nload-module module-null-sink sink_name=speakers rate=44100\n"
            "set-default-sink speakers\n");
        conf.close();

        // The server keeps its files in this test's folder, away from any desktop session.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("state")));
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(pulseaudio,
                     {QStringLiteral("-n"), QStringLiteral("-F"), conf.fileName(),
                      QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), kTimeoutMs);

        // This process's sounds go to that server alone.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        recorder.setProcessEnvironment(env);
        connect(&recorder, &QProcess::readyReadStandardOutput, this,
                [this] { recorded += recorder.readAllStandardOutput(); });
        recorder.start(
            parec, {QStringLiteral("--server=unix:") + socket,
                    QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                    QStringLiteral("--raw"), QStringLiteral("--latency-msec=50")});
        QVERIFY(recorder.waitForStarted());
        // The monitor delivers silence while nothing plays.
        QTRY_VERIFY_WITH_TIMEOUT(now() > kRate / 2, kTimeoutMs);
        QCOMPARE(peak(0, now()), 0);

        // The user's ring file: a WAV stands in for an MP3 (the player goes by the content), and
        // it lasts a minute, long enough to tell stopping from ending.
        QFile ring(ringFile());
        QVERIFY(ring.open(QIODevice::WriteOnly));
        ring.write(toneWave(60));
        ring.close();

        // An MP3 the user might choose, made from a tone as a shop owner's MP3 is made.
        const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
        if (!lame.isEmpty()) {
            const QString wave = written(QStringLiteral("tone.wav"), toneWave(20));
            QVERIFY(QProcess::execute(lame, {QStringLiteral("--quiet"), wave,
                                             dir.filePath(QStringLiteral("铃声.mp3"))}) == 0);
        }

        SoundConfig config;
        config.soundFonts = platform::soundFontCandidates();
        sound = std::make_unique<SystemSound>(config);
    }

    void cleanupTestCase() {
        if (sound) QVERIFY(sound->shutdown(kTimeoutMs));
        for (QProcess* p : {&recorder, &server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(5000);
        }
    }

    void ringIsHeardAndStops() {
        for (int alarm = 0; alarm < 2; ++alarm) {
            const qsizetype mark = now();
            sound->playDefaultRing();
            QVERIFY(waitHeard(mark));
            QVERIFY(stopsAtOnce());
        }
    }

    // Every full hour: it plays once, about two seconds, ends by itself, and plays again.
    void chimeIsHeardEachTime() {
        for (int hour = 0; hour < 3; ++hour) {
            const qsizetype mark = now();
            sound->playChime();
            QTRY_VERIFY_WITH_TIMEOUT(heardSince(mark), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                now() - mark > 3 * kRate && peak(now() - kRate / 2, now()) <= kAudible, kTimeoutMs);
        }
    }

    // Each alarm starts the file again, a file still playing stops first, and a file that
    // cannot play leaves the next one playable.
    void ringFileIsHeardAndStops() {
        const QStringList rounds[] = {
            {ringFile()},
            {ringFile(), ringFile()},
            {dir.filePath(QStringLiteral("gone.mp3")), ringFile()},
        };
        for (const QStringList& paths : rounds) {
            const qsizetype mark = now();
            for (const QString& path : paths) sound->playRingFile(path, 0);
            QVERIFY2(waitHeard(mark), qPrintable(paths.join(u' ')));
            QVERIFY2(stopsAtOnce(), qPrintable(paths.join(u' ')));
        }
    }

    void stopAllSilencesEverySoundAtOnce() {
        const qsizetype mark = now();
        sound->playDefaultRing();
        sound->playChime();
        sound->playRingFile(ringFile(), 0);
        QVERIFY(waitHeard(mark));
        QVERIFY(stopsAtOnce());
    }

    // Each kind of ring file a user may choose is heard, a MIDI file on the MIDI synthesiser
    // whatever its name, and stopping the ring silences it; one that cannot play says why and
    // is never heard.
    void chosenRingFilesAreHeardOrRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("MIDI") << "春天.mid" << QString();
        QTest::newRow("MIDI named .mp3") << "春天的.mp3" << QString();
        QTest::newRow("WAV") << "ring.wav" << QString();
        QTest::newRow("MP3") << "铃声.mp3" << QString();
        QTest::newRow("text named .mp3")
            << "bogus.mp3" << QStringLiteral("这不是MP3、WAV或MIDI声音文件");
        QTest::newRow("MIDI cut short") << "cut.mid" << QStringLiteral("MIDI文件不完整或已损坏");
        // What the decoder says, in the user's words; "*" for any reason.
        QTest::newRow("MP3 that is noise") << "noise.mp3" << QStringLiteral("*");
    }
    void chosenRingFilesAreHeardOrRefused() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        const QByteArray midi = platform::defaultRingMidi();
        written(QStringLiteral("春天.mid"), midi);
        written(QStringLiteral("春天的.mp3"), midi);
        written(QStringLiteral("ring.wav"), toneWave(20));
        written(QStringLiteral("bogus.mp3"), "not an MP3 file, just text");
        written(QStringLiteral("cut.mid"), midi.left(300));
        // An MP3 frame header, then what no decoder reads as sound.
        QByteArray noise("\xff\xfb\x90\x64", 4);
        for (int i = 0; i < 4096; ++i) noise.append(char((i * 7919) % 251));
        written(QStringLiteral("noise.mp3"), noise);
        if (name == u"铃声.mp3" && !QFileInfo::exists(dir.filePath(name)))
            QSKIP("needs lame to make an MP3 (scripts/deps.sh --test installs it)");

        const qsizetype mark = now();
        const auto [outcome, reason] = ring(dir.filePath(name));
        if (!problem.isEmpty()) {
            QCOMPARE(outcome, RingOutcome::Fails);
            if (problem == u"*")
                QVERIFY(!reason.isEmpty());
            else
                QCOMPARE(reason, problem);
            QVERIFY(!heardSince(mark));
            return;
        }
        QCOMPARE(outcome, RingOutcome::Plays);
        QCOMPARE(reason, QString());
        QVERIFY(waitHeard(mark));
        // The ring alone stops; the chime is no ring.
        const qsizetype stopped = now();
        sound->stopRing();
        QVERIFY(QTest::qWaitFor([&] { return silentSince(stopped); }, kStopMs));
    }

    // A ring file tried out plays for the time asked, then stops by itself.
    void aTriedRingStopsByItself() {
        const qsizetype mark = now();
        QCOMPARE(ring(written(QStringLiteral("long.wav"), toneWave(20)), 1500).first,
                 RingOutcome::Plays);
        QVERIFY(waitHeard(mark));
        QTRY_VERIFY_WITH_TIMEOUT(silentSince(mark + kRate), kTimeoutMs);
    }

    // The program ending while sounds play: they go with it, and the sound thread ends long
    // before any of them would have ended by itself. Had the ending waited for them, it would
    // not be over within kStopMs.
    void endingWhileSoundsPlayDoesNotWaitForThem() {
        const qsizetype mark = now();
        sound->playDefaultRing();
        sound->playRingFile(ringFile(), 0);
        QVERIFY(waitHeard(mark));
        const qsizetype ended = now();
        QVERIFY(sound->shutdown(kStopMs));
        QVERIFY(QTest::qWaitFor([&] { return silentSince(ended); }, kStopMs));
        // The tests after this one play through a sound output of their own.
        SoundConfig config;
        config.soundFonts = platform::soundFontCandidates();
        sound = std::make_unique<SystemSound>(config);
    }
};

QTEST_GUILESS_MAIN(SoundHeardTest)
#include "test_sound_heard.moc"
