// The built-in ring and chime: their file formats, and the ring as FluidSynth really plays it,
// rendered into memory without any sound device.
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/RingFiles.h"
#include "platform/SoundAssets.h"
#include "platform/fluidsynth/SoundMidi.h"
#include "support/NotAFile.h"

using platform::MidiSynth;
using platform::RingFileKind;

Q_DECLARE_METATYPE(platform::RingFileKind)

namespace {

quint32 be32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}
quint16 be16(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint16>(b.constData() + at);
}
quint32 le32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// What a stretch of rendered audio sounds like.
struct Loudness {
    float peak = 0;
    double rms = 0;
    double firstSound = -1;  // seconds to the first sample above the threshold
    double lastSound = -1;   // seconds to the last one
};

constexpr float kAudible = 0.01f;  // -40 dBFS

// Renders the synth until its tune ends (or `maxSeconds`), measuring what comes out.
Loudness renderTune(MidiSynth& synth, double maxSeconds) {
    const int block = 512;
    std::vector<float> left(block), right(block);
    const double rate = synth.sampleRate();
    Loudness l;
    double sum = 0;
    long frames = 0;
    while (synth.playing() && frames < maxSeconds * rate) {
        synth.render(left.data(), right.data(), block);
        for (int i = 0; i < block; ++i) {
            const float v = std::max(std::fabs(left[i]), std::fabs(right[i]));
            l.peak = std::max(l.peak, v);
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
            if (v > kAudible) {
                const double t = double(frames + i) / rate;
                if (l.firstSound < 0) l.firstSound = t;
                l.lastSound = t;
            }
        }
        frames += block;
    }
    l.rms = frames ? std::sqrt(sum / (2.0 * frames)) : 0;
    return l;
}

