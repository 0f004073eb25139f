#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "net/NtpPacket.h"

class QHostInfo;
class QUdpSocket;

namespace net {

struct SntpServer {
    QString host;  // a name or an address
    quint16 port = kSntpPort;
};

// What one SNTP request came to.
struct SntpAnswer {
    enum class Status {
        Ok,
        NoAddress,       // the name could not be looked up
        NoAnswer,        // nothing came within the time-out
        KissOfDeath,     // stratum 0: the server will not give the time (`kissCode` says why)
        Unsynchronised,  // the server says itself that its clock is not set (leap bits 3,
                         // stratum 16 or more, or no transmit time)
        Mismatched,      // only replies came that answer no request of ours (another origin
                         // time, another sender, not a server's mode); none was taken
        NetworkError,    // the request could not be sent
    };
    Status status = Status::NoAnswer;
    QString kissCode;  // RATE, DENY, RSTR …, with KissOfDeath
    QString detail;    // the system's own words for a network error (English; for the log)
    // The four times of the exchange, milliseconds since 1970 UTC: the clock's own when the
    // request went and when the reply came, the server's when it took the one and sent the
    // other (microseconds there, as the server gives them).
    qint64 sentMs = 0;
    qint64 receivedMs = 0;
    // The server's time minus this computer's, and the time the exchange spent on the way
    // (the whole exchange less the server's part), both in milliseconds; only when ok().
    qint64 offsetMs = 0;
    qint64 roundTripMs = 0;
    int stratum = 0;
    int leap = 0;

    bool ok() const { return status == Status::Ok; }
    // The server's time when the reply came, milliseconds since 1970 UTC.
    qint64 serverMsAtReply() const { return receivedMs + offsetMs; }
};

// One SNTP request (RFC 4330) to one server over UDP: the name looked up, one request sent
// from a port of its own, the reply checked and the offset worked out. Asynchronous, with one
// time-out over the whole of it; finished() comes once per start(), from the event loop and
// never inside start(). Destroying the query or abort() cancels it and nothing comes.
//
// A reply counts only when it comes from the address and port asked, is a server's (mode 4),
// and carries as its origin time exactly the transmit time of our request, whose bits below a
// millisecond are random, so that nobody who did not see the request can answer it. Replies
// that fail those checks are dropped and the wait goes on; a genuine reply that refuses (kiss-
// of-death) or says its clock is not set ends the request at once.
class SntpQuery : public QObject {
    Q_OBJECT
public:
    // `nowMs` is this computer's clock, milliseconds since 1970 UTC.
    explicit SntpQuery(std::function<qint64()> nowMs, QObject* parent = nullptr);
    ~SntpQuery() override;

    void start(const SntpServer& server, int timeoutMs);
    void abort();
    bool pending() const { return pending_; }

Q_SIGNALS:
    void finished(const net::SntpAnswer& answer);

private:
    void onLookedUp(const QHostInfo& info);
    void send(const QHostAddress& address);
    void onReadyRead();
    void finish(SntpAnswer answer);
    void finishLater(SntpAnswer answer);
    // What a datagram from `from`:`port` is to the request: nothing (to be dropped), or the
    // answer it gives.
    std::optional<SntpAnswer> judge(const QByteArray& datagram, const QHostAddress& from,
                                    quint16 port);

    std::function<qint64()> nowMs_;
    SntpServer server_;
    QHostAddress address_;
    std::unique_ptr<QUdpSocket> socket_;
    QTimer deadline_;
    int lookupId_ = -1;
    bool pending_ = false;
    // Each start() is one generation; work queued for an earlier one is dropped.
    quint64 generation_ = 0;
    NtpTimestamp sentStamp_ = 0;
    qint64 sentMs_ = 0;
    // Why the replies that came were dropped, told if nothing better comes.
    bool dropped_ = false;
};

}  // namespace net

Q_DECLARE_METATYPE(net::SntpAnswer)
