#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Text in the legacy encodings it crosses the program's edge in (shop pages, catalogue files),
// through ICU's converters on every platform; the one place the program decodes or encodes GBK.
namespace text {

// Decodes `bytes` in `charset`. GBK-family labels, an unknown label and no label at all are
// read as GB18030, the superset of GBK, so every GBK page decodes whatever it claims. Bytes
// that are not valid in the charset become replacement characters.
QString DecodeText(QByteArrayView bytes, QByteArrayView charset);

// Decodes `bytes` in `charset` only when every byte is valid there; nullopt for an invalid
// byte sequence or a label no converter knows. GBK-family labels are read as GB18030.
std::optional<QString> DecodeTextStrictly(QByteArrayView bytes, QByteArrayView charset);

// The GBK bytes of a text; a character GBK lacks takes its GB18030 four-byte form.
QByteArray EncodeGbk(const QString& text);

}  // namespace text
