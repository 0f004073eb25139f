#include "net/PageText.h"

#include "text/Encoding.h"

namespace net {

namespace {

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

// The token after "charset" (spaces, "=", spaces, an optional quote) starting at `from`, or
// empty when the text there is not of that form.
QByteArray charsetTokenAt(QByteArrayView text, qsizetype from) {
    qsizetype i = from;
    auto skipSpaces = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipSpaces();
    if (i >= text.size() || text[i] != '=') return {};
    ++i;
    skipSpaces();
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;
    const qsizetype start = i;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    return text.sliced(start, i - start).toByteArray().toLower();
}

}  // namespace

QByteArray CharsetFromContentType(QByteArrayView contentType) {
    const QByteArray lower = contentType.toByteArray().toLower();
    const qsizetype at = lower.indexOf("charset");
    if (at < 0) return {};
    return charsetTokenAt(lower, at + 7);
}

QByteArray CharsetFromMeta(QByteArrayView page) {
    // The declaration belongs in the head; looking further would let a product name that
    // happens to say "charset=" change how a page is read.
    constexpr qsizetype kHeadBytes = 8192;
    const QByteArray head = page.first(std::min(page.size(), kHeadBytes)).toByteArray().toLower();
    qsizetype pos = 0;
    while ((pos = head.indexOf("<meta", pos)) >= 0) {
        const qsizetype end = head.indexOf('>', pos);
        const QByteArrayView tag =
            QByteArrayView(head).sliced(pos, (end < 0 ? head.size() : end) - pos);
        qsizetype at = 0;
        while ((at = tag.indexOf(QByteArrayView("charset"), at)) >= 0) {
            const QByteArray token = charsetTokenAt(tag, at + 7);
            if (!token.isEmpty()) return token;
            at += 7;
        }
        if (end < 0) break;
        pos = end;
    }
    return {};
}

QString DecodePage(QByteArrayView body, QByteArrayView contentTypeHeader) {
    if (body.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(body.sliced(3));
    const QByteArray declared[] = {CharsetFromContentType(contentTypeHeader), CharsetFromMeta(body),
                                   QByteArray("gbk")};
    for (const QByteArray& charset : declared) {
        if (charset.isEmpty()) continue;
        if (std::optional<QString> text = text::DecodeTextStrictly(body, charset)) return *text;
    }
    // Nothing reads every byte: a page with a few broken bytes, read as it says it is.
    for (const QByteArray& charset : declared)
        if (!charset.isEmpty()) return text::DecodeText(body, charset);
    return {};
}

}  // namespace net