float renderPeak(MidiSynth& synth, double seconds) {
    std::vector<float> left(512), right(512);
    float peak = 0;
    for (long done = 0; done < seconds * synth.sampleRate(); done += 512) {
        synth.render(left.data(), right.data(), 512);
        for (int i = 0; i < 512; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    return peak;
}

std::unique_ptr<MidiSynth> alarmSynth() {
    return MidiSynth::create(platform::findSoundFont(), 1.5);
}

}  // namespace

class SoundFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Format 1, several tracks, 120 ticks per quarter note; every chunk whole and every track
    // closed by its end-of-track event, so any MIDI player reads it as we wrote it.
    void ringIsAFormat1MidiFileOfSeveralTracks() {
        const QByteArray midi = platform::defaultRingMidi();
        QVERIFY(midi.size() > 14);
        QCOMPARE(midi.left(4), QByteArray("MThd"));
        QCOMPARE(be32(midi, 4), 6u);
        QCOMPARE(be16(midi, 8), 1);  // format
        const int tracks = be16(midi, 10);
        QVERIFY2(tracks >= 3, qPrintable(QString::number(tracks)));
        QCOMPARE(be16(midi, 12), 120);  // ticks per quarter note

        qsizetype at = 14;
        int chunks = 0;
        while (at < midi.size()) {
            QVERIFY(at + 8 <= midi.size());
            QCOMPARE(midi.mid(at, 4), QByteArray("MTrk"));
            const qsizetype length = be32(midi, at + 4);
            QVERIFY(at + 8 + length <= midi.size());
            QCOMPARE(midi.mid(at + 8 + length - 3, 3), QByteArray("\xff\x2f\x00", 3));
            at += 8 + length;
            ++chunks;
        }
        QCOMPARE(at, midi.size());
        QCOMPARE(chunks, tracks);
    }

    // RIFF WAVE, PCM, one channel, 11025 samples a second, 8 bit; a couple of seconds of sound
    // that is neither silent nor clipped.
    void chimeIsAShortMono8BitWave() {
        const QByteArray wav = platform::chimeWave();
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(qsizetype(le32(wav, 4)), wav.size() - 8);
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));

        qsizetype at = 12;
        QByteArray samples;
        bool haveFormat = false;
        while (at + 8 <= wav.size()) {
            const QByteArray id = wav.mid(at, 4);
            const qsizetype size = le32(wav, at + 4);
            QVERIFY(at + 8 + size <= wav.size());
            if (id == "fmt ") {
                QVERIFY(size >= 16);
                QCOMPARE(le16(wav, at + 8), 1);        // PCM
                QCOMPARE(le16(wav, at + 10), 1);       // channels
                QCOMPARE(le32(wav, at + 12), 11025u);  // samples per second
                QCOMPARE(le32(wav, at + 16), 11025u);  // bytes per second
                QCOMPARE(le16(wav, at + 20), 1);       // bytes per sample frame
                QCOMPARE(le16(wav, at + 22), 8);       // bits per sample
                haveFormat = true;
            } else if (id == "data") {
                QVERIFY2(haveFormat, "the format chunk must come before the data");
                samples = wav.mid(at + 8, size);
            }
            at += 8 + size + (size & 1);
        }
        QCOMPARE(at, wav.size());
        const double seconds = samples.size() / 11025.0;
        QVERIFY2(seconds > 1.5 && seconds < 3.0, qPrintable(QString::number(seconds)));

        int peak = 0, clipped = 0;
        for (char c : samples) {
            const int v = std::abs(int(quint8(c)) - 128);
            peak = std::max(peak, v);
            clipped += v >= 127;
        }
        QVERIFY2(peak > 64, qPrintable(QString::number(peak)));
        QCOMPARE(clipped, 0);
        // It dies away like a bell: the last tenth of a second is almost still.
        int tail = 0;
        for (char c : samples.right(1102)) tail = std::max(tail, std::abs(int(quint8(c)) - 128));
        QVERIFY2(tail < peak / 8, qPrintable(QString::number(tail)));
    }

    // The ring through FluidSynth with Debian's soundfont at the alarm's gain: sound from the
    // first half second, 20 to 40 seconds long, loud but never clipping.
    void ringRendersAudiblyWithoutClipping() {
        auto synth = alarmSynth();
        QVERIFY2(synth, "FluidSynth or the soundfont did not load");
        QVERIFY(synth->start(platform::defaultRingMidi()));
        QVERIFY(synth->playing());
        const Loudness l = renderTune(*synth, 90);
        QVERIFY2(!synth->playing(), "the tune did not end within 90 seconds");
        QVERIFY2(l.rms > 0.03, qPrintable(QString::number(l.rms)));
        QVERIFY2(l.peak < 1.0f, qPrintable(QString::number(l.peak)));
        QVERIFY2(l.firstSound >= 0 && l.firstSound < 0.5,
                 qPrintable(QString::number(l.firstSound)));
        QVERIFY2(l.lastSound > 20 && l.lastSound < 40, qPrintable(QString::number(l.lastSound)));
    }

    // Stopping cuts the ring off, held notes and the reverb's tail included, so nothing of it
    // sounds at the next start; starting again plays it from its first note.
    void stopSilencesAtOnceAndStartBeginsAgain() {
        auto synth = alarmSynth();
        QVERIFY(synth);
        QVERIFY(synth->start(platform::defaultRingMidi()));
        QVERIFY(renderPeak(*synth, 2.0) > kAudible);
        synth->stop();
        QVERIFY(!synth->playing());
        QVERIFY(renderPeak(*synth, 0.2) < 1e-3f);

        QVERIFY(synth->start(platform::defaultRingMidi()));
        QVERIFY(renderPeak(*synth, 0.5) > kAudible);
        // A second start while playing restarts rather than layering a second copy.
        QVERIFY(synth->start(platform::defaultRingMidi()));
        const Loudness l = renderTune(*synth, 90);
        QVERIFY2(l.lastSound > 20 && l.lastSound < 40, qPrintable(QString::number(l.lastSound)));
    }

    // What a chosen ring file is, told from its content before any player sees it: a MIDI file
    // by its header whatever its name, and every file that cannot be a ring refused with why.
    void ringFilesAreToldByTheirContent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<RingFileKind>("kind");
        QTest::addColumn<QString>("problem");
        const QByteArray midi = platform::defaultRingMidi();
        const QByteArray wave = platform::chimeWave();
        const auto media = RingFileKind::Media;
        const auto tune = RingFileKind::Midi;
        QTest::newRow("MIDI") << "铃声.mid" << midi << tune << QString();
        QTest::newRow("MIDI named .midi") << "铃声.MIDI" << midi << tune << QString();
        QTest::newRow("MIDI named .mp3") << "铃声.mp3" << midi << tune << QString();
        QTest::newRow("WAV") << "铃声.wav" << wave << media << QString();
        QTest::newRow("MP3 with a tag")
            << "铃声.mp3" << QByteArray("ID3\4\0\0\0\0\0\0", 10) << media << QString();
        QTest::newRow("MP3 frame")
            << "铃声.mp3" << QByteArray("\xff\xfb\x90\x64", 4) << media << QString();
        QTest::newRow("text named .mp3") << "bogus.mp3" << QByteArray("just some text\n") << media
                                         << QStringLiteral("这不是MP3、WAV或MIDI声音文件");
        QTest::newRow("text named .mid") << "bogus.mid" << QByteArray("just some text\n") << media
                                         << QStringLiteral("文件的内容不是MIDI格式");
        QTest::newRow("empty") << "empty.wav" << QByteArray() << media
                               << QStringLiteral("文件是空的");
        QTest::newRow("MIDI cut short")
            << "cut.mid" << midi.left(200) << tune << QStringLiteral("MIDI文件不完整或已损坏");
        QTest::newRow("MIDI header alone")
            << "header.mid" << QByteArray("MThd\0\0\0\6\0\1\0\1\0\x78", 14) << tune
            << QStringLiteral("MIDI文件不完整或已损坏");
        QTest::newRow("MIDI too large")
            << "large.mid" << midi + QByteArray(platform::kMaxMidiFileBytes, '\0') << media
            << QStringLiteral("MIDI文件太大");
    }
    void ringFilesAreToldByTheirContent() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(RingFileKind, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        const platform::RingFileCheck check = platform::CheckRingFile(f.fileName());
        QCOMPARE(check.problem, problem);
        QCOMPARE(check.kind, kind);
        if (kind == RingFileKind::Midi && problem.isEmpty()) QCOMPARE(check.midi, bytes);
    }

    void ringFilesThatAreNotThere() {
        QTemporaryDir dir;
        QCOMPARE(platform::CheckRingFile(dir.filePath(QStringLiteral("gone.mp3"))).problem,
                 QStringLiteral("文件不存在"));
        QCOMPARE(platform::CheckRingFile(QString()).problem, QStringLiteral("文件不存在"));
        QCOMPARE(platform::CheckRingFile(dir.path()).problem, QStringLiteral("这不是一个文件"));
    }

    // Anything but a regular file where a ring file is looked for, a FIFO among them, whose open
    // would wait for a writer for ever: refused at once, and never opened.
    void ringFilesThatAreNoFiles_data() {
        testsupport::addNotAFileRows(testsupport::NotAFile::All);
    }
    void ringFilesThatAreNoFiles() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("铃声.mp3"));
        const QString target = dir.filePath(QStringLiteral("别处.mp3"));
        QLocalServer server;
        QVERIFY(testsupport::putAt(what, path, target, server, "just some text\n"));
        platform::RingFileCheck check;
        QVERIFY(testsupport::endsWithin(
            testsupport::kHangMs, [&] { check = platform::CheckRingFile(path); },
            testsupport::fifosOf(what, path, target)));
        // A link to a file is that file, read for what it holds.
        QCOMPARE(check.problem, what == u"link" ? QStringLiteral("这不是MP3、WAV或MIDI声音文件")
                                : what == u"dangling" ? QStringLiteral("文件不存在")
                                                      : QStringLiteral("这不是一个文件"));
    }

    // A MIDI file the user chose plays as the built-in ring does.
    void aChosenMidiFileRendersAudibly() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("春天.mid")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(platform::defaultRingMidi());
        f.close();
        const platform::RingFileCheck check = platform::CheckRingFile(f.fileName());
        QCOMPARE(check.kind, RingFileKind::Midi);
        auto synth = alarmSynth();
        QVERIFY(synth);
        QVERIFY(synth->start(check.midi));
        QVERIFY(renderPeak(*synth, 2.0) > kAudible);
    }

    void badSoundFontOrTuneGivesNoSynthOrNoTune() {
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk.sf2"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        for (const QString& path : {QString(), dir.filePath(QStringLiteral("none.sf2")), junk})
            QVERIFY2(!MidiSynth::create(path, 1.5), qPrintable(path));
        QCOMPARE(platform::findSoundFont({dir.filePath(QStringLiteral("none.sf2"))}), QString());
        QCOMPARE(platform::findSoundFont({dir.filePath(QStringLiteral("none.sf2")), junk}), junk);

        auto synth = alarmSynth();
        QVERIFY(synth);
        for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF not a tune at all")})
            QVERIFY(!synth->start(bytes));
        QVERIFY(!synth->playing());
        // A header with nothing behind it: FluidSynth gives up at once, silently.
        QVERIFY(synth->start(QByteArray("MThd\0\0\0\6\0\1\0\1\0\x78", 14)));
        QCOMPARE(renderTune(*synth, 5).peak, 0.0f);
        QVERIFY(!synth->playing());
    }
};

QTEST_GUILESS_MAIN(SoundFilesTest)
#include "test_sound_files.moc"
