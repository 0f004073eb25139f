// The catalogue in and out of files at 10^5 products. Targets: an import of 10^5 rows (read,
// decode, parse, key, duplicate test and store, one transaction) at most 2 s, from a CSV file
// and from a workbook alike; an export of the grid's 10^5 rows at most 1 s. Also what a backup
// of such a catalogue costs (before every delete-all and fresh import) and a restore of one.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "files/CatalogueFile.h"
#include "files/WorkbookExport.h"
#include "search/CatalogueSearch.h"
#include "text/Encoding.h"
#include "text/PinyinKey.h"

#if defined(LANZHOU_BENCH_XLSXWRITER)
#include <xlsxwriter.h>
#endif

namespace {

constexpr int kRows = 100000;

const char16_t* const kWords[] = {u"网卡",   u"无线",   u"蓝牙", u"耳机", u"手机壳", u"充电器",
                                  u"数据线", u"保护膜", u"爱心", u"包邮", u"正品",   u"促销",
                                  u"加厚",   u"女款",   u"男士", u"儿童"};

// Names as a shop's look: a brand, four words, a size, now and then a quote or a comma.
std::vector<search::ProductRow> shopRows() {
    std::vector<search::ProductRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        QString name = QStringLiteral("3M ");
        for (int w = 0; w < 4; ++w) name += QString::fromUtf16(kWords[(i * 7 + w * 3) % 16]);
        name += QStringLiteral(" %1号").arg(i % 97);
        if (i % 50 == 0) name += QStringLiteral(" \"特价\", 限时");
        search::ProductRow row;
        row.id = i + 1;
        row.name = name;
        row.key = text::PinyinKeyForName(name);
        row.link = QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(600000000000LL + i);
        rows.push_back(std::move(row));
    }
    return rows;
}

QByteArray csvOf(const std::vector<search::ProductRow>& rows) {
    return files::CatalogueCsv(static_cast<int>(rows.size()),
                               [&](int r) { return rows[static_cast<size_t>(r)]; });
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A database holding `rows`, stored the way an import stores them.
bool fillDatabase(const QString& path, const std::vector<search::ProductRow>& rows) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created) return false;
    db::Database db;
    if (!db.OpenDatabase(path)) return false;
    db::Transaction tx(db);
    for (const auto& r : rows)
        if (!db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {r.name, r.key, r.link}))
            return false;
    return tx.commit();
}

// Imports `file` once per iteration into a fresh catalogue (a copy of `full` when one is given),
// which is made outside the time taken; every row must come out added or already there.
files::FileImportResult timeImports(benchmark::State& state, const QString& file,
                                    const QTemporaryDir& dir, const QString& full) {
    int n = 0;
    files::FileImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("db%1.db").arg(++n));
        const bool ready = !full.isEmpty()
                               ? QFile::copy(full, path)
                               : db::createFromTemplate(path) == db::TemplateResult::Created;
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("no database");
            break;
        }
        const std::atomic<bool> stop{false};
        result = files::ImportCatalogueFile(file, path, stop);
        if (result.status != files::FileImportResult::Status::Imported ||
            result.added + result.alreadyThere != kRows) {
            state.SkipWithError("file not imported");
            break;
        }
    }
    return result;
}

// Arg 0: a UTF-8 CSV as exported into an empty catalogue; 1: the same file in GBK; 2: the
// UTF-8 file again into a catalogue that holds every row already (each one a duplicate).
void BM_ImportFile100k(benchmark::State& state) {
    const std::vector<search::ProductRow> rows = shopRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("商品.csv"));
    QByteArray bytes = csvOf(rows);
    if (state.range(0) == 1) bytes = text::EncodeGbk(QString::fromUtf8(bytes.mid(3)));
    if (bytes.isEmpty() || !writeFile(file, bytes)) {
        state.SkipWithError("file not written");
        return;
    }
    const QString full = dir.filePath(QStringLiteral("full.db"));
    if (state.range(0) == 2 && !fillDatabase(full, rows)) {
        state.SkipWithError("database not filled");
        return;
    }
    const files::FileImportResult result =
        timeImports(state, file, dir, state.range(0) == 2 ? full : QString());
    state.counters["added"] = result.added;
    state.counters["already_there"] = result.alreadyThere;
    state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportFile100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

