#pragma once

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "files/CsvReader.h"

// Excel workbooks (.xlsx, Office Open XML): a zip of XML parts, read with the zip archive of
// WorkbookZip.h and QXmlStreamReader. No library in Debian reads them from C++; what the
// catalogue needs is the text each cell shows, row by row, which is this much code.
namespace files {

// A part that unpacks to more than this is refused before it is unpacked: a sheet is read as
// it unpacks and costs time, shared strings are kept and cost memory. A sheet of 10^5 products
// with twenty columns unpacks to some 60 MB; a zip bomb (a sheet of millions of empty cells)
// packs gigabytes into a few megabytes.
inline constexpr qint64 kMaxSheetBytes = 256 * 1024 * 1024;
inline constexpr qint64 kMaxSharedStringsBytes = 128 * 1024 * 1024;
// The other parts (the workbook, relationships) are small.
inline constexpr qint64 kMaxWorkbookPartBytes = 16 * 1024 * 1024;
// Excel's own limit; a cell beyond it is no cell of a sheet.
inline constexpr int kMaxWorkbookColumns = 16384;

// What a file's first bytes say it is: a zip (an .xlsx, or another zip), a compound file (an
// .xls, or another Office 97-2003 file), or a compound file that holds an encrypted workbook.
enum class SpreadsheetKind { None, Zip, CompoundFile, EncryptedWorkbook };
SpreadsheetKind SpreadsheetKindOf(QByteArrayView bytes);

struct WorkbookProblem {
    enum class Kind {
        None,
        NotWorkbook,  // a zip, but not of a workbook
        Damaged,      // detail says what is wrong, in the user's words
        TooLarge,     // part (the sheet's name, or what the part is) unpacks to bytes > limit
        Unsupported,  // this build reads no zip archives
        Stopped,
    };
    Kind kind = Kind::None;
    QString detail;
    QString part;
    qint64 bytes = 0;
    qint64 limit = 0;
};

// The text a number cell shows in Excel's General format: at most 15 significant digits,
// without exponent, trailing zeros or a trailing point (6.66928944715E+11 shows 666928944715,
// 12.50 shows 12.5). Text that is not a number is given back as it is.
QString WorkbookNumberText(QStringView value);

// Undoes the _xHHHH_ escapes of characters that XML cannot carry (_x005F_ for a "_").
QString UnescapeWorkbookText(const QString& text);

// A workbook held in memory: its worksheets in the workbook's order, and the rows of each, as
// records whose fields are the cells as they show (shared and inline strings, numbers as
// WorkbookNumberText, a formula's last value) and whose line is the row's number. Rows without
// a cell are left out.
class Workbook {
public:
    // Opens the workbook in `bytes`, which must outlive it, and reads its shared strings.
    // nullptr with `problem` set when it cannot be read.
    static std::unique_ptr<Workbook> open(QByteArrayView bytes, const std::atomic<bool>& stop,
                                          WorkbookProblem& problem);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int sheetCount() const;
    QString sheetName(int sheet) const;
    // How many rows the sheet says it holds (or about, from its size).
    qint64 sheetRowsAbout(int sheet) const;
    // The rows of `sheet`, read as it unpacks; the workbook must outlive it, and only the last
    // one made may be read. nullptr with `problem` set when the sheet cannot be read. A read
    // that fails later ends the rows, and failed() says why; `stop` ends it too.
    std::unique_ptr<RecordSource> rows(int sheet, const std::atomic<bool>& stop,
                                       WorkbookProblem& problem);

    // What the workbook holds; Workbook.cpp's own.
    struct Data;

private:
    explicit Workbook(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d_;
};

// Whether this build reads workbooks.
bool CanReadWorkbooks();

}  // namespace files
