#pragma once

#include <QByteArrayView>
#include <QString>

namespace files {

// The text of a catalogue file, its encoding found from its bytes: UTF-8 (with or without a
// byte-order mark), UTF-16 with a byte-order mark (a spreadsheet's "Unicode text"), else GB18030,
// the superset of GBK that Chinese Windows programs write.
struct DecodedText {
    enum class Status {
        Ok,
        Empty,        // no bytes, or nothing but blanks
        Binary,       // not text at all (NUL bytes, control characters)
        Spreadsheet,  // a spreadsheet program's own file (.xlsx, .xls): save it as CSV first
        Mixed,        // lines in UTF-8 beside lines in another encoding
        Unknown,      // neither UTF-8 nor GB18030
    };
    Status status = Status::Unknown;
    QString text;  // without the byte-order mark
    // For Mixed: the first line read as UTF-8 and the first line that is not UTF-8 (1-based).
    int utf8Line = 0;
    int otherLine = 0;
};

// Decodes the whole file. Nothing is guessed: a byte sequence that is not valid in the encoding
// found makes the file Mixed or Unknown, never replacement characters.
DecodedText DecodeCatalogueBytes(QByteArrayView bytes);

}  // namespace files
