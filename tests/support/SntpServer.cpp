#include "support/SntpServer.h"

#include <QNetworkDatagram>

namespace testsupport {

SntpServer::SntpServer(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &SntpServer::onReadyRead);
}

bool SntpServer::listen() { return socket_.bind(QHostAddress::LocalHost, 0); }

QString SntpServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void SntpServer::reply(const Request& request, const net::NtpPacket& packet) {
    socket_.writeDatagram(packet.encode(), request.from, request.port);
}

net::NtpPacket SntpServer::answer(const Request& request, qint64 receiveMs, qint64 transmitMs) {
    net::NtpPacket p;
    p.version = request.packet.version;
    p.mode = static_cast<quint8>(net::NtpMode::Server);
    p.stratum = 2;
    p.precision = -20;
    p.referenceId = 0x7F000001;
    p.reference = net::NtpFromUnixMs(receiveMs - 60000);
    p.origin = request.packet.transmit;
    p.receive = net::NtpFromUnixMs(receiveMs);
    p.transmit = net::NtpFromUnixMs(transmitMs);
    return p;
}

void SntpServer::onReadyRead() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        const std::optional<net::NtpPacket> packet = net::NtpPacket::decode(d.data());
        if (!packet) continue;
        const Request request{*packet, d.senderAddress(), static_cast<quint16>(d.senderPort())};
        requests_.push_back(request);
        const int index = static_cast<int>(requests_.size() - 1);
        if (handler_)
            if (const std::optional<net::NtpPacket> reply = handler_(request))
                this->reply(request, *reply);
        Q_EMIT requestReceived(index);
    }
}

}  // namespace testsupport
