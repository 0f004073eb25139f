// The finder's search on a shop-like catalogue (ShopCatalogue.h: 15-40 characters, brands, model
// numbers, sizes, spaces, about two thirds hanzi) of 10^5 and 10^6 products: the in-memory scan
// against SQLite's LIKE on the same file and against the plain reference matcher, the copy's
// build and size, and the result list's reset and paint. The no-match query matches nothing at
// all (checked), so it scans everything.
//
// Every search benchmark times one RunSearch per iteration and reports its median (p50_ms).
// "today" runs with smart pinyin off: the first rule alone, its rows checked equal to SQLite's.
// "smart" runs with it on (the default): beside SQLite's LIKE (sql_p50_ms, today's query) and the
// plain reference matcher over the rows in memory (ref_p50_ms), whose rows it must equal. Summary
// tables, with the targets, are printed at the end.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>

#include "ShopCatalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/ResultModel.h"
#include "search/CatalogueSearch.h"
#include "search/SearchScan.h"
#include "search/SearchSnapshot.h"
#include "search/Sections.h"
#include "search/SnapshotCache.h"
#include "support/ReferenceSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Catalogue {
    QString path;
    std::unique_ptr<db::Database> connection;
    std::unique_ptr<search::CatalogueSearch> search;
    std::shared_ptr<const search::CatalogueSnapshot> snapshot;
    double buildMs = 0;
};

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// LANZHOU_BENCH_DIR keeps the catalogues between runs (they take a while to write).
QString catalogueDir() {
    const QString kept = qEnvironmentVariable("LANZHOU_BENCH_DIR");
    return kept.isEmpty() ? tempDir().path() : kept;
}

std::map<int, Catalogue>& catalogues() {
    static std::map<int, Catalogue> built;
    return built;
}

