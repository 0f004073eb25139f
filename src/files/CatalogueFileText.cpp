#include "files/CatalogueFileText.h"

#include <unicode/utf8.h>

#include <QStringDecoder>
#include <limits>
#include <optional>

#include "text/Encoding.h"

namespace files {

namespace {

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < static_cast<qsizetype>(prefix.size())) return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != b) return false;
    return true;
}

// Text files hold tabs, line breaks and the odd form feed; other control bytes in numbers mean
// a file of another kind.
bool looksBinary(QByteArrayView bytes) {
    qsizetype controls = 0;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) return true;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A) ++controls;
    }
    return controls > 8 && controls * 100 > bytes.size();
}

struct Utf8Scan {
    bool valid = true;
    int firstUtf8Line = 0;   // first line that is valid UTF-8 and holds a character of 3+ bytes
    int firstOtherLine = 0;  // first line that is not valid UTF-8
};

// Reads the bytes as UTF-8 line by line. A line of GBK text is almost never valid UTF-8 with a
// three-byte character in it (a Chinese character is one in UTF-8), so a file with both kinds
// of lines was put together from files in two encodings.
Utf8Scan scanUtf8(QByteArrayView bytes) {
    Utf8Scan scan;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int line = 1;
    bool lineInvalid = false;
    bool lineWide = false;
    const auto endLine = [&] {
        if (lineInvalid && scan.firstOtherLine == 0) scan.firstOtherLine = line;
        if (!lineInvalid && lineWide && scan.firstUtf8Line == 0) scan.firstUtf8Line = line;
        lineInvalid = lineWide = false;
        ++line;
    };
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            if (s[i] == '\n') endLine();
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            lineInvalid = true;
            scan.valid = false;
        } else if (c >= 0x800) {
            lineWide = true;
        }
    }
    endLine();
    return scan;
}

DecodedText finish(QString text) {
    DecodedText result;
    result.status = text.trimmed().isEmpty() ? DecodedText::Status::Empty : DecodedText::Status::Ok;
    result.text = std::move(text);
    return result;
}

DecodedText withStatus(DecodedText::Status status) {
    DecodedText result;
    result.status = status;
    return result;
}

}  // namespace

DecodedText DecodeCatalogueBytes(QByteArrayView bytes) {
    using Status = DecodedText::Status;
    if (bytes.size() >= std::numeric_limits<int32_t>::max()) return withStatus(Status::Binary);
    // The zip of an .xlsx and the compound file of an .xls.
    if (startsWith(bytes, {'P', 'K', 0x03, 0x04}) ||
        startsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return withStatus(Status::Spreadsheet);
    const bool le = startsWith(bytes, {0xFF, 0xFE});
    if (le || startsWith(bytes, {0xFE, 0xFF})) {
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes.sliced(2));
        if (decoder.hasError() || bytes.size() % 2 != 0) return withStatus(Status::Unknown);
        return finish(std::move(text));
    }
    const bool bom = startsWith(bytes, {0xEF, 0xBB, 0xBF});
    const QByteArrayView body = bom ? bytes.sliced(3) : bytes;
    if (body.isEmpty()) return withStatus(Status::Empty);
    if (looksBinary(body)) return withStatus(Status::Binary);

    const Utf8Scan scan = scanUtf8(body);
    if (scan.valid) return finish(QString::fromUtf8(body));
    if (scan.firstUtf8Line > 0) {
        DecodedText mixed = withStatus(Status::Mixed);
        mixed.utf8Line = scan.firstUtf8Line;
        mixed.otherLine = scan.firstOtherLine;
        return mixed;
    }
    // Strictly: any byte sequence GB18030 does not define fails the whole text.
    if (std::optional<QString> text = text::DecodeTextStrictly(body, "gb18030"))
        return finish(std::move(*text));
    return withStatus(Status::Unknown);
}

}  // namespace files
