#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace files {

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

// The delimiter of a file: a tab when the first of its first ten non-empty lines that holds a
// tab or a comma outside quotes holds a tab, else a comma. Lines before it (a seller tool's
// "version 1.00") hold neither.
QChar DetectDelimiter(QStringView text);

// Where the catalogue's rows come from: the records of a delimited text, or the rows of a
// workbook's sheet.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The next record; false at the end, or when the source failed (see failed()).
    virtual bool next(CsvRecord& record) = 0;
    // How far the reading has come, in thousandths.
    virtual int permille() const = 0;
    // Why the reading ended early; empty when it reached the end.
    virtual QString failed() const { return {}; }
};

// The records of a delimited text, which must outlive it.
class CsvSource : public RecordSource {
public:
    CsvSource(QStringView text, QChar delimiter) : reader_(text, delimiter), size_(text.size()) {}
    bool next(CsvRecord& record) override { return reader_.next(record); }
    int permille() const override {
        return size_ > 0 ? static_cast<int>(reader_.position() * 1000 / size_) : 1000;
    }

private:
    CsvReader reader_;
    qsizetype size_;
};

}  // namespace files
