#include "net/SntpQuery.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <cmath>

namespace net {

namespace {

qint64 RoundToMs(qint64 us) { return std::llround(static_cast<double>(us) / 1000.0); }

SntpAnswer WithStatus(SntpAnswer::Status status, QString detail = {}) {
    SntpAnswer a;
    a.status = status;
    a.detail = std::move(detail);
    return a;
}

}  // namespace

SntpQuery::SntpQuery(std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), nowMs_(std::move(nowMs)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        finish(
            WithStatus(dropped_ ? SntpAnswer::Status::Mismatched : SntpAnswer::Status::NoAnswer));
    });
}

SntpQuery::~SntpQuery() { abort(); }

void SntpQuery::start(const SntpServer& server, int timeoutMs) {
    abort();
    server_ = server;
    pending_ = true;
    dropped_ = false;
    deadline_.start(timeoutMs);
    const QHostAddress literal(server.host);
    if (!literal.isNull()) {
        send(literal);
        return;
    }
    if (server.host.isEmpty()) {
        finishLater(WithStatus(SntpAnswer::Status::NoAddress));
        return;
    }
    lookupId_ = QHostInfo::lookupHost(server.host, this, &SntpQuery::onLookedUp);
}

void SntpQuery::abort() {
    ++generation_;
    pending_ = false;
    deadline_.stop();
    if (lookupId_ != -1) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    if (socket_) {
        // It may be the socket whose signal is being handled: it goes once that returns.
        socket_->disconnect(this);
        socket_->close();
        socket_.release()->deleteLater();
    }
}

void SntpQuery::onLookedUp(const QHostInfo& info) {
    if (!pending_ || info.lookupId() != lookupId_) return;
    lookupId_ = -1;
    const QList<QHostAddress> addresses = info.addresses();
    if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        finish(WithStatus(SntpAnswer::Status::NoAddress, info.errorString()));
        return;
    }
    // Many networks here route no IPv6: an IPv4 address first where the name has one.
    QHostAddress chosen = addresses.first();
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            chosen = a;
            break;
        }
    }
    send(chosen);
}

void SntpQuery::send(const QHostAddress& address) {
    address_ = address;
    socket_ = std::make_unique<QUdpSocket>(this);
    connect(socket_.get(), &QUdpSocket::readyRead, this, &SntpQuery::onReadyRead);
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    // A port of the system's choosing, new for every request.
    if (!socket_->bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, 0)) {
        finishLater(WithStatus(SntpAnswer::Status::NetworkError, socket_->errorString()));
        return;
    }
    NtpPacket request;
    request.version = 4;
    request.mode = static_cast<quint8>(NtpMode::Client);
    sentMs_ = nowMs_();
    // The bits below a millisecond are random: a reply must give them back as its origin
    // time, which only one who saw the request can do.
    sentStamp_ = NtpFromUnixMs(sentMs_, QRandomGenerator::system()->bounded(0x400000u));
    request.transmit = sentStamp_;
    const QByteArray bytes = request.encode();
    if (socket_->writeDatagram(bytes, address, server_.port) != bytes.size())
        finishLater(WithStatus(SntpAnswer::Status::NetworkError, socket_->errorString()));
}

void SntpQuery::onReadyRead() {
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        // A read that failed brought no reply, not even a mismatched one: Windows reports so the
        // ICMP "port unreachable" of a host where no time server listens (WSAECONNRESET), which
        // Linux keeps from a socket that is not connected. The wait goes on, as it does there.
        if (!datagram.isValid()) continue;
        if (std::optional<SntpAnswer> answer = judge(datagram.data(), datagram.senderAddress(),
                                                     static_cast<quint16>(datagram.senderPort()))) {
            finish(std::move(*answer));
            return;
        }
    }
}

std::optional<SntpAnswer> SntpQuery::judge(const QByteArray& datagram, const QHostAddress& from,
                                           quint16 port) {
    const qint64 receivedMs = nowMs_();
    const std::optional<NtpPacket> reply = NtpPacket::decode(datagram);
    const bool ours = from.isEqual(address_, QHostAddress::ConvertV4MappedToIPv4) &&
                      port == server_.port && reply &&
                      reply->mode == static_cast<quint8>(NtpMode::Server) && reply->version >= 3 &&
                      reply->version <= 4 && reply->origin == sentStamp_;
    if (!ours) {
        dropped_ = true;
        return std::nullopt;
    }
    SntpAnswer a;
    a.stratum = reply->stratum;
    a.leap = reply->leap;
    a.sentMs = sentMs_;
    a.receivedMs = receivedMs;
    if (reply->stratum == 0) {
        a.status = SntpAnswer::Status::KissOfDeath;
        a.kissCode = reply->kissCode();
        return a;
    }
    if (reply->leap == 3 || reply->stratum >= 16 || reply->transmit == 0 || reply->receive == 0) {
        a.status = SntpAnswer::Status::Unsynchronised;
        return a;
    }
    // RFC 4330's offset and round trip: the way there and back counts as equally long.
    const qint64 t1 = sentMs_ * 1000, t4 = receivedMs * 1000;
    const qint64 t2 = UnixUsFromNtp(reply->receive), t3 = UnixUsFromNtp(reply->transmit);
    a.status = SntpAnswer::Status::Ok;
    a.offsetMs = RoundToMs(((t2 - t1) + (t3 - t4)) / 2);
    // A clock read to the millisecond can make a quick exchange come out below zero.
    a.roundTripMs = std::max<qint64>(0, RoundToMs((t4 - t1) - (t3 - t2)));
    return a;
}

void SntpQuery::finish(SntpAnswer answer) {
    // Tidy up first, so that whoever hears of the answer may start the next request at once.
    abort();
    Q_EMIT finished(answer);
}

void SntpQuery::finishLater(SntpAnswer answer) {
    QMetaObject::invokeMethod(
        this,
        [this, answer = std::move(answer), generation = generation_] {
            if (generation == generation_ && pending_) finish(answer);
        },
        Qt::QueuedConnection);
}

}  // namespace net
