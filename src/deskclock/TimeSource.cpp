/*
 * Turns the server entry a user has stored into a TimeServer and decides which servers are asked.
 * ServersToAsk() hands the entry to ParseTimeServer(), which takes text with "://" as a web
 * address and everything else as an SNTP host with an optional port. A usable entry replaces the
 * whole built-in list; a blank or refused one leaves that list in force.
 */
#include "deskclock/TimeSource.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace deskclock {

namespace {

// A host name as DNS takes it, after the conversion of a Chinese name to its ASCII form.
bool IsHostName(const QString& host) {
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty() || ace.size() > 253) return false;
    // A label has 1 to 63 characters and no hyphen at either end: one character, then up to 61 in
    // the middle and one last.
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // A single final dot, which marks a complete DNS name, is dropped before the split; it would
    // otherwise leave an empty label, which the pattern refuses.
    const QList<QByteArray> labels = (ace.endsWith('.') ? ace.chopped(1) : ace).split('.');
    for (const QByteArray& l : labels)
        if (!label.match(QString::fromLatin1(l)).hasMatch()) return false;
    return true;
}

// Accepts 1 to 65535. isDigit() also takes the digits of other scripts, hence the extra limit to
// ASCII; empty text passes the loop and is refused because toUInt fails.
std::optional<quint16> PortOf(const QString& text) {
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // Digits only: toUInt takes a sign and spaces too.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7F) return std::nullopt;
    if (!ok || port == 0 || port > 65535) return std::nullopt;
    return static_cast<quint16>(port);
}

}  // namespace

// For a time server this gives a form that ParseTimeServer() reads back. The brackets keep the
// colon before the port apart from those of an IPv6 address.
QString TimeServer::name() const {
    if (kind == Kind::Web) return QUrl(url).host();
    const bool v6 = host.contains(u':');
    if (port == net::kSntpPort) return host;
    return (v6 ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

// Order matters, since the servers are asked from first to last: the web server, good only to the
// second, is the last resort.
QList<TimeServer> BuiltInTimeServers() {
    QList<TimeServer> servers;
    for (const char* host : kSntpServers)
        servers.push_back(TimeServer::sntp(QString::fromLatin1(host)));
    servers.push_back(TimeServer::web(QString::fromLatin1(kTimeSourceUrl)));
    return servers;
}

// Nothing is returned for a blank entry as well as for a refused one; only the refused one leaves
// a reason in why. The caller may pass null when it does not need the reason.
std::optional<TimeServer> ParseTimeServer(const QString& entry, QString* why) {
    const QString text = entry.trimmed();
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return std::optional<TimeServer>();
    };
    if (why) why->clear();
    if (text.isEmpty()) return std::nullopt;
    // Tested before the port, because a web address contains colons too.
    if (text.contains(QStringLiteral("://"))) {
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
            return refuse(QStringLiteral("网址只能以 http:// 或 https:// 开头"));
        if (url.host().isEmpty() || !url.userInfo().isEmpty())
            return refuse(QStringLiteral("网址里没有网站的名称"));
        // Kept in encoded form, so a Chinese host name or path becomes plain ASCII.
        return TimeServer::web(url.toString(QUrl::FullyEncoded));
    }
    QString host = text;
    quint16 port = net::kSntpPort;
    if (text.startsWith(u'[')) {
        // [IPv6 address] or [IPv6 address]:port
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return refuse(QStringLiteral("地址的方括号没有配对"));
        host = text.mid(1, close - 1);
        // What follows the bracket must be empty, for the standard port, or a colon and a port;
        // ":1123" gives 1123, while "1123" without the colon is refused.
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            const std::optional<quint16> p =
                rest.startsWith(u':') ? PortOf(rest.mid(1)) : std::nullopt;
            if (!p) return refuse(QStringLiteral("端口应为 1 到 65535 之间的数字"));
            port = *p;
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(QStringLiteral("方括号里应是 IPv6 地址"));
        return TimeServer::sntp(host, port);
    }
    // Exactly one colon separates host and port, as in "host:1123"; several can only belong to an
    // IPv6 address, and with none the standard port stays.
    if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        host = text.left(colon);
        const std::optional<quint16> p = PortOf(text.mid(colon + 1));
        if (!p) return refuse(QStringLiteral("端口应为 1 到 65535 之间的数字"));
        port = *p;
    } else if (text.count(u':') > 1) {
        // A bare IPv6 address, on the standard port.
        if (QHostAddress(text).protocol() != QAbstractSocket::IPv6Protocol)
            return refuse(QStringLiteral("“%1”不是服务器的名称或地址").arg(text));
        return TimeServer::sntp(text);
    }
    // An IP address is accepted as it is, anything else must be a valid host name. An empty host,
    // as in ":1123", is neither and is refused.
    if (QHostAddress(host).isNull() && !IsHostName(host))
        return refuse(QStringLiteral("“%1”不是服务器的名称或地址").arg(host));
    return TimeServer::sntp(host, port);
}

QList<TimeServer> ServersToAsk(const QString& storedEntry, const QList<TimeServer>& builtIn) {
    // The user's own server stands alone: if it fails, no built-in one is tried. The reason for a
    // refused entry is not passed on here.
    if (const std::optional<TimeServer> own = ParseTimeServer(storedEntry, nullptr)) return {*own};
    return builtIn;
}

}  // namespace deskclock
