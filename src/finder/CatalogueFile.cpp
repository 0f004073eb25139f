#include "finder/CatalogueFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "finder/CatalogueFileText.h"
#include "finder/CsvReader.h"
#include "finder/Workbook.h"
#include "platform/RegularFile.h"
#include "text/PinyinKey.h"

namespace finder {

namespace {

// How often the readers look at the stop flag and report progress.
constexpr int kCheckEvery = 256;
constexpr qsizetype kReadChunk = 1 << 20;
// The header is looked for in this many non-blank lines.
constexpr int kHeaderLines = 10;
// A header without a link column: the column of links is looked for in this many lines, or in
// the lines that hold this many cells.
constexpr int kLookAhead = 1000;
constexpr qsizetype kLookAheadCells = qsizetype(1) << 21;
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

QString cellAt(const CsvRecord& record, int i) {
    return i >= 0 && i < static_cast<int>(record.fields.size())
               ? record.fields[static_cast<size_t>(i)]
               : QString();
}

// Turns records into products: by the columns a header named, or by content.
class RowReader {
public:
    RowReader(const RecordRules& rules, FileReadResult& result) : rules_(rules), result_(result) {}

    // Takes `record` as the header when it names a column. False when it names none.
    bool takeHeader(const CsvRecord& record) {
        const int link = columnOf(record, LinkHeaders());
        const int name = columnOf(record, NameHeaders());
        const int id = columnOf(record, ItemIdHeaders());
        if (link < 0 && name < 0 && id < 0) return false;
        byColumns_ = true;
        linkColumn_ = link;
        nameColumn_ = name;
        idColumn_ = id;
        result_.headerLine = record.line;
        return true;
    }
    // What the header left open is settled from the first lines: the column of links (without a
    // header: whether there are links at all).
    bool needsLookAhead() const { return !settled_ && (!byColumns_ || linkColumn_ < 0); }
    // Settles the columns from `records`. False when a header names no column of links or item
    // numbers and no column holds any.
    bool settle(const std::vector<CsvRecord>& records) {
        settled_ = true;
        if (!byColumns_) {
            const bool anyLink =
                std::any_of(records.begin(), records.end(), [](const CsvRecord& r) {
                    return std::any_of(r.fields.begin(), r.fields.end(),
                                       [](const QString& f) { return IsProductLink(f); });
                });
            // Without links the lines are read by content all the same, and say so at the end.
            if (!anyLink) idColumn_ = idColumnByContent(records);
            return true;
        }
        if (chooseLinkColumn(records)) return true;
        if (idColumn_ < 0) idColumn_ = idColumnByContent(records);
        return idColumn_ >= 0;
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
        FileProduct product;
        product.line = record.line;
        if (byColumns_) {
            product.link = cellAt(record, linkColumn_).trimmed();
            if (!IsProductLink(product.link)) {
                const QString id = ItemIdOf(cellAt(record, idColumn_));
                if (id.isEmpty()) {
                    if (repeatsHeader(record)) {
                        result_.headerLines.push_back(record.line);
                        return true;
                    }
                    ++dataRecords_;
                    unreadable(record);
                    return true;
                }
                product.link = ItemLinkFromId(id);
                product.fromId = true;
            }
            ++dataRecords_;
            product.name = cellAt(record, nameColumn_);
        } else if (idColumn_ >= 0) {
            ++dataRecords_;
            const QString id = ItemIdOf(cellAt(record, idColumn_));
            if (id.isEmpty()) {
                unreadable(record);
                return true;
            }
            product.link = ItemLinkFromId(id);
            product.fromId = true;
            const auto k = static_cast<size_t>(idColumn_);
            product.name = joined(record.fields, 0, std::min(k, record.fields.size()));
            if (product.name.isEmpty() && k < record.fields.size())
                product.name = joined(record.fields, k + 1, record.fields.size());
        } else {
            ++dataRecords_;
            const auto& f = record.fields;
            const auto at = std::find_if(f.begin(), f.end(),
                                         [](const QString& cell) { return IsProductLink(cell); });
            if (at == f.end()) {
                unreadable(record);
                return true;
            }
            const auto k = static_cast<size_t>(at - f.begin());
            product.link = at->trimmed();
            product.name = joined(f, 0, k);
            if (product.name.isEmpty()) product.name = joined(f, k + 1, f.size());
        }
        ++linksSeen_;
        if (rules_.spreadsheetEscapes) product.name = UnescapeSpreadsheetCell(product.name);
        if (product.name.trimmed().isEmpty()) product.name = product.link;
        if (codePoints(product.name) > kMaxNameLength) {
            result_.unreadableLines.push_back(record.line);
            return true;
        }
        if (!sink(product)) return false;
        ++result_.products;
        if (product.fromId) ++result_.linksFromIds;
        return true;
    }
    int linksSeen() const { return linksSeen_; }
    int dataRecords() const { return dataRecords_; }
    int brokenRecords() const { return brokenRecords_; }

private:
    QString joined(const std::vector<QString>& fields, size_t from, size_t to) const {
        QString out;
        for (size_t i = from; i < to; ++i) {
            if (i > from) out += rules_.joiner;
            out += fields[i];
        }
        return out.trimmed();
    }
    void unreadable(const CsvRecord& record) { result_.unreadableLines.push_back(record.line); }
    // The header's column names again (a second header in another language, a file put
    // together from two).
    bool repeatsHeader(const CsvRecord& record) const {
        return sameWord(cellAt(record, nameColumn_), NameHeaders()) ||
               sameWord(cellAt(record, linkColumn_), LinkHeaders()) ||
               sameWord(cellAt(record, idColumn_), ItemIdHeaders());
    }
    // The lines that hold products: neither blank, broken nor the header again.
    bool isProductLine(const CsvRecord& r) const {
        return !r.broken && !isBlank(r) && !(byColumns_ && repeatsHeader(r));
    }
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
    // The column that holds an item number on every line of products; of several, the one with
    // the most different numbers (a category's number repeats, an item's does not). -1: none.
    int idColumnByContent(const std::vector<CsvRecord>& records) const {
        size_t columns = 0;
        int lines = 0;
        for (const CsvRecord& r : records)
            if (isProductLine(r)) {
                columns = std::max(columns, r.fields.size());
                ++lines;
            }
        int best = -1;
        qsizetype bestDistinct = 0;
        for (size_t c = 0; c < columns && lines > 0; ++c) {
            if (static_cast<int>(c) == nameColumn_) continue;
            QSet<QString> numbers;
            bool every = true;
            for (const CsvRecord& r : records) {
                if (!isProductLine(r)) continue;
                const QString id = ItemIdOf(cellAt(r, static_cast<int>(c)));
                if (id.isEmpty()) {
                    every = false;
                    break;
                }
                numbers.insert(id);
            }
            if (every && numbers.size() > bestDistinct) {
                best = static_cast<int>(c);
                bestDistinct = numbers.size();
            }
        }
        return best;
    }

