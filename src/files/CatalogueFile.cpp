/*
 * Holds the tests and word lists that decide what a cell is, and turns product rows into CSV
 * bytes. On export each cell passes through EscapeSpreadsheetCell and then appendField, so an
 * added apostrophe ends up inside the quotes. CatalogueCsv only builds the bytes;
 * WriteCatalogueFile puts them on disk.
 */
#include "files/CatalogueFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

// The catalogue out to CSV, and what names a column, an item number and a product link.
namespace files {

namespace {

bool isFormulaStart(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Returns cell.size() for a cell of nothing but apostrophes, or an empty one, so callers must
// compare it with the size before they look at the character there.
qsizetype leadingApostrophes(const QString& cell) {
    qsizetype i = 0;
    while (i < cell.size() && cell[i] == u'\'') ++i;
    return i;
}

void appendField(QString& out, const QString& field) {
    // The isEmpty test must come first: front() and back() may not be called on an empty string.
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r') || field.contains(u'\t') ||
                       (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        // A quote inside is written twice: a"b goes out as "a""b".
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

}  // namespace

const QStringList& NameHeaders() {
    // "title": the English header of a seller tool's export.
    static const QStringList words{QStringLiteral("商品名称"), QStringLiteral("宝贝名称"),
                                   QStringLiteral("标题"),     QStringLiteral("宝贝标题"),
                                   QStringLiteral("商品标题"), QStringLiteral("name"),
                                   QStringLiteral("title")};
    return words;
}

const QStringList& LinkHeaders() {
    static const QStringList words{QStringLiteral("商品网址"), QStringLiteral("宝贝链接"),
                                   QStringLiteral("链接"),     QStringLiteral("网址"),
                                   QStringLiteral("url"),      QStringLiteral("link"),
                                   QStringLiteral("商品链接")};
    return words;
}

const QStringList& ItemIdHeaders() {
    // Compared without regard to ASCII case, 商品ID is also 商品id.
    static const QStringList words{QStringLiteral("商品ID"), QStringLiteral("宝贝ID"),
                                   QStringLiteral("num_iid"), QStringLiteral("item_id")};
    return words;
}

QString ItemIdOf(QStringView cell) {
    // ="123456" has 9 characters, so sliced(2, 6) leaves 123456.
    QStringView id = cell.trimmed();
    // How spreadsheets are made to keep a long number as text.
    if (id.size() > 3 && id.startsWith(u"=\"") && id.endsWith(u'"'))
        id = id.sliced(2, id.size() - 3);
    else if (id.startsWith(u'\''))
        id = id.sliced(1);
    if (id.size() < 6 || id.size() > 20) return {};
    // Compared with ASCII digits, since QChar::isDigit would also take full-width ones.
    for (const QChar c : id)
        if (c < u'0' || c > u'9') return {};
    return id.toString();
}

QString ItemLinkFromId(QStringView id) {
    return QStringLiteral("https://item.taobao.com/item.htm?id=") + id;
}

QString ItemLinkFromIdOverHttp(QStringView id) {
    return QStringLiteral("http://item.taobao.com/item.htm?id=") + id;
}

bool IsProductLink(QStringView text) {
    const QStringView link = text.trimmed();
    if (link.size() > kMaxLinkLength) return false;
    if (!link.startsWith(u"http://", Qt::CaseInsensitive) &&
        !link.startsWith(u"https://", Qt::CaseInsensitive))
        return false;
    // The ends are trimmed already, so this refuses blanks inside the link, which QUrl's tolerant
    // parsing would let through.
    for (const QChar c : link)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    const QUrl url(link.toString());
    return url.isValid() && !url.host().isEmpty();
}

QString EscapeSpreadsheetCell(const QString& cell) {
    // The whole run of apostrophes is looked past: =1 becomes '=1 and '=1 becomes ''=1, while 'abc
    // stays as it is.
    const qsizetype i = leadingApostrophes(cell);
    return i < cell.size() && isFormulaStart(cell[i]) ? u'\'' + cell : cell;
}

QString UnescapeSpreadsheetCell(const QString& cell) {
    const qsizetype i = leadingApostrophes(cell);
    // Without i > 0 a bare =1 from another program's file would lose its first character.
    return i > 0 && i < cell.size() && isFormulaStart(cell[i]) ? cell.mid(1) : cell;
}

QByteArray CatalogueCsv(int rowCount, const std::function<search::ProductRow(int)>& row) {
    QString text;
    // Widened before multiplying, so that a large rowCount can't overflow int.
    text.reserve(qsizetype(rowCount) * 96 + 32);
    text += QStringLiteral("商品名称,商品网址,拼音\r\n");
    for (int r = 0; r < rowCount; ++r) {
        const search::ProductRow product = row(r);
        appendField(text, EscapeSpreadsheetCell(product.name));
        text += u',';
        appendField(text, EscapeSpreadsheetCell(product.link));
        text += u',';
        appendField(text, EscapeSpreadsheetCell(product.key));
        text += QStringLiteral("\r\n");
    }
    // The mark goes in front as bytes, after the conversion; Excel needs it to take the file as
    // UTF-8.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteCatalogueFile(const QString& path, const QByteArray& contents, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces `path` only in commit(), so a failed open
    // or short write leaves an existing file untouched. `error` must not be null.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace files
