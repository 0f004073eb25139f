#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <optional>

#include "net/NtpPacket.h"

namespace testsupport {

// A small SNTP server on 127.0.0.1 for tests. Each request is recorded and handed to the
// handler, whose packet (if any) goes back at once; reply() answers a recorded request later,
// or sends any packet to its sender, as a late or forged reply would come.
class SntpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        net::NtpPacket packet;
        QHostAddress from;
        quint16 port = 0;
    };
    using Handler = std::function<std::optional<net::NtpPacket>(const Request&)>;

    explicit SntpServer(QObject* parent = nullptr);

    bool listen();  // on 127.0.0.1, a free port
    quint16 port() const { return socket_.localPort(); }
    // "127.0.0.1:<port>", as the user enters a server.
    QString hostAndPort() const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void reply(const Request& request, const net::NtpPacket& packet);
    const QList<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // A server's reply to `request`: its clock read `receiveMs` when the request came and
    // `transmitMs` when the reply went (milliseconds since 1970 UTC), stratum 2, no leap.
    static net::NtpPacket answer(const Request& request, qint64 receiveMs, qint64 transmitMs);

Q_SIGNALS:
    void requestReceived(int index);

private:
    void onReadyRead();

    QUdpSocket socket_;
    Handler handler_;
    QList<Request> requests_;
};

}  // namespace testsupport