// Built once per size, on first use.
Catalogue& catalogue(int rows) {
    auto it = catalogues().find(rows);
    if (it != catalogues().end()) return it->second;
    Catalogue& c = catalogues()[rows];
    c.path = QDir(catalogueDir()).filePath(QStringLiteral("catalogue-%1.db").arg(rows));
    if (!QFileInfo::exists(c.path)) {
        const auto fillStart = Clock::now();
        if (!shopbench::writeCatalogue(c.path, rows))
            std::fprintf(stderr, "could not build the catalogue\n");
        std::fprintf(stderr, "catalogue of %d rows written in %.0f ms\n", rows, msSince(fillStart));
    }
    c.connection = std::make_unique<db::Database>();
    c.connection->OpenDatabase(c.path);
    c.search = std::make_unique<search::CatalogueSearch>(c.path, *c.connection);

    QEventLoop loop;
    QObject::connect(c.search.get(), &search::CatalogueSearch::indexLoaded, &loop,
                     &QEventLoop::quit);
    const auto buildStart = Clock::now();
    c.search->startLoading();
    if (!c.search->indexReady()) loop.exec();
    c.buildMs = msSince(buildStart);
    std::fprintf(stderr, "snapshot of %d rows built in %.0f ms\n", rows, c.buildMs);
    // A built copy holds its rows as read; the one a user searches for the rest of the session
    // is the key-ordered copy from the cache file written after the build, so that one is timed.
    for (int waited = 0; !c.search->copyHeldByKey() && waited < 30000; waited += 50) {
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::atomic<bool> never{false};
    c.snapshot = search::CatalogueSnapshot::load(
        db::openConnection(c.path, SQLITE_OPEN_READONLY).get(), never);
    return c;
}

const char* const kQueries[][2] = {
    {"1 char", "x"},         {"2 chars", "sj"},        {"4 chars", "cmdx"},  {"2 hanzi", "耳机"},
    {"4 hanzi", "蓝牙耳机"}, {"mixed case", "UGREEN"}, {"no match", "zxqv"},
};
constexpr int kOneChar = 0;
constexpr int kNoMatch = 6;

// The second rule's queries: initials (target 10 ms at 10^6, 1.5 ms at 10^5) and 6 to 10 letters
// of full or mixed pinyin (25 ms and 2.5 ms).
struct SmartQuery {
    const char* label;
    const char* text;
    double targetMs[2];  // at 10^5, at 10^6
};
const SmartQuery kSmartQueries[] = {
    {"1 initial", "x", {1.5, 10}},
    {"2 initials", "sj", {1.5, 10}},
    {"4 initials", "cmdx", {1.5, 10}},
    {"6 full", "wuxian", {2.5, 25}},
    {"7 mixed", "lanyaej", {2.5, 25}},
    {"8 mixed", "wxwangka", {2.5, 25}},
    {"9 full", "lanyaerji", {2.5, 25}},
    {"10 mixed", "chongdianb", {2.5, 25}},
    // Not targets: a syllable prefix, which one character can take whole, no match at all, and
    // hanzi, alone and mixed with initials, which the second rule reads too.
    {"2, a syllable", "xi", {0, 0}},
    {"no match", "zxqv", {0, 0}},
    {"2 hanzi", "耳机", {0, 0}},
    {"hanzi, initials", "蓝牙ej", {0, 0}},
};
constexpr int kFourInitials = 2;
constexpr int kEightMixed = 5;

struct Figure {
    double fastMs = 0;
    double oneThreadMs = 0;
    double sqlMs = 0;
    double refMs = 0;
    double sqlReadMs = 0;  // SQLite with both rules, before the copy is ready
    int rows = 0;
    int readRows = 0;  // found by the second rule alone
    bool same = false;
};
std::map<std::pair<int, int>, Figure>& figures() {
    static std::map<std::pair<int, int>, Figure> f;
    return f;
}
std::map<std::pair<int, int>, Figure>& smartFigures() {
    static std::map<std::pair<int, int>, Figure> f;
    return f;
}

bool sameRows(const search::SearchResult& got, const std::vector<search::ProductRow>& want) {
    if (got.size() != static_cast<int>(want.size())) return false;
    for (int i = 0; i < got.size(); ++i)
        if (got.id(i) != want[static_cast<std::size_t>(i)].id) return false;
    return true;
}

enum class Mode { Best, OneThread, SlowerPath };

// Times RunSearch: its median, and the median on one thread when asked.
double timeRunSearch(benchmark::State& state, Catalogue& c, const QString& text, Mode mode,
                     search::ScanPath path, int* rows) {
    search::ScanOptions options{path};
    if (mode == Mode::OneThread) options.parallelBytes = SIZE_MAX;
    c.search->setScanOptions(options);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        search::SearchResult result = c.search->RunSearch(text);
        times.push_back(msSince(start));
        *rows = result.size();
        benchmark::DoNotOptimize(result);
        if (!result.fromSnapshot()) state.SkipWithError("the search did not use the snapshot");
    }
    c.search->setScanOptions({});
    return median(times);
}

template <typename F>
double medianOf(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(msSince(start));
    }
    return median(times);
}

void BM_Search(benchmark::State& state, int query, Mode mode, search::ScanPath path) {
    const int size = static_cast<int>(state.range(0));
    Catalogue& c = catalogue(size);
    const QString text = QString::fromUtf8(kQueries[query][1]);
    c.search->setSmartPinyin(false);
    int rows = 0;
    const double p50 = timeRunSearch(state, c, text, mode, path, &rows);

    // The baseline: the same query through SQLite, a few times.
    std::vector<search::ProductRow> want;
    const double sqlMs = medianOf(size >= 1000000 ? 3 : 7,
                                  [&] { want = search::searchWithSql(*c.connection, text); });
    const bool same = sameRows(c.search->RunSearch(text), want);
    c.search->setSmartPinyin(true);
    if (!same) state.SkipWithError("rows differ from SQLite's");
    if (query == kNoMatch && !want.empty()) state.SkipWithError("the no-match query matches");

    Figure& f = figures()[{size, query}];
    if (mode == Mode::Best) {
        f.fastMs = p50;
        f.sqlMs = sqlMs;
        f.rows = rows;
        f.same = same;
    } else if (mode == Mode::OneThread) {
        f.oneThreadMs = p50;
    }
    state.counters["p50_ms"] = p50;
    state.counters["sql_p50_ms"] = sqlMs;
    state.counters["speedup"] = p50 > 0 ? sqlMs / p50 : 0;
    state.counters["rows"] = rows;
}

