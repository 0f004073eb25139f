#include "net/NtpPacket.h"

#include <QString>
#include <QtEndian>

namespace net {

namespace {

// Seconds from 1900-01-01 to 1970-01-01.
constexpr qint64 kUnixEpochInNtp = 2208988800LL;
constexpr qint64 kEra = 1LL << 32;

template <typename T>
void put(QByteArray& out, int at, T value) {
    qToBigEndian(value, out.data() + at);
}

template <typename T>
T get(const QByteArray& in, int at) {
    return qFromBigEndian<T>(in.constData() + at);
}

}  // namespace

NtpTimestamp NtpFromUnixMs(qint64 ms, quint32 belowMs) {
    const qint64 seconds = (ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const qint64 rest = ms - seconds * 1000;
    const quint64 ntpSeconds = static_cast<quint64>(seconds + kUnixEpochInNtp) & 0xFFFFFFFFULL;
    // Rounded, so that the millisecond read back is the one written.
    const quint64 fraction =
        ((static_cast<quint64>(rest) << 32) + 500) / 1000 + (belowMs & 0x3FFFFF);
    return ntpSeconds << 32 | (fraction & 0xFFFFFFFFULL);
}

qint64 UnixUsFromNtp(NtpTimestamp ts) {
    const qint64 seconds = static_cast<qint64>(ts >> 32);
    const qint64 fraction = static_cast<qint64>(ts & 0xFFFFFFFFULL);
    const qint64 inEra = (seconds & 0x80000000LL) ? seconds : seconds + kEra;
    return (inEra - kUnixEpochInNtp) * 1000000 + ((fraction * 1000000 + (1LL << 31)) >> 32);
}

QByteArray NtpPacket::encode() const {
    QByteArray out(kNtpPacketSize, '\0');
    out[0] = static_cast<char>((leap & 3) << 6 | (version & 7) << 3 | (mode & 7));
    out[1] = static_cast<char>(stratum);
    out[2] = static_cast<char>(poll);
    out[3] = static_cast<char>(precision);
    put<quint32>(out, 4, rootDelay);
    put<quint32>(out, 8, rootDispersion);
    put<quint32>(out, 12, referenceId);
    put<quint64>(out, 16, reference);
    put<quint64>(out, 24, origin);
    put<quint64>(out, 32, receive);
    put<quint64>(out, 40, transmit);
    return out;
}

std::optional<NtpPacket> NtpPacket::decode(const QByteArray& in) {
    if (in.size() < kNtpPacketSize) return std::nullopt;
    NtpPacket p;
    const auto first = static_cast<quint8>(in[0]);
    p.leap = first >> 6;
    p.version = (first >> 3) & 7;
    p.mode = first & 7;
    p.stratum = static_cast<quint8>(in[1]);
    p.poll = static_cast<qint8>(in[2]);
    p.precision = static_cast<qint8>(in[3]);
    p.rootDelay = get<quint32>(in, 4);
    p.rootDispersion = get<quint32>(in, 8);
    p.referenceId = get<quint32>(in, 12);
    p.reference = get<quint64>(in, 16);
    p.origin = get<quint64>(in, 24);
    p.receive = get<quint64>(in, 32);
    p.transmit = get<quint64>(in, 40);
    return p;
}

QString NtpPacket::kissCode() const {
    QString code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((referenceId >> shift) & 0xFF);
        // Printable ASCII only: the code is shown, whatever a server sends.
        if (c >= 0x21 && c <= 0x7E) code += QLatin1Char(c);
    }
    return code;
}

}  // namespace net
