#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "files/CatalogueFile.h"
#include "files/CatalogueFileText.h"
#include "files/CsvReader.h"
#include "files/Workbook.h"
#include "platform/RegularFile.h"
#include "text/PinyinKey.h"

// A catalogue file into the database: read whole (and checked unchanged), decoded or opened as a
// workbook, its products stored in one transaction.
namespace files {

namespace {

constexpr qsizetype kReadChunk = 1 << 20;
// Up to this many lines a file's products are logged one by one, as the finder's copy folds a
// few thousand changes without a rebuild; past it the copy is built anew.
constexpr qsizetype kLoggedFileLines = 4096;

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
        const QByteArray key = text::PinyinKeyForName(product.name).toUtf8();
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

}  // namespace files
