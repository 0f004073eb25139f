#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace importer {

// The charset parameter of a Content-Type header value ("text/html; charset=GBK" → "gbk"),
// lower case; empty when there is none.
QByteArray CharsetFromContentType(QByteArrayView contentType);

// The charset a page declares in a <meta> tag near its top (either <meta charset=…> or the
// http-equiv form), lower case; empty when there is none.
QByteArray CharsetFromMeta(QByteArrayView page);

// Decodes `bytes` in `charset`. GBK-family labels, an unknown label and no label at all are
// read as GB18030, the superset of GBK, so every GBK page decodes whatever it claims.
QString DecodeText(QByteArrayView bytes, QByteArrayView charset);

// A fetched page as text: by the charset of its Content-Type header, else of its <meta>, else
// GBK (the marketplace's pages declare none as often as not).
QString DecodePage(QByteArrayView body, QByteArrayView contentTypeHeader);

// The GBK bytes of a text; a character GBK lacks takes its GB18030 four-byte form.
QByteArray EncodeGbk(const QString& text);

}  // namespace importer
