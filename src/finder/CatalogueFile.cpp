#include "finder/CatalogueFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "finder/CatalogueFileText.h"
#include "finder/CsvReader.h"
#include "text/PinyinKey.h"

namespace finder {

namespace {

// How often the readers look at the stop flag and report progress.
constexpr int kCheckEvery = 256;
constexpr qsizetype kReadChunk = 1 << 20;
// A header without a link column: the column of links is looked for in this many lines.
constexpr int kLookAhead = 1000;
// Up to this many lines a file's products are logged one by one, as the finder's copy folds a
// few thousand changes without a rebuild; past it the copy is built anew.
constexpr qsizetype kLoggedFileLines = 4096;

bool isFormulaStart(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

qsizetype leadingApostrophes(const QString& cell) {
    qsizetype i = 0;
    while (i < cell.size() && cell[i] == u'\'') ++i;
    return i;
}

void appendField(QString& out, const QString& field) {
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r') || field.contains(u'\t') ||
                       (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!quote) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

bool sameWord(const QString& cell, const QStringList& words) {
    const QString trimmed = cell.trimmed();
    return std::any_of(words.begin(), words.end(), [&](const QString& w) {
        return trimmed.compare(w, Qt::CaseInsensitive) == 0;
    });
}

int columnOf(const CsvRecord& header, const QStringList& words) {
    for (size_t i = 0; i < header.fields.size(); ++i)
        if (sameWord(header.fields[i], words)) return static_cast<int>(i);
    return -1;
}

bool isBlank(const CsvRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const QString& f) { return f.trimmed().isEmpty(); });
}

qsizetype codePoints(const QString& text) {
    qsizetype n = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate()) --n;
    return n;
}

QString joined(const std::vector<QString>& fields, size_t from, size_t to, QChar delimiter) {
    QString out;
    for (size_t i = from; i < to; ++i) {
        if (i > from) out += delimiter;
        out += fields[i];
    }
    return out.trimmed();
}

// Turns records into products: by the columns a header named, or by content.
class RowReader {
public:
    RowReader(QChar delimiter, FileReadResult& result) : delimiter_(delimiter), result_(result) {}

    // Looks at the first non-blank record: a header names the columns. False when it is not one.
    bool takeHeader(const CsvRecord& record) {
        const int link = columnOf(record, LinkHeaders());
        const int name = columnOf(record, NameHeaders());
        if (link < 0 && name < 0) return false;
        byColumns_ = true;
        linkColumn_ = link;
        nameColumn_ = name;
        return true;
    }
    bool needsLinkColumn() const { return byColumns_ && linkColumn_ < 0; }
    // The column holding the most links among `records`; false when none holds any.
    bool chooseLinkColumn(const std::vector<CsvRecord>& records) {
        std::vector<int> links;
        for (const CsvRecord& r : records)
            for (size_t i = 0; i < r.fields.size(); ++i)
                if (static_cast<int>(i) != nameColumn_ && IsProductLink(r.fields[i])) {
                    if (links.size() <= i) links.resize(i + 1);
                    ++links[i];
                }
        const auto best = std::max_element(links.begin(), links.end());
        if (best == links.end() || *best == 0) return false;
        linkColumn_ = static_cast<int>(best - links.begin());
        return true;
    }

