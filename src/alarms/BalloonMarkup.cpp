/*
 * Turns the balloons' small markup into rich text. One pattern finds the known tags, the text
 * between them is escaped by `textHtml`, and two counters hold how many fonts and bolds are open,
 * so that the result ends with all of them closed.
 */
#include "alarms/BalloonMarkup.h"

#include <QRegularExpression>

namespace alarms {

namespace {

// Text with its line breaks as <br>.
QString textHtml(QStringView text) {
    // CR LF counts as one break, a lone CR or LF as one each: "a\r\n\nb" gives two. The characters
    // HTML reads as its own are escaped, so they show as typed.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += QStringLiteral("<br>");
        } else if (c == u'\n') {
            out += QStringLiteral("<br>");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else if (c == u' ') {
            out += QStringLiteral("&nbsp;");  // the chime's title starts with a blank
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// `at` is the end of the last tag taken; what lies between it and the next match is text. With
// markup `<font color=red>` and tail "a<b" the result is `<font color="red">a&lt;b</font>`.
QString BalloonMarkupToHtml(QStringView markup, QStringView plainTail) {
    static const QRegularExpression tag(
        QStringLiteral(
            R"re(<(?:font\s+color\s*=\s*"?([A-Za-z]+|#[0-9A-Fa-f]{6})"?\s*|(/font)|(b)|(/b))>)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    int openFonts = 0;
    int openBold = 0;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = tag.globalMatch(markup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += textHtml(markup.sliced(at, m.capturedStart() - at));
        at = m.capturedEnd();
        // The pattern lets only letters or # with six hex digits through, so the colour needs no
        // escaping inside the attribute.
        if (m.hasCaptured(1)) {
            out += QStringLiteral("<font color=\"") + m.captured(1) + QStringLiteral("\">");
            ++openFonts;
        } else if (m.hasCaptured(2)) {
            // An end tag with nothing open is dropped.
            if (openFonts > 0) {
                out += QStringLiteral("</font>");
                --openFonts;
            }
        } else if (m.hasCaptured(3)) {
            out += QStringLiteral("<b>");
            ++openBold;
        } else if (openBold > 0) {
            out += QStringLiteral("</b>");
            --openBold;
        }
    }
    out += textHtml(markup.sliced(at));
    out += textHtml(plainTail);
    // Closed in any order: Qt's reader forgives the nesting, not a missing end.
    for (; openBold > 0; --openBold) out += QStringLiteral("</b>");
    for (; openFonts > 0; --openFonts) out += QStringLiteral("</font>");
    return out;
}

}  // namespace alarms