// Every row in the finder's order, in memory, for the reference matcher.
const std::vector<search::ProductRow>& rowsByKey(int size) {
    static std::map<int, std::vector<search::ProductRow>> rows;
    auto it = rows.find(size);
    if (it == rows.end())
        it = rows.emplace(size, search::allProductsByKey(*catalogue(size).connection)).first;
    return it->second;
}

void BM_SmartSearch(benchmark::State& state, int query, Mode mode, search::ScanPath path) {
    const int size = static_cast<int>(state.range(0));
    Catalogue& c = catalogue(size);
    const QString text = QString::fromUtf8(kSmartQueries[query].text);
    c.search->setSmartPinyin(true);
    int rows = 0;
    const double p50 = timeRunSearch(state, c, text, mode, path, &rows);
    Figure& f = smartFigures()[{size, query}];
    if (mode != Mode::Best) {
        if (mode == Mode::OneThread) f.oneThreadMs = p50;
        state.counters["p50_ms"] = p50;
        return;
    }

    // Beside it: today's query through SQLite, and the plain matcher over the rows in memory.
    const int runs = size >= 1000000 ? 3 : 5;
    std::vector<search::ProductRow> today;
    f.sqlMs = medianOf(runs, [&] { today = search::searchWithSql(*c.connection, text); });
    const std::vector<search::ProductRow>& byKey = rowsByKey(size);
    std::vector<search::ProductRow> want;
    f.refMs = medianOf(runs, [&] {
        want = testsupport::withReadingRows(testsupport::plainLikeRows(byKey, text), byKey, text);
    });
    std::vector<search::ProductRow> throughSql;
    f.sqlReadMs =
        medianOf(1, [&] { throughSql = search::searchWithSqlAndReadings(*c.connection, text); });
    const search::SearchResult got = c.search->RunSearch(text);
    // Equal to the reference, which begins with exactly today's SQLite rows.
    if (std::string(kSmartQueries[query].text) == "zxqv" && !want.empty())
        state.SkipWithError("the no-match query matches");
    f.same = sameRows(got, want) && sameRows(got, throughSql) &&
             std::equal(today.begin(), today.end(), want.begin(),
                        [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!f.same) state.SkipWithError("rows differ from the reference matcher's");
    f.fastMs = p50;
    f.rows = rows;
    f.readRows = rows - static_cast<int>(today.size());
    state.counters["p50_ms"] = p50;
    state.counters["sql_p50_ms"] = f.sqlMs;
    state.counters["ref_p50_ms"] = f.refMs;
    state.counters["rows"] = rows;
}

void BM_ModelResetAndPaint(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Catalogue& c = catalogue(size);
    std::vector<uint32_t> all(c.snapshot->size());
    std::iota(all.begin(), all.end(), 0u);

    finder::ResultModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(600, 420);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        search::SearchResult result(c.snapshot, all);
        model.setResult({});
        state.ResumeTiming();
        model.setResult(std::move(result));
        const QPixmap painted = view.grab();
        benchmark::DoNotOptimize(painted);
    }
    state.counters["rows"] = model.rowCount();
}

