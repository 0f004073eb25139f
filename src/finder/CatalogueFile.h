#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>
#include <vector>

#include "finder/CatalogueSearch.h"

// The catalogue in and out of spreadsheet files. Export writes CSV as spreadsheets read it;
// import reads CSV, tab-separated text, or plain text of one link or "name, link" per line.
namespace finder {

// Files larger than this are refused before they are read: a product list of this size holds
// some 400,000 products, and reading it whole costs about three times its size in memory.
inline constexpr qint64 kMaxCatalogueFileBytes = 64 * 1024 * 1024;
// A product name longer than this is no name (the original catalogue's column held 255).
inline constexpr int kMaxNameLength = 255;
inline constexpr int kMaxLinkLength = 2048;

// The header words that name the columns, compared without regard to ASCII case.
const QStringList& NameHeaders();
const QStringList& LinkHeaders();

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
QByteArray CatalogueCsv(int rowCount, const std::function<ProductRow(int)>& row);
// Writes `contents` to `path` whole or not at all. The reason of a failure goes to `error`.
bool WriteCatalogueFile(const QString& path, const QByteArray& contents, QString* error);

// ---- Import ----

// One product read from a file.
struct FileProduct {
    QString name;  // the link when the file gives no name
    QString link;
    int line = 0;
};

struct FileReadResult {
    enum class Status { Read, Stopped, NoLinkColumn, Aborted };
    Status status = Status::Read;
    int products = 0;                  // rows handed to the sink
    std::vector<int> unreadableLines;  // in order
};

// Reads the products of a decoded file and hands each to `sink`, which returns false to abort.
// The name and link columns are found by the header when the first line has one (NameHeaders,
// LinkHeaders; a header without a link column gets the column whose cells are links), else on
// every line by content: the link is the first cell that is one, the name the cells before it
// (or after it). Blank lines are skipped; a line without a readable link, with a name longer
// than kMaxNameLength or with broken quoting is unreadable. `progress` gets the share of the text
// read, in thousandths; `stop` is looked at every few hundred lines.
FileReadResult ReadCatalogueText(QStringView text,
                                 const std::function<bool(const FileProduct&)>& sink,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(int)>& progress = {});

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
        NothingReadable,  // no line held a product that could be stored
        DatabaseFailed,   // error; nothing was stored
    };
    Status status = Status::Imported;
    int added = 0;
    int alreadyThere = 0;  // their link was stored already (or came earlier in the file)
    std::vector<int> unreadableLines;
    qint64 fileBytes = 0;
    int utf8Line = 0;
    int otherLine = 0;
    QString error;
    bool stored() const { return status == Status::Imported; }
};

// Reads the file at `filePath` and adds its products to the catalogue of `databasePath` on a
// connection of its own, in one transaction: every product of the file goes in, or (stopped,
// refused, failed) none. Only a regular file is read, and only when it holds the same bytes
// from the start of the read to its end: a file that another program cuts, extends or rewrites
// meanwhile (a spreadsheet saving over it, a sync tool) would give a cut link or half of two
// versions. Each gets its key from texts::PinyinKeyForName; a product whose link is
// stored already is left out. Meant for a worker thread: `stop` ends it at the next few hundred
// lines, `progress` gets thousandths of the whole work.
FileImportResult ImportCatalogueFile(const QString& filePath, const QString& databasePath,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(int)>& progress = {});

}  // namespace finder