    const RecordRules& rules_;
    FileReadResult& result_;
    bool byColumns_ = false;
    bool settled_ = false;
    int nameColumn_ = -1;
    int linkColumn_ = -1;
    int idColumn_ = -1;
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
    // "title": the English header of a seller tool's export.
    static const QStringList words{QStringLiteral("商品名称"), QStringLiteral("宝贝名称"),
                                   QStringLiteral("标题"),     QStringLiteral("宝贝标题"),
                                   QStringLiteral("商品标题"), QStringLiteral("name"),
                                   QStringLiteral("title")};
    return words;
}

const QStringList& LinkHeaders() {
    static const QStringList words{QStringLiteral("商品网址"), QStringLiteral("宝贝链接"),
                                   QStringLiteral("链接"),     QStringLiteral("网址"),
                                   QStringLiteral("url"),      QStringLiteral("link"),
                                   QStringLiteral("商品链接")};
    return words;
}

const QStringList& ItemIdHeaders() {
    // Compared without regard to ASCII case, 商品ID is also 商品id.
    static const QStringList words{QStringLiteral("商品ID"), QStringLiteral("宝贝ID"),
                                   QStringLiteral("num_iid"), QStringLiteral("item_id")};
    return words;
}

bool NamesProductColumns(const CsvRecord& record) {
    return !record.broken && columnOf(record, NameHeaders()) >= 0 &&
           (columnOf(record, LinkHeaders()) >= 0 || columnOf(record, ItemIdHeaders()) >= 0);
}

QString ItemIdOf(QStringView cell) {
    QStringView id = cell.trimmed();
    // How spreadsheets are made to keep a long number as text.
    if (id.size() > 3 && id.startsWith(u"=\"") && id.endsWith(u'"'))
        id = id.sliced(2, id.size() - 3);
    else if (id.startsWith(u'\''))
        id = id.sliced(1);
    if (id.size() < 6 || id.size() > 20) return {};
    for (const QChar c : id)
        if (c < u'0' || c > u'9') return {};
    return id.toString();
}

QString ItemLinkFromId(QStringView id) {
    return QStringLiteral("https://item.taobao.com/item.htm?id=") + id;
}

QString ItemLinkFromIdOverHttp(QStringView id) {
    return QStringLiteral("http://item.taobao.com/item.htm?id=") + id;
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

FileReadResult ReadCatalogueRecords(RecordSource& source, const RecordRules& rules,
                                    const std::function<bool(const FileProduct&)>& sink,
                                    const std::atomic<bool>& stop,
                                    const std::function<void(int)>& progress) {
    FileReadResult result;
    RowReader rows(rules, result);
    // Records read ahead of their turn: the lines searched for the header, then those that wait
    // for the columns to be settled.
    std::deque<CsvRecord> queued;
    bool ended = false;
    int n = 0;
    // The next record, queued or from the source; false at the end, or stopped (status set).
    const auto next = [&](CsvRecord& record) {
        if (++n % kCheckEvery == 0) {
            if (stop) {
                result.status = FileReadResult::Status::Stopped;
                return false;
            }
            if (progress) progress(source.permille());
        }
        if (!queued.empty()) {
            record = std::move(queued.front());
            queued.pop_front();
            return true;
        }
        if (ended || source.next(record)) return !ended;
        ended = true;
        if (stop) {
            result.status = FileReadResult::Status::Stopped;
        } else if (const QString failure = source.failed(); !failure.isEmpty()) {
            result.status = FileReadResult::Status::SourceFailed;
            result.failure = failure;
        }
        return false;
    };
    const auto done = [&] { return result.status != FileReadResult::Status::Read; };

    // The header: the first of the first lines that names the product's columns; else a first
    // line that names any of them.
    std::vector<CsvRecord> head;
    CsvRecord record;
    for (int lines = 0; lines < kHeaderLines && next(record);) {
        if (record.broken || !isBlank(record)) ++lines;
        head.push_back(std::move(record));
    }
    if (done()) return result;
    auto header = std::find_if(head.begin(), head.end(), NamesProductColumns);
    if (header != head.end()) {
        for (auto r = head.begin(); r != header; ++r)
            if (r->broken || !isBlank(*r)) result.skippedLines.push_back(r->line);
        rows.takeHeader(*header);
        head.erase(head.begin(), header + 1);
    } else if (const auto first =
                   std::find_if(head.begin(), head.end(),
                                [](const CsvRecord& r) { return !r.broken && !isBlank(r); });
               first != head.end() && rows.takeHeader(*first)) {
        head.erase(first);
    }
    for (CsvRecord& r : head) queued.push_back(std::move(r));

    // What the header leaves open is settled from the first lines, which wait for it. Their
    // cells are counted too: a few lines of thousands of empty cells are enough to look at.
    if (rows.needsLookAhead()) {
        std::vector<CsvRecord> ahead;
        qsizetype cells = 0;
        while (static_cast<int>(ahead.size()) < kLookAhead && cells < kLookAheadCells &&
               next(record)) {
            cells += static_cast<qsizetype>(record.fields.size());
            ahead.push_back(std::move(record));
        }
        if (done()) return result;
        if (!rows.settle(ahead)) {
            result.status = FileReadResult::Status::NoLinkColumn;
            return result;
        }
        for (CsvRecord& r : ahead) queued.push_back(std::move(r));
    }
    while (next(record)) {
        if (!rows.take(record, sink)) {
            result.status = FileReadResult::Status::Aborted;
            return result;
        }
    }
    if (done()) return result;
    // A header alone holds no products, and broken lines may hide the links; lines that are
    // whole and without a single link hold no link column.
    if (rows.linksSeen() == 0 && rows.dataRecords() > 0 && rows.brokenRecords() == 0)
        result.status = FileReadResult::Status::NoLinkColumn;
    if (progress) progress(1000);
    return result;
}

FileReadResult ReadCatalogueText(QStringView text,
                                 const std::function<bool(const FileProduct&)>& sink,
                                 const std::atomic<bool>& stop,
                                 const std::function<void(int)>& progress) {
    const QChar delimiter = DetectDelimiter(text);
    CsvSource source(text, delimiter);
    return ReadCatalogueRecords(source, RecordRules{delimiter, true}, sink, stop, progress);
}

int ChooseWorkbookSheet(Workbook& workbook, const std::atomic<bool>& stop,
                        WorkbookProblem& problem) {
    int firstWithCells = -1;
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        const std::unique_ptr<RecordSource> rows = workbook.rows(i, stop, problem);
        if (!rows) return -1;
        CsvRecord record;
        for (int seen = 0; seen < kHeaderLines && rows->next(record);) {
            if (isBlank(record)) continue;
            if (firstWithCells < 0) firstWithCells = i;
            if (NamesProductColumns(record)) return i;
            ++seen;
        }
        if (stop) {
            problem.kind = WorkbookProblem::Kind::Stopped;
            return -1;
        }
        if (const QString failure = rows->failed(); !failure.isEmpty()) {
            problem.kind = WorkbookProblem::Kind::Damaged;
            problem.detail = failure;
            return -1;
        }
    }
    return firstWithCells;
}

namespace {

// Adds the products of `source` to the catalogue of `databasePath` in one transaction;
// `report` gets thousandths of the whole work, the reading of the source taking it from 150
// to 1000. `manyRows`: the source holds more rows than the change log is kept for.
FileImportResult storeProducts(FileImportResult result, RecordSource& source,
                               const RecordRules& rules, bool manyRows, const QString& databasePath,
                               const std::atomic<bool>& stop,
                               const std::function<void(int)>& report) {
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
    if (manyRows) {
        bulk.emplace(db);
        if (!bulk->active())
            return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    }
    // A link stored before, or earlier in this file, is there already; a link made from an
    // item's number also when the shop import stored the page over http.
    const db::Statement insert =
        db::prepare(db.handle(),
                    "insert into 找链接 (商品名称, 拼音, 商品网址) select ?1, ?2, ?3"
                    " where not exists (select 1 from 找链接 where 商品网址=?3)");
    const db::Statement insertItem =
        db::prepare(db.handle(),
                    "insert into 找链接 (商品名称, 拼音, 商品网址) select ?1, ?2, ?3"
                    " where not exists (select 1 from 找链接 where 商品网址=?3 or 商品网址=?4)");
    if (!insert || !insertItem)
        return withStatus(result, ImportStatus::DatabaseFailed, db.lastError());
    QString dbError;
    const auto store = [&](const FileProduct& product) {
        sqlite3_stmt* stmt = product.fromId ? insertItem.get() : insert.get();
        const QByteArray name = product.name.toUtf8();
        const QByteArray key = texts::PinyinKeyForName(product.name).toUtf8();
        const QByteArray link = product.link.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, link.constData(), static_cast<int>(link.size()), SQLITE_STATIC);
        QByteArray overHttp;
        if (product.fromId) {
            static const qsizetype idAt = ItemLinkFromId(u"").size();
            overHttp = ItemLinkFromIdOverHttp(product.link.sliced(idAt)).toUtf8();
            sqlite3_bind_text(stmt, 4, overHttp.constData(), static_cast<int>(overHttp.size()),
                              SQLITE_STATIC);
        }
        const bool done = sqlite3_step(stmt) == SQLITE_DONE;
        if (done)
            ++(db.changes() > 0 ? result.added : result.alreadyThere);
        else
            dbError = db.lastError();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return done;
    };
    const FileReadResult read = ReadCatalogueRecords(
        source, rules, store, stop, [&](int permille) { report(150 + permille * 85 / 100); });
    result.unreadableLines = read.unreadableLines;
    result.headerLine = read.headerLine;
    result.skippedLines = read.skippedLines;
    result.headerLines = read.headerLines;
    result.linksFromIds = read.linksFromIds;
    switch (read.status) {
        case FileReadResult::Status::Read:
            break;
        case FileReadResult::Status::Stopped:
            return withStatus(result, ImportStatus::Stopped);
        case FileReadResult::Status::NoLinkColumn:
            return withStatus(result, ImportStatus::NoLinkColumn);
        case FileReadResult::Status::Aborted:
            return withStatus(result, ImportStatus::DatabaseFailed, dbError);
        case FileReadResult::Status::SourceFailed:
            return withStatus(result, ImportStatus::WorkbookDamaged, read.failure);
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

FileImportResult withProblem(FileImportResult result, const WorkbookProblem& problem) {
    using Kind = WorkbookProblem::Kind;
    switch (problem.kind) {
        case Kind::None:
        case Kind::Damaged:
            break;
        case Kind::NotWorkbook:
            return withStatus(result, ImportStatus::NotWorkbook);
        case Kind::TooLarge:
            result.unpackedBytes = problem.bytes;
            result.unpackedLimit = problem.limit;
            result.sheetName = problem.part;
            return withStatus(result, ImportStatus::WorkbookTooLarge);
        case Kind::Unsupported:
            return withStatus(result, ImportStatus::WorkbookUnsupported);
        case Kind::Stopped:
            return withStatus(result, ImportStatus::Stopped);
    }
    return withStatus(result, ImportStatus::WorkbookDamaged, problem.detail);
}

// The products of the workbook held in `bytes`, from the sheet ChooseWorkbookSheet picks.
FileImportResult importWorkbook(FileImportResult result, QByteArrayView bytes,
                                const QString& databasePath, const std::atomic<bool>& stop,
                                const std::function<void(int)>& report) {
    WorkbookProblem problem;
    const std::unique_ptr<Workbook> workbook = Workbook::open(bytes, stop, problem);
    if (!workbook) return withProblem(result, problem);
    const int sheet = ChooseWorkbookSheet(*workbook, stop, problem);
    if (problem.kind != WorkbookProblem::Kind::None) return withProblem(result, problem);
    if (sheet < 0) return withStatus(result, ImportStatus::EmptyWorkbook);
    result.sheetCount = workbook->sheetCount();
    result.sheetName = workbook->sheetName(sheet);
    const std::unique_ptr<RecordSource> rows = workbook->rows(sheet, stop, problem);
    if (!rows) return withProblem(result, problem);
    report(150);
    // Its cells are typed: a name is never a formula, and cells of one name are its columns.
    return storeProducts(result, *rows, RecordRules{u' ', false},
                         workbook->sheetRowsAbout(sheet) >= kLoggedFileLines, databasePath, stop,
                         report);
}

}  // namespace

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
    // Opened without waiting, and only while it is a regular file: something else may have been
    // put at the path since it was looked at.
    QFile file;
    if (!platform::openRegularFile(file, filePath)) {
        // The usual causes in the user's words.
        return withStatus(result, ImportStatus::FileUnreadable,
                          !info.exists()       ? QStringLiteral("文件不存在。")
                          : !info.isReadable() ? QStringLiteral("没有读取这个文件的权限。")
                                               : QStringLiteral("文件无法打开，或已被换成了设备、"
                                                                "管道之类的特殊文件。"));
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

    switch (SpreadsheetKindOf(bytes)) {
        case SpreadsheetKind::None:
            break;
        case SpreadsheetKind::Zip:
            return importWorkbook(result, bytes, databasePath, stop, report);
        case SpreadsheetKind::CompoundFile:
            return withStatus(result, ImportStatus::OldWorkbook);
        case SpreadsheetKind::EncryptedWorkbook:
            return withStatus(result, ImportStatus::EncryptedWorkbook);
    }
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
    const QChar delimiter = DetectDelimiter(decoded.text);
    CsvSource source(decoded.text, delimiter);
    return storeProducts(result, source, RecordRules{delimiter, true},
                         decoded.text.count(u'\n') >= kLoggedFileLines, databasePath, stop, report);
}

}  // namespace finder