// What a change costs: the background rebuild, during which searches go through SQLite.
void BM_SnapshotBuild(benchmark::State& state) {
    Catalogue& c = catalogue(static_cast<int>(state.range(0)));
    const db::Connection handle = db::openConnection(c.path, SQLITE_OPEN_READONLY);
    std::atomic<bool> never{false};
    for (auto _ : state) {
        auto snapshot = search::CatalogueSnapshot::load(handle.get(), never);
        benchmark::DoNotOptimize(snapshot);
    }
    // The copy's size, with and without the reading view.
    const double mib = 1024.0 * 1024.0;
    state.counters["copy_MiB"] = static_cast<double>(c.snapshot->memoryBytes()) / mib;
    state.counters["reading_MiB"] = static_cast<double>(c.snapshot->readingMemoryBytes()) / mib;
}

// What the cache file beside `databasePath` holds, section by section, beside the database.
void printCacheSections(const QString& databasePath) {
    QFile file(search::CatalogueSearch::cacheFilePath(databasePath));
    if (!file.open(QIODevice::ReadOnly)) return;
    const double mib = 1024.0 * 1024.0;
    const double total = static_cast<double>(file.size());
    const QByteArray header = file.read(4096);
    std::printf("\ncache file of %s: %.1f MiB (the database %.1f MiB)\n",
                qPrintable(QFileInfo(databasePath).fileName()), total / mib,
                static_cast<double>(QFileInfo(databasePath).size()) / mib);
    for (uint32_t k = 0; k < search::kSectionCount; ++k) {
        const auto [offset, bytes] = search::cacheSectionIn(header, k);
        const std::string_view name = search::kSections[k].name;
        std::printf("  %-15.*s %8.1f MiB %5.1f%%\n", int(name.size()), name.data(),
                    static_cast<double>(bytes) / mib, 100 * static_cast<double>(bytes) / total);
    }
}

