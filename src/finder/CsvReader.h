#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace finder {

// One record of a delimited text file.
struct CsvRecord {
    std::vector<QString> fields;
    int line = 0;         // the physical line it starts on, from 1
    bool broken = false;  // its quoting is broken; fields is empty
};

// Reads CSV as RFC 4180 writes it (fields in double quotes may hold delimiters, line breaks and
// doubled quotes), and the looser text spreadsheets and people write: lines ending in CR LF, LF
// or CR; blanks around an unquoted field dropped; a quote inside an unquoted field taken as it
// stands. A quoted field that never closes, or whose closing quote is followed by anything but
// the delimiter or the end of the line, breaks its record: the record is reported on its first
// line and reading goes on with the line after it, so one bad line costs only itself.
class CsvReader {
public:
    CsvReader(QStringView text, QChar delimiter) : text_(text), delimiter_(delimiter) {}

    // The next record; false at the end of the text.
    bool next(CsvRecord& record);
    // How far the reading has come, in UTF-16 units of the text.
    qsizetype position() const { return pos_; }

private:
    bool lineBreakAt(qsizetype at) const;
    // Moves past the line break at `pos_`, if there is one.
    void skipLineBreak();
    void countLines(qsizetype from, qsizetype to);

    QStringView text_;
    QChar delimiter_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

// The delimiter of a file: a tab when its first non-empty line has one outside quotes, else a
// comma.
QChar DetectDelimiter(QStringView text);

}  // namespace finder
