#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// The NTP packet as SNTP uses it (RFC 4330): 48 bytes, big-endian, no extensions.
namespace net {

inline constexpr quint16 kSntpPort = 123;
inline constexpr int kNtpPacketSize = 48;

// NTP timestamps: 64-bit fixed point, seconds since 1900-01-01 00:00 UTC in the high 32 bits.
using NtpTimestamp = quint64;

// Milliseconds since 1970-01-01 UTC as an NTP timestamp; `belowMs` (below 2^22) is added to the
// fraction, in the bits below a millisecond, which carry no time at that precision.
NtpTimestamp NtpFromUnixMs(qint64 ms, quint32 belowMs = 0);
// An NTP timestamp as microseconds since 1970-01-01 UTC. The 32-bit seconds wrap in 2036: as
// RFC 4330 says, a timestamp with the high bit clear is one of the next era (2036 to 2104),
// one with it set one of 1968 to 2036.
qint64 UnixUsFromNtp(NtpTimestamp ts);

enum class NtpMode : quint8 { Client = 3, Server = 4, Broadcast = 5 };

struct NtpPacket {
    quint8 leap = 0;  // 0 none, 1 and 2 a leap second at the end of the day, 3 not synchronised
    quint8 version = 4;
    quint8 mode = static_cast<quint8>(NtpMode::Client);
    quint8 stratum = 0;  // 0 kiss-of-death, 1 a reference clock, 2..15 further down, 16+ none
    qint8 poll = 0;
    qint8 precision = 0;
    quint32 rootDelay = 0;
    quint32 rootDispersion = 0;
    quint32 referenceId = 0;  // with stratum 0, four ASCII letters: the kiss code
    NtpTimestamp reference = 0;
    NtpTimestamp origin = 0;    // the client's transmit time, copied back by the server
    NtpTimestamp receive = 0;   // when the server received the request
    NtpTimestamp transmit = 0;  // when the server sent the reply (the client's: when it sent)

    QByteArray encode() const;
    // Nothing for fewer than 48 bytes; bytes beyond them (extension fields, a key) are ignored.
    static std::optional<NtpPacket> decode(const QByteArray& bytes);
    // The reference identifier as text, as a kiss code is read.
    QString kissCode() const;
};

}  // namespace net
