#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace net {

// The charset parameter of a Content-Type header value ("text/html; charset=GBK" → "gbk"),
// lower case; empty when there is none.
QByteArray CharsetFromContentType(QByteArrayView contentType);

// The charset a page declares in a <meta> tag near its top (either <meta charset=…> or the
// http-equiv form), lower case; empty when there is none.
QByteArray CharsetFromMeta(QByteArrayView page);

// A fetched page as text. The first of these that decodes every byte wins: the charset of its
// Content-Type header, the charset of its <meta>, GBK (the marketplace's pages declare none as
// often as not, and servers have been seen to label GBK pages utf-8). A page none of them
// decodes whole is read leniently in the first charset it declares.
QString DecodePage(QByteArrayView body, QByteArrayView contentTypeHeader);

}  // namespace net