    // Hands the record's product to `sink`; false when the sink refused it.
    bool take(const CsvRecord& record, const std::function<bool(const FileProduct&)>& sink) {
        if (record.broken) {
            ++dataRecords_;
            ++brokenRecords_;
            result_.unreadableLines.push_back(record.line);
            return true;
        }
        if (isBlank(record)) return true;
        ++dataRecords_;
        FileProduct product;
        product.line = record.line;
        if (byColumns_) {
            const auto column = [&](int i) {
                return i >= 0 && i < static_cast<int>(record.fields.size())
                           ? record.fields[static_cast<size_t>(i)]
                           : QString();
            };
            product.link = column(linkColumn_).trimmed();
            if (!IsProductLink(product.link)) {
                result_.unreadableLines.push_back(record.line);
                return true;
            }
            product.name = column(nameColumn_);
        } else {
            const auto& f = record.fields;
            const auto at = std::find_if(f.begin(), f.end(),
                                         [](const QString& cell) { return IsProductLink(cell); });
            if (at == f.end()) {
                result_.unreadableLines.push_back(record.line);
                return true;
            }
            const auto k = static_cast<size_t>(at - f.begin());
            product.link = at->trimmed();
            product.name = joined(f, 0, k, delimiter_);
            if (product.name.isEmpty()) product.name = joined(f, k + 1, f.size(), delimiter_);
        }
        ++linksSeen_;
        product.name = UnescapeSpreadsheetCell(product.name);
        if (product.name.trimmed().isEmpty()) product.name = product.link;
        if (codePoints(product.name) > kMaxNameLength) {
            result_.unreadableLines.push_back(record.line);
            return true;
        }
        if (!sink(product)) return false;
        ++result_.products;
        return true;
    }
    int linksSeen() const { return linksSeen_; }
    int dataRecords() const { return dataRecords_; }
    int brokenRecords() const { return brokenRecords_; }

private:
    QChar delimiter_;
    FileReadResult& result_;
    bool byColumns_ = false;
    int nameColumn_ = -1;
    int linkColumn_ = -1;
    int linksSeen_ = 0;
    int dataRecords_ = 0;  // non-blank records after the header
    int brokenRecords_ = 0;
};

using ImportStatus = FileImportResult::Status;

enum class WholeRead { Read, Stopped, Failed, Changed };

// Reads `file` from its start to its end in chunks into `bytes`, or with `compare` checks that it
// holds exactly `bytes`. Changed when the file does not hold `size` bytes then (it was cut or
// grew while it was read) or, compared, holds other bytes. `progress` gets the bytes read.
WholeRead readWhole(QFile& file, qint64 size, QByteArray& bytes, const std::atomic<bool>& stop,
                    const std::function<void(qint64)>& progress, bool compare = false) {
    if (!file.seek(0)) return WholeRead::Failed;
    QByteArray chunk;
    qint64 at = 0;
    for (;;) {
        if (stop) return WholeRead::Stopped;
        // One byte more than the file should hold still shows a file that grew.
        const qint64 want = std::min<qint64>(kReadChunk, size + 1 - at);
        char* into;
        if (compare) {
            chunk.resize(static_cast<qsizetype>(want));
            into = chunk.data();
        } else {
            bytes.resize(static_cast<qsizetype>(at + want));
            into = bytes.data() + at;
        }
        const qint64 got = file.read(into, want);
        if (got < 0) return WholeRead::Failed;
        if (compare && std::memcmp(chunk.constData(), bytes.constData() + at,
                                   static_cast<size_t>(std::min(got, size - at))) != 0)
            return WholeRead::Changed;
        at += got;
        if (!compare) bytes.resize(static_cast<qsizetype>(at));
        if (at > size) return WholeRead::Changed;
        if (got == 0) return at == size ? WholeRead::Read : WholeRead::Changed;
        if (progress) progress(at);
    }
}

// Reads the whole of `file`, `size` bytes, into `bytes`, and makes sure that it held them from
// the start of the read to its end. A program that wrote it meanwhile without moving its size (a
// save in place, a sync tool) moved its time, or what a second read gives.
WholeRead readUnchanged(QFile& file, qint64 size, QByteArray& bytes, const std::atomic<bool>& stop,
                        const std::function<void(qint64)>& progress) {
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    if (const WholeRead read = readWhole(file, size, bytes, stop, progress);
        read != WholeRead::Read)
        return read;
    if (file.size() != size || file.fileTime(QFileDevice::FileModificationTime) != modified)
        return WholeRead::Changed;
    return readWhole(file, size, bytes, stop, {}, /*compare=*/true);
}

FileImportResult withStatus(FileImportResult result, ImportStatus status, QString error = {}) {
    result.status = status;
    result.error = std::move(error);
    result.added = result.alreadyThere = 0;
    return result;
}

}  // namespace

const QStringList& NameHeaders() {
    static const QStringList words{QStringLiteral("商品名称"), QStringLiteral("宝贝名称"),
                                   QStringLiteral("标题"), QStringLiteral("name")};
    return words;
}

const QStringList& LinkHeaders() {
    static const QStringList words{QStringLiteral("商品网址"), QStringLiteral("宝贝链接"),
                                   QStringLiteral("链接"),     QStringLiteral("网址"),
                                   QStringLiteral("url"),      QStringLiteral("link"),
                                   QStringLiteral("商品链接")};
    return words;
}

bool IsProductLink(QStringView text) {
    const QStringView link = text.trimmed();
    if (link.size() > kMaxLinkLength) return false;
    if (!link.startsWith(u"http://", Qt::CaseInsensitive) &&
        !link.startsWith(u"https://", Qt::CaseInsensitive))
        return false;
    for (const QChar c : link)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    const QUrl url(link.toString());
    return url.isValid() && !url.host().isEmpty();
}