void printSummary() {
    // The names of the files searched, which need not be this generator's.
    for (const auto& [size, c] : catalogues()) {
        const shopbench::NameStats names = shopbench::fileNameStats(c.path);
        std::printf("\n%s: names of %d-%d characters, mean %.1f, %.0f%% hanzi", qPrintable(c.path),
                    names.minChars, names.maxChars, names.meanChars, 100 * names.hanziShare);
    }
    std::printf("\nmedians (p50) of each benchmark's iterations\n");
    std::printf("\nToday's rule (smart pinyin off): the in-memory scan against SQLite's LIKE\n");
    std::printf("%-9s %-11s %-10s %9s %11s %10s %7s %8s %s\n", "products", "query", "text",
                "p50 ms", "1 thread ms", "SQLite ms", "ratio", "rows", "rows equal");
    for (const auto& [key, f] : figures()) {
        if (f.fastMs <= 0) continue;
        std::printf("%-9d %-11s %-10s %9.3f %11.3f %10.1f %6.0fx %8d %s\n", key.first,
                    kQueries[key.second][0], kQueries[key.second][1], f.fastMs, f.oneThreadMs,
                    f.sqlMs, f.sqlMs / f.fastMs, f.rows, f.same ? "yes" : "NO");
    }
    std::printf(
        "\nBoth rules (smart pinyin on): beside SQLite's LIKE (today's query) and the "
        "reference matcher\n");
    std::printf("%-9s %-14s %-11s %8s %7s %8s %9s %6s %9s %6s %10s %8s %7s %s\n", "products",
                "query", "text", "p50 ms", "target", "1 thr ms", "SQLite ms", "ratio", "ref ms",
                "ratio", "SQL+read", "rows", "read", "rows equal");
    bool allMet = true;
    for (const auto& [key, f] : smartFigures()) {
        if (f.fastMs <= 0) continue;
        const SmartQuery& q = kSmartQueries[key.second];
        const double target = q.targetMs[key.first >= 1000000 ? 1 : 0];
        const bool met = target <= 0 || f.fastMs <= target;
        allMet = allMet && met && f.same;
        char targetText[16] = "-";
        if (target > 0)
            std::snprintf(targetText, sizeof targetText, "%.1f%s", target, met ? "" : "!");
        std::printf(
            "%-9d %-14s %-11s %8.3f %7s %8.3f %9.1f %5.0fx %9.1f %5.0fx %10.1f %8d %7d %s\n",
            key.first, q.label, q.text, f.fastMs, targetText, f.oneThreadMs, f.sqlMs,
            f.sqlMs / f.fastMs, f.refMs, f.refMs / f.fastMs, f.sqlReadMs, f.rows, f.readRows,
            f.same ? "yes" : "NO");
    }
    std::printf("targets %s\n", allMet ? "met" : "NOT met (marked !)");
    for (const int size : {100000, 1000000}) {
        const auto it = catalogues().find(size);
        if (it == catalogues().end() || !it->second.snapshot) continue;
        const auto& s = *it->second.snapshot;
        const double all = static_cast<double>(s.memoryBytes());
        const double reading = static_cast<double>(s.readingMemoryBytes());
        std::printf(
            "copy of %d rows: %.1f MiB, of which the reading view %.1f MiB (+%.0f%% over "
            "%.1f MiB without it)\n",
            size, all / 1048576, reading / 1048576, 100 * reading / (all - reading),
            (all - reading) / 1048576);
    }
    for (const auto& [size, c] : catalogues()) printCacheSections(c.path);
    const char* const paths[] = {"portable", "SSE2", "AVX2"};
    std::printf("scan: %s; two threads from 1 MiB of keys and names\n",
                paths[static_cast<int>(search::bestScanPath())]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const search::ScanPath best = search::bestScanPath();
    for (const int size : {100000, 1000000}) {
        const double minTime = size >= 1000000 ? 1.0 : 0.5;
        for (int q = 0; q < static_cast<int>(std::size(kSmartQueries)); ++q)
            for (const Mode mode : {Mode::Best, Mode::OneThread})
                benchmark::RegisterBenchmark(
                    (std::string(mode == Mode::Best ? "smart/" : "smart one thread/") +
                     kSmartQueries[q].label)
                        .c_str(),
                    [q, mode, best](benchmark::State& s) { BM_SmartSearch(s, q, mode, best); })
                    ->Arg(size)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(minTime);
        // The reading scanners for processors without AVX2, on an initials and a mixed query.
        const std::pair<const char*, search::ScanPath> slowerReading[] = {
            {"smart SSE2/", search::ScanPath::Sse2},
            {"smart portable/", search::ScanPath::Portable}};
        for (const auto& [label, path] : slowerReading)
            for (const int q : {kFourInitials, kEightMixed})
                benchmark::RegisterBenchmark((std::string(label) + kSmartQueries[q].label).c_str(),
                                             [q, path = path](benchmark::State& s) {
                                                 BM_SmartSearch(s, q, Mode::SlowerPath, path);
                                             })
                    ->Arg(size)
                    ->Unit(benchmark::kMillisecond);
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q)
            benchmark::RegisterBenchmark(
                (std::string("today/") + kQueries[q][0]).c_str(),
                [q, best](benchmark::State& s) { BM_Search(s, q, Mode::Best, best); })
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(minTime);
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q)
            benchmark::RegisterBenchmark(
                (std::string("today one thread/") + kQueries[q][0]).c_str(),
                [q, best](benchmark::State& s) { BM_Search(s, q, Mode::OneThread, best); })
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(minTime);
        // The scanners for processors without AVX2.
        const std::pair<const char*, search::ScanPath> slower[] = {
            {"today SSE2/", search::ScanPath::Sse2},
            {"today portable/", search::ScanPath::Portable}};
        for (const auto& [label, path] : slower)
            for (const int q : {kOneChar, kNoMatch})
                benchmark::RegisterBenchmark((std::string(label) + kQueries[q][0]).c_str(),
                                             [q, path = path](benchmark::State& s) {
                                                 BM_Search(s, q, Mode::SlowerPath, path);
                                             })
                    ->Arg(size)
                    ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("snapshot build", BM_SnapshotBuild)
        ->Arg(100000)
        ->Arg(1000000)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("model reset + paint", BM_ModelResetAndPaint)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
