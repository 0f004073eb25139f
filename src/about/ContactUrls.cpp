#include "about/ContactUrls.h"

#include "net/Fetch.h"

namespace about {

namespace {

void appendEscaped(QString& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += u'%';
    out += QLatin1Char(hex[byte >> 4]);
    out += QLatin1Char(hex[byte & 0x0F]);
}

}  // namespace

QString PercentEncodeUtf8(const QString& text) {
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            const char ascii = static_cast<char>(c.unicode());
            if (kEscapedAscii.find(ascii) != std::string_view::npos)
                appendEscaped(out, static_cast<unsigned char>(ascii));
            else
                out += c;
            continue;
        }
        // A character outside the BMP is a surrogate pair: both halves make one UTF-8 sequence.
        const qsizetype length =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        for (const char byte : text.mid(i, length).toUtf8())
            appendEscaped(out, static_cast<unsigned char>(byte));
        i += length - 1;
    }
    return out;
}

QString ChatUrl(const QString& account) {
    return u"aliim://sendmsg?&touid=cntaobao" % PercentEncodeUtf8(account) %
           u"&siteid=cntaobao&status=2&portalId=&gid=&itemsId=";
}

QString StatusQueryUrl(const Contact& contact) {
    if (contact.imStatusUrl.isEmpty() || contact.authorImAccount.isEmpty()) return {};
    if (!contact.imStatusUrl.startsWith(u"http://", Qt::CaseInsensitive)) return {};
    return contact.imStatusUrl + net::UrlEncodeText(contact.authorImAccount);
}

bool AnswerSaysOnline(const QByteArray& body) { return body.contains("online[0]=1"); }

}  // namespace about