QString EscapeSpreadsheetCell(const QString& cell) {
    const qsizetype i = leadingApostrophes(cell);
    return i < cell.size() && isFormulaStart(cell[i]) ? u'\'' + cell : cell;
}

QString UnescapeSpreadsheetCell(const QString& cell) {
    const qsizetype i = leadingApostrophes(cell);
    return i > 0 && i < cell.size() && isFormulaStart(cell[i]) ? cell.mid(1) : cell;
}

QByteArray CatalogueCsv(int rowCount, const std::function<ProductRow(int)>& row) {
    QString text;
    text.reserve(qsizetype(rowCount) * 96 + 32);
    text += QStringLiteral("商品名称,商品网址,拼音\r\n");
    for (int r = 0; r < rowCount; ++r) {
        const ProductRow product = row(r);
        appendField(text, EscapeSpreadsheetCell(product.name));
        text += u',';
        appendField(text, EscapeSpreadsheetCell(product.link));
        text += u',';
        appendField(text, EscapeSpreadsheetCell(product.key));
        text += QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteCatalogueFile(const QString& path, const QByteArray& contents, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

FileReadResult ReadCatalogueText(QStringView text,
                                 const std::function<bool(const FileProduct&)>& sink,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(int)>& progress) {
    FileReadResult result;
    const QChar delimiter = DetectDelimiter(text);
    CsvReader reader(text, delimiter);
    RowReader rows(delimiter, result);
    const auto report = [&] {
        if (progress && !text.isEmpty())
            progress(static_cast<int>(reader.position() * 1000 / text.size()));
    };

    CsvRecord record;
    bool headerLooked = false;
    // Without a header the link column is chosen from the first lines' content; those lines wait
    // for it, then go in. False (with the status set) when none holds links, or the sink refused.
    std::vector<CsvRecord> ahead;
    const auto settleLinkColumn = [&] {
        if (!rows.chooseLinkColumn(ahead)) {
            result.status = FileReadResult::Status::NoLinkColumn;
            return false;
        }
        for (const CsvRecord& r : ahead) {
            if (!rows.take(r, sink)) {
                result.status = FileReadResult::Status::Aborted;
                return false;
            }
        }
        ahead.clear();
        return true;
    };
    for (int n = 1;; ++n) {
        if (n % kCheckEvery == 0) {
            if (stop) {
                result.status = FileReadResult::Status::Stopped;
                return result;
            }
            report();
        }
        if (!reader.next(record)) break;
        if (!headerLooked && !record.broken && !isBlank(record)) {
            headerLooked = true;
            if (rows.takeHeader(record)) continue;
        }
        if (rows.needsLinkColumn()) {
            ahead.push_back(record);
            if (static_cast<int>(ahead.size()) < kLookAhead) continue;
            if (!settleLinkColumn()) return result;
            continue;
        }
        if (!rows.take(record, sink)) {
            result.status = FileReadResult::Status::Aborted;
            return result;
        }
    }
    if (rows.needsLinkColumn() && !settleLinkColumn()) return result;
    // A header alone holds no products, and broken lines may hide the links; lines that are
    // whole and without a single link hold no link column.
    if (rows.linksSeen() == 0 && rows.dataRecords() > 0 && rows.brokenRecords() == 0)
        result.status = FileReadResult::Status::NoLinkColumn;
    if (progress) progress(1000);
    return result;
}

FileImportResult ImportCatalogueFile(const QString& filePath, const QString& databasePath,
                                     const std::atomic<bool>& stop,
                                     const std::function<void(int)>& progress) {
    FileImportResult result;
    int reported = -1;
    const auto report = [&](int permille) {
        if (!progress || permille == reported) return;
        reported = permille;
        progress(permille);
    };

    // Reading: the first tenth of the work. Only a regular file is read: a pipe would hold the
    // read for ever (and with it the end of the program, which waits for this thread), and a
    // device may have no end.
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile())
        return withStatus(result, ImportStatus::FileUnreadable,
                          info.isDir()
                              ? QStringLiteral("这是一个文件夹，不是文件。")
                              : QStringLiteral("这不是普通文件，是设备、管道之类的特殊文件。"));
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // The usual causes in the user's words; the system's otherwise.
        return withStatus(result, ImportStatus::FileUnreadable,
                          !info.exists()       ? QStringLiteral("文件不存在。")
                          : !info.isReadable() ? QStringLiteral("没有读取这个文件的权限。")
                                               : file.errorString());
    }
    result.fileBytes = file.size();
    if (result.fileBytes > kMaxCatalogueFileBytes)
        return withStatus(result, ImportStatus::TooLarge);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(result.fileBytes) + 1);  // the byte that shows growth
    switch (readUnchanged(file, result.fileBytes, bytes, stop, [&](qint64 read) {
        if (result.fileBytes > 0)
            report(static_cast<int>(std::min<qint64>(read * 100 / result.fileBytes, 100)));
    })) {
        case WholeRead::Read:
            break;
        case WholeRead::Stopped:
            return withStatus(result, ImportStatus::Stopped);
        case WholeRead::Failed:
            return withStatus(result, ImportStatus::FileUnreadable, file.errorString());
        case WholeRead::Changed:
            return withStatus(result, ImportStatus::ChangedWhileRead);
    }
    file.close();

    DecodedText decoded = DecodeCatalogueBytes(bytes);
    bytes = QByteArray();  // the text alone from here on
    report(150);
    switch (decoded.status) {
        case DecodedText::Status::Ok:
            break;
        case DecodedText::Status::Empty:
            return withStatus(result, ImportStatus::Empty);
        case DecodedText::Status::Binary:
            return withStatus(result, ImportStatus::Binary);
        case DecodedText::Status::Spreadsheet:
            return withStatus(result, ImportStatus::Spreadsheet);
        case DecodedText::Status::Mixed:
            result.utf8Line = decoded.utf8Line;
            result.otherLine = decoded.otherLine;
            return withStatus(result, ImportStatus::MixedEncoding);
        case DecodedText::Status::Unknown:
            return withStatus(result, ImportStatus::UnknownEncoding);
    }
    if (stop) return withStatus(result, ImportStatus::Stopped);

    db::Database db;
    if (!db.OpenDatabase(databasePath) || !db.isWritable())
        return withStatus(
            result, ImportStatus::DatabaseFailed,
            db.isOpen() ? QStringLiteral("数据库是只读的") : QStringLiteral("无法打开数据库"));
    db::Transaction transaction(db);
    if (!transaction.active())
        return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    // A large file goes in without the change log, whose copy would be built anew anyway; a
    // small one is logged, so that the finder's copy takes it in at once. Made before the insert
    // is prepared: setting the triggers aside changes the schema.
    std::optional<db::BulkCatalogueChange> bulk;
    if (decoded.text.count(u'\n') >= kLoggedFileLines) {
        bulk.emplace(db);
        if (!bulk->active())
            return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    }
    // A link stored before, or earlier in this file, is there already.
    const db::Statement insert =
        db::prepare(db.handle(),
                    "insert into 找链接 (商品名称, 拼音, 商品网址) select ?1, ?2, ?3"
                    " where not exists (select 1 from 找链接 where 商品网址=?3)");
    if (!insert) return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    sqlite3_stmt* stmt = insert.get();
    QString dbError;
    const auto store = [&](const FileProduct& product) {
        const QByteArray name = product.name.toUtf8();
        const QByteArray key = texts::PinyinKeyForName(product.name).toUtf8();
        const QByteArray link = product.link.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, link.constData(), static_cast<int>(link.size()), SQLITE_STATIC);
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        if (done)
            ++(db.changes() > 0 ? result.added : result.alreadyThere);
        else
            dbError = db.lastError();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return done;
    };
    const FileReadResult read = ReadCatalogueText(
        decoded.text, store, stop, [&](int permille) { report(150 + permille * 85 / 100); });
    result.unreadableLines = read.unreadableLines;
    switch (read.status) {
        case FileReadResult::Status::Read:
            break;
        case FileReadResult::Status::Stopped:
            return withStatus(result, ImportStatus::Stopped);
        case FileReadResult::Status::NoLinkColumn:
            return withStatus(result, ImportStatus::NoLinkColumn);
        case FileReadResult::Status::Aborted:
            return withStatus(result, ImportStatus::DatabaseFailed, dbError);
    }
    if (result.added + result.alreadyThere == 0)
        return withStatus(result, ImportStatus::NothingReadable);
    // The last moment a stop can still keep the catalogue as it was.
    if (stop) return withStatus(result, ImportStatus::Stopped);
    if ((bulk && !bulk->finish()) || !transaction.commit())
        return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    result.status = ImportStatus::Imported;
    report(1000);
    return result;
}

}  // namespace finder
