#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>
#include <vector>

#include "files/CsvReader.h"
#include "search/CatalogueSearch.h"

// The catalogue in and out of spreadsheet files. Export writes CSV as spreadsheets read it (and
// workbooks, WorkbookExport.h); import reads CSV, tab-separated text, plain text of one link or
// "name, link" per line, and workbooks (Workbook.h).
namespace files {

class Workbook;
struct WorkbookProblem;

// Files larger than this are refused before they are read: a product list of this size holds
// some 400,000 products, and reading it whole costs about three times its size in memory.
inline constexpr qint64 kMaxCatalogueFileBytes = 64 * 1024 * 1024;
// A product name longer than this is no name: a shop's titles are a few dozen characters, and a
// cell of hundreds is a file read in the wrong columns.
inline constexpr int kMaxNameLength = 255;
inline constexpr int kMaxLinkLength = 2048;

// The header words that name the columns, compared without regard to ASCII case.
const QStringList& NameHeaders();
const QStringList& LinkHeaders();
// The columns of the marketplace's item numbers, which seller exports carry instead of links.
const QStringList& ItemIdHeaders();

// Whether `record` is a header: it names a name column and a link or an item-ID column.
bool NamesProductColumns(const CsvRecord& record);

// The item number a cell holds: 6 to 20 digits (as a spreadsheet may keep them as text: after an
// apostrophe, or as ="…"); empty when it holds none.
QString ItemIdOf(QStringView cell);
// The product page of an item number, the form of the links the shop's own pages give.
QString ItemLinkFromId(QStringView id);
// The same page as the shop import may have stored it, over plain http.
QString ItemLinkFromIdOverHttp(QStringView id);

// Whether `text` is a product link: http:// or https://, a host, no blanks, at most
// kMaxLinkLength characters.
bool IsProductLink(QStringView text);

// A spreadsheet runs a cell that starts with = + - @ (or a tab or CR) as a formula, and a product
// name comes from a shop's pages: such a cell is written with a leading apostrophe, which
// spreadsheets show as text. Names that already start with apostrophes before such a character
// get one more, so reading a file back takes exactly one off: the round trip is exact.
QString EscapeSpreadsheetCell(const QString& cell);
QString UnescapeSpreadsheetCell(const QString& cell);

// ---- Export ----

// The rows as a CSV file: UTF-8 with a byte-order mark, header 商品名称,商品网址,拼音, CR LF line
// ends, RFC 4180 quoting (a field with a comma, a quote, a line break or blanks at its ends is
// quoted, quotes doubled).
QByteArray CatalogueCsv(int rowCount, const std::function<search::ProductRow(int)>& row);
// Writes `contents` to `path` whole or not at all. The reason of a failure goes to `error`.
bool WriteCatalogueFile(const QString& path, const QByteArray& contents, QString* error);

// ---- Import ----

// One product read from a file.
struct FileProduct {
    QString name;  // the link when the file gives no name
    QString link;
    int line = 0;
    bool fromId = false;  // the link was made from the item's number (ItemLinkFromId)
};

struct FileReadResult {
    enum class Status { Read, Stopped, NoLinkColumn, Aborted, SourceFailed };
    Status status = Status::Read;
    int products = 0;                  // rows handed to the sink
    std::vector<int> unreadableLines;  // in order
    int headerLine = 0;                // 0: the file has no header
    std::vector<int> skippedLines;     // lines before the header, which were not read
    std::vector<int> headerLines;      // the header's column names again further down
    int linksFromIds = 0;              // products whose link was made from their item number
    QString failure;                   // SourceFailed: what the source said
};

// How the cells of a source are taken.
struct RecordRules {
    // Joins the cells of a name that a line without a header spreads over several.
    QChar joiner = u',';
    // Names carry the leading apostrophe of EscapeSpreadsheetCell (text files; a workbook's
    // cells are typed and need none).
    bool spreadsheetEscapes = true;
};

// Reads the products of `source` and hands each to `sink`, which returns false to abort.
// The header is the first of the first ten non-blank lines that names a name column and a link
// or item-ID column (NamesProductColumns); the lines before it are skipped. Without one, a
// first line that names any of these columns is the header. A header without a link column
// gets the column whose cells are links, else its item-ID column, else the column that holds an
// item number in every line (the one with most different numbers); links are made from the
// numbers (ItemLinkFromId). A line of a header's column names further down is skipped. Without a
// header the columns are found on every line by content: the link is the first cell that is
// one, the name the cells before it (or after it); a file without links whose lines all hold an
// item number in one column gets its links from those. Blank lines are skipped; a line without
// a readable link, with a name longer than kMaxNameLength or with broken quoting is unreadable.
// `progress` gets the share read, in thousandths; `stop` is looked at every few hundred lines.
FileReadResult ReadCatalogueRecords(RecordSource& source, const RecordRules& rules,
                                    const std::function<bool(const FileProduct&)>& sink,
                                    const std::atomic<bool>& stop,
                                    const std::function<void(int)>& progress = {});
// The same for a decoded text file: CSV or tab-separated, as DetectDelimiter finds.
FileReadResult ReadCatalogueText(QStringView text,
                                 const std::function<bool(const FileProduct&)>& sink,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(int)>& progress = {});

// The sheet of `workbook` to read products from: the first whose first ten non-blank rows hold a
// header (NamesProductColumns), else the first that holds a cell; -1 when none does, or (with
// `problem` set) when a sheet could not be read.
int ChooseWorkbookSheet(Workbook& workbook, const std::atomic<bool>& stop,
                        WorkbookProblem& problem);

struct FileImportResult {
    enum class Status {
        Imported,
        Stopped,           // stopped by the user: nothing was stored
        TooLarge,          // larger than kMaxCatalogueFileBytes
        FileUnreadable,    // the file could not be opened or read (error)
        ChangedWhileRead,  // its size, time or bytes moved while it was read
        Empty,
        Binary,
        Spreadsheet,
        MixedEncoding,  // utf8Line, otherLine
        UnknownEncoding,
        NoLinkColumn,
        NothingReadable,      // no line held a product that could be stored
        DatabaseFailed,       // error; nothing was stored
        OldWorkbook,          // an Excel 97-2003 .xls (or another program's compound file)
        EncryptedWorkbook,    // a workbook with a password to open it
        NotWorkbook,          // a zip that is not an .xlsx (an .xlsb, an .ods, an archive)
        WorkbookDamaged,      // error
        WorkbookTooLarge,     // a part unpacks to unpackedBytes, more than unpackedLimit
        WorkbookUnsupported,  // this build reads no workbooks
        EmptyWorkbook,        // no sheet holds a cell
    };
    Status status = Status::Imported;
    int added = 0;
    int alreadyThere = 0;  // their link was stored already (or came earlier in the file)
    std::vector<int> unreadableLines;
    int headerLine = 0;
    std::vector<int> skippedLines;  // before the header
    std::vector<int> headerLines;   // repeated header lines
    int linksFromIds = 0;
    qint64 fileBytes = 0;
    int utf8Line = 0;
    int otherLine = 0;
    // Workbooks: the sheet read, of how many; a part too large.
    QString sheetName;
    int sheetCount = 0;
    qint64 unpackedBytes = 0;
    qint64 unpackedLimit = 0;
    QString error;
    bool stored() const { return status == Status::Imported; }
};

// Reads the file at `filePath` and adds its products to the catalogue of `databasePath` on a
// connection of its own, in one transaction: every product of the file goes in, or (stopped,
// refused, failed) none. A workbook (.xlsx) is read from the sheet ChooseWorkbookSheet picks;
// an .xls is refused. Only a regular file is read, and only when it holds the same bytes
// from the start of the read to its end: a file that another program cuts, extends or rewrites
// meanwhile (a spreadsheet saving over it, a sync tool) would give a cut link or half of two
// versions. Each gets its key from text::PinyinKeyForName; a product whose link is
// stored already is left out (for a link made from an item number, also its http form). Meant for a
// worker thread: `stop` ends it at the next few hundred lines, `progress` gets thousandths of the
// whole work.
FileImportResult ImportCatalogueFile(const QString& filePath, const QString& databasePath,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(int)>& progress = {});

}  // namespace files
