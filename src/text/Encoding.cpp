#include "text/Encoding.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>
#include <memory>

namespace text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter conv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return conv;
}

bool isGbkFamily(const QByteArray& label) {
    static const char* const labels[] = {
        "gbk",         "gb2312",  "gb_2312",  "gb_2312-80", "x-gbk",   "cp936",  "ms936",
        "windows-936", "chinese", "csgb2312", "iso-ir-58",  "gb18030", "euc-cn", "x-euc-cn"};
    for (const char* l : labels)
        if (label == l) return true;
    return false;
}

QByteArray normalLabel(QByteArrayView charset) { return charset.toByteArray().trimmed().toLower(); }

bool isUtf8(const QByteArray& label) { return label == "utf-8" || label == "utf8"; }

// The converter for a label: GB18030 for the GBK family and for no label; null for a label
// ICU does not know.
Converter converterFor(const QByteArray& label) {
    if (label.isEmpty() || isGbkFamily(label)) return openConverter("GB18030");
    return openConverter(label.constData());
}

// The bytes as UTF-16 through `conv`; nullopt when the converter stops at an invalid byte.
std::optional<QString> toUnicode(UConverter* conv, QByteArrayView bytes) {
    // No single-byte or multi-byte charset yields more UTF-16 units than it has bytes, except
    // GB18030's four-byte forms of supplementary characters, which yield two for four; the
    // retry covers any converter that does more.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(n + 1);
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv);
        n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()),
                          static_cast<int32_t>(out.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(n);
    return out;
}

}  // namespace

QString DecodeText(QByteArrayView bytes, QByteArrayView charset) {
    if (bytes.isEmpty()) return {};
    const QByteArray label = normalLabel(charset);
    if (isUtf8(label)) return QString::fromUtf8(bytes);
    Converter conv = converterFor(label);
    if (!conv) conv = openConverter("GB18030");
    if (!conv) return QString::fromLatin1(bytes);
    return toUnicode(conv.get(), bytes).value_or(QString());
}

std::optional<QString> DecodeTextStrictly(QByteArrayView bytes, QByteArrayView charset) {
    if (bytes.isEmpty()) return QString();
    const QByteArray label = normalLabel(charset);
    if (isUtf8(label)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }
    Converter conv = converterFor(label);
    if (!conv) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return toUnicode(conv.get(), bytes);
}

QByteArray EncodeGbk(const QString& text) {
    if (text.isEmpty()) return {};
    Converter conv = openConverter("GB18030");
    if (!conv) return text.toLatin1();
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(text.utf16()),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return {};
    out.resize(n);
    return out;
}

}  // namespace text
