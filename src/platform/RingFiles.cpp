#include "platform/RingFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/RegularFile.h"

namespace platform {

namespace {

quint32 be32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}

bool isWave(const QByteArray& head) {
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// An ID3 tag, or the sync word of an MPEG audio frame with a layer, bit rate and sample rate
// that exist.
bool isMp3(const QByteArray& head) {
    if (head.startsWith("ID3")) return true;
    if (head.size() < 3) return false;
    const auto b = [&](int i) { return static_cast<quint8>(head[i]); };
    return b(0) == 0xFF && (b(1) & 0xE0) == 0xE0 && ((b(1) >> 1) & 3) != 0 && (b(2) >> 4) != 15 &&
           ((b(2) >> 2) & 3) != 3;
}

bool namedAsMidi(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"mid" || suffix == u"midi" || suffix == u"kar";
}

RingFileCheck problem(const QString& why) { return {RingFileKind::Media, {}, why}; }

}  // namespace

bool IsWholeMidiFile(const QByteArray& bytes) {
    if (bytes.size() < 14 || !bytes.startsWith("MThd") || be32(bytes, 4) < 6) return false;
    qsizetype at = 8 + qsizetype(be32(bytes, 4));
    int tracks = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return false;
        const qsizetype length = be32(bytes, at + 4);
        if (length > bytes.size() - at - 8) return false;
        // A track holds at least its end: a delta time and the three bytes of end-of-track.
        if (bytes.mid(at, 4) == "MTrk") {
            if (length < 4) return false;
            ++tracks;
        }
        at += 8 + length;
    }
    return tracks > 0;
}

RingFileCheck CheckRingFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return problem(QStringLiteral("文件不存在"));
    if (!info.isFile()) return problem(QStringLiteral("这不是一个文件"));
    // Only a regular file, opened without waiting: a FIFO put there since would hold the open.
    QFile file;
    if (!openRegularFile(file, path))
        return problem(QFileInfo(path).isFile() ? QStringLiteral("无法读取文件")
                                                : QStringLiteral("这不是一个文件"));
    const QByteArray head = file.read(16);
    if (head.isEmpty()) return problem(QStringLiteral("文件是空的"));
    if (head.startsWith("MThd")) {
        if (file.size() > kMaxMidiFileBytes) return problem(QStringLiteral("MIDI文件太大"));
        file.seek(0);
        RingFileCheck midi{RingFileKind::Midi, file.readAll(), {}};
        if (!IsWholeMidiFile(midi.midi)) midi.problem = QStringLiteral("MIDI文件不完整或已损坏");
        return midi;
    }
    if (namedAsMidi(path)) return problem(QStringLiteral("文件的内容不是MIDI格式"));
    if (!isWave(head) && !isMp3(head))
        return problem(QStringLiteral("这不是MP3、WAV或MIDI声音文件"));
    return {};
}

}  // namespace platform
