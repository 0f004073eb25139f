#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace importer {

// The charset parameter of a Content-Type header value ("text/html; charset=GBK" → "gbk"),
// lower case; empty when there is none.
QByteArray CharsetFromContentType(QByteArrayView contentType);

// The charset a page declares in a <meta> tag near its top (either <meta charset=…> or the
// http-equiv form), lower case; empty when there is none.
QByteArray CharsetFromMeta(QByteArrayView page);

// Decodes `bytes` in `charset`. GBK-family labels, an unknown label and no label at all are
// read as GB18030, the superset of GBK, so every GBK page decodes whatever it claims. Bytes
// that are not valid in the charset become replacement characters.
QString DecodeText(QByteArrayView bytes, QByteArrayView charset);

// Decodes `bytes` in `charset` only when every byte is valid there; nullopt for an invalid
// byte sequence or a label no converter knows. GBK-family labels are read as GB18030.
std::optional<QString> DecodeTextStrictly(QByteArrayView bytes, QByteArrayView charset);

// A fetched page as text. The first of these that decodes every byte wins: the charset of its
// Content-Type header, the charset of its <meta>, GBK (the marketplace's pages declare none as
// often as not, and servers have been seen to label GBK pages utf-8). A page none of them
// decodes whole is read leniently in the first charset it declares.
QString DecodePage(QByteArrayView body, QByteArrayView contentTypeHeader);

// The GBK bytes of a text; a character GBK lacks takes its GB18030 four-byte form.
QByteArray EncodeGbk(const QString& text);

}  // namespace importer