#if defined(LANZHOU_BENCH_XLSXWRITER)
// A seller centre's export as such programs stream it: inline strings, the item number, price,
// date and stock as number cells, no links.
bool writeSellerWorkbook(const QString& path, const std::vector<search::ProductRow>& rows,
                         const QString& work) {
    const QByteArray file = QFile::encodeName(path);
    QByteArray tmp = QFile::encodeName(work);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* ws = wb ? workbook_add_worksheet(wb, "宝贝列表") : nullptr;
    if (!ws) return false;
    const char* header[] = {"宝贝ID", "宝贝标题", "价格", "上架时间", "库存"};
    for (lxw_col_t c = 0; c < 5; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(ws, r, 0, double(600000000000LL + qint64(i)), nullptr);
        worksheet_write_string(ws, r, 1, rows[i].name.toUtf8().constData(), nullptr);
        worksheet_write_number(ws, r, 2, 19.9 + double(i % 100), nullptr);
        worksheet_write_number(ws, r, 3, 45292.5 + double(i % 365), nullptr);
        worksheet_write_number(ws, r, 4, double(i % 50), nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}
#endif

// Arg 0: a workbook as the export writes it (shared strings: names, links, keys) into an empty
// catalogue; 1: a seller centre's workbook of item numbers and names (inline strings, numbers)
// into an empty catalogue.
void BM_ImportWorkbook100k(benchmark::State& state) {
    const std::vector<search::ProductRow> rows = shopRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("商品.xlsx"));
    if (state.range(0) == 0) {
        QString error;
        const std::optional<QByteArray> bytes = files::CatalogueWorkbook(
            kRows, [&](int r) { return rows[static_cast<size_t>(r)]; }, &error);
        if (!bytes || !writeFile(file, *bytes)) {
            state.SkipWithError("workbook not written");
            return;
        }
    } else {
#if defined(LANZHOU_BENCH_XLSXWRITER)
        if (!writeSellerWorkbook(file, rows, dir.path())) {
            state.SkipWithError("workbook not written");
            return;
        }
#else
        state.SkipWithError("built without libxlsxwriter");
        return;
#endif
    }
    const files::FileImportResult result = timeImports(state, file, dir, QString());
    state.counters["added"] = result.added;
    state.counters["links_from_ids"] = result.linksFromIds;
    state.counters["file_MiB"] = static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportWorkbook100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The grid's 10^5 rows into a workbook file.
void BM_ExportWorkbook100k(benchmark::State& state) {
    const std::vector<search::ProductRow> rows = shopRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
    qsizetype size = 0;
    for (auto _ : state) {
        QString error;
        const std::optional<QByteArray> bytes = files::CatalogueWorkbook(
            kRows, [&](int r) { return rows[static_cast<size_t>(r)]; }, &error);
        if (!bytes || !files::WriteCatalogueFile(file, *bytes, &error)) {
            state.SkipWithError("not exported");
            return;
        }
        size = bytes->size();
    }
    state.counters["file_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportWorkbook100k)->Unit(benchmark::kMillisecond);

// The grid's rows into a CSV file: arg 0 from rows in memory (the grid holds them), 1 read from
// the database first.
void BM_ExportFile100k(benchmark::State& state) {
    const std::vector<search::ProductRow> rows = shopRows();
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("bench.db"));
    if (state.range(0) == 1 && !fillDatabase(dbPath, rows)) {
        state.SkipWithError("database not filled");
        return;
    }
    db::Database db;
    if (state.range(0) == 1 && !db.OpenDatabase(dbPath)) {
        state.SkipWithError("database not opened");
        return;
    }
    const QString file = dir.filePath(QStringLiteral("导出.csv"));
    qsizetype size = 0;
    for (auto _ : state) {
        const std::vector<search::ProductRow> shown =
            state.range(0) == 1 ? search::allProductsByName(db) : rows;
        const QByteArray csv = csvOf(shown);
        QString error;
        if (shown.size() != size_t(kRows) || !files::WriteCatalogueFile(file, csv, &error)) {
            state.SkipWithError("not exported");
            return;
        }
        size = csv.size();
    }
    state.counters["file_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportFile100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a delete-all or a fresh import waits for before it empties a catalogue of 10^5 rows.
void BM_BackUp100k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
    if (!fillDatabase(path, shopRows())) {
        state.SkipWithError("database not filled");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const db::BackupResult r = db::BackUpDatabase(
            path, db::BackupReason::Daily, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(++n));
        if (r.status != db::BackupResult::Status::Written) {
            state.SkipWithError("no backup");
            return;
        }
    }
    state.counters["db_MiB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BackUp100k)->Unit(benchmark::kMillisecond);

// A restore of 10^5 rows over a catalogue of 10^5 others, its own backup of them included.
void BM_Restore100k(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
    if (!fillDatabase(path, shopRows())) {
        state.SkipWithError("database not filled");
        return;
    }
    const db::BackupResult saved = db::BackUpDatabase(path, db::BackupReason::Daily,
                                                      QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    int n = 0;
    for (auto _ : state) {
        const db::RestoreResult r = db::RestoreBackup(
            path, saved.path, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(++n));
        if (r.status != db::RestoreResult::Status::Restored || r.products != kRows) {
            state.SkipWithError("not restored");
            return;
        }
    }
}
BENCHMARK(BM_Restore100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
