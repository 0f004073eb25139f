#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "net/NtpPacket.h"

// Where the clock takes the network time from.
namespace deskclock {

// Time servers (SNTP) that answer quickly from China, asked in this order. SNTP gives the
// time to the millisecond; a web server's Date header only to the second.
inline constexpr const char* kSntpServers[] = {"ntp.aliyun.com", "ntp.tencent.com",
                                               "cn.pool.ntp.org"};
// When no time server answers (a network that lets no UDP through), the Date header of a large
// public web server. HTTPS, so that nobody on the way can hand the computer a time of their
// choosing; the certificate is checked in full except its validity dates, which a clock that
// is wrong is in no position to judge. What the answer says is checked all the same.
inline constexpr char kTimeSourceUrl[] = "https://www.baidu.com/";
// How long one time server, and the web server, may take before they count as no answer.
inline constexpr int kSntpTimeoutMs = 2500;
inline constexpr int kNetworkTimeTimeoutMs = 8000;

// One place the time can come from: a time server (SNTP) or a web server's Date header.
struct TimeServer {
    enum class Kind { Sntp, Web };
    Kind kind = Kind::Sntp;
    QString host;                   // Sntp: a name or an address
    quint16 port = net::kSntpPort;  // Sntp
    QString url;                    // Web: http or https

    static TimeServer sntp(QString host, quint16 port = net::kSntpPort) {
        return {Kind::Sntp, std::move(host), port, {}};
    }
    static TimeServer web(QString url) { return {Kind::Web, {}, 0, std::move(url)}; }
    // What the user reads: "ntp.aliyun.com", "127.0.0.1:1230", "www.baidu.com".
    QString name() const;
    bool operator==(const TimeServer&) const = default;
};

// The time servers in order, then the web server.
QList<TimeServer> BuiltInTimeServers();

struct NetworkTimeOptions {
    // Asked in turn until one gives a time that can be right.
    QList<TimeServer> servers = BuiltInTimeServers();
    int sntpTimeoutMs = kSntpTimeoutMs;
    int webTimeoutMs = kNetworkTimeTimeoutMs;
};

// The user's own server as entered on the page: a web address (http:// or https://, the Date
// header of its answer), or a time server's name or address with an optional port
// ("ntp.example.cn", "192.168.1.2:1230", "[2001:db8::1]:123"). Nothing for an empty entry
// (the built-in servers); for one that is neither, nothing and `why` says what is wrong.
std::optional<TimeServer> ParseTimeServer(const QString& entry, QString* why);

// The servers to ask: the user's own server alone when one is stored and can be read, else
// `builtIn`.
QList<TimeServer> ServersToAsk(const QString& storedEntry, const QList<TimeServer>& builtIn);

}  // namespace deskclock
