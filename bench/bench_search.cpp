// The finder's search on a synthetic shop catalogue of 10^5 and 10^6 products: the in-memory
// scan against SQLite's LIKE on the same file, and the result list's reset and paint.
//
// Every search benchmark times one RunSearch per iteration and reports its median (p50_ms),
// the median of the SQLite query (sql_p50_ms), their ratio and the row count; the rows are
// checked equal to SQLite's. A summary table is printed at the end.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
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

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/CatalogueSearch.h"
#include "finder/ui/ResultModel.h"
#include "finder/SearchScan.h"
#include "finder/SearchSnapshot.h"

#if __has_include("text/PinyinKey.h")
#include "text/PinyinKey.h"
#define LANZHOU_REAL_PINYIN_KEY 1
#endif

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

// ---- A catalogue that looks like a small marketplace shop's titles ----

const char* const kPrefixes[] = {"2024新款", "2023秋冬", "夏季", "春季新品", "官方正品",
                                 "包邮",     "限时特价", "爆款", "原创设计", "跨境"};
const char* const kStyles[] = {"韩版", "宽松", "修身", "复古", "ins风", "简约",     "加厚",
                               "轻薄", "百搭", "日系", "欧美", "国潮",  "网红同款", "高级感"};
const char* const kMaterials[] = {"纯棉",   "真皮", "不锈钢", "硅胶",     "羊毛", "亚麻",
                                  "碳纤维", "实木", "陶瓷",   "钢化玻璃", "TPU",  "PU皮"};
const char* const kProducts[] = {
    "短袖T恤",  "连衣裙",         "牛仔裤",    "运动鞋",   "双肩包", "手机壳", "蓝牙耳机",
    "充电宝",   "数据线",         "保温杯",    "收纳盒",   "台灯",   "键盘",   "鼠标垫",
    "无线网卡", "路由器",         "电饭煲",    "空气炸锅", "行李箱", "太阳镜", "手表",
    "沙发垫",   "四件套",         "羽绒服",    "卫衣",     "帆布鞋", "发夹",   "项链",
    "钢化膜",   "iPhone15保护套", "USB充电器", "3M胶带",   "猫粮",   "狗窝",   "儿童玩具"};
const char* const kAudiences[] = {"女",     "男",     "学生", "儿童", "情侣",
                                  "中老年", "办公室", "家用", "宿舍", "车载"};
const char* const kTails[] = {"潮",   "送礼", "大容量", "防水",     "静音",     "快充", "加绒",
                              "显瘦", "透气", "耐磨",   "正品保证", "厂家直销", "XL",   "Pro"};

template <std::size_t N>
const char* pick(std::mt19937& r, const char* const (&list)[N]) {
    return list[r() % N];
}

QString productName(std::mt19937& r) {
    QString name;
    if (r() % 2) name += QString::fromUtf8(pick(r, kPrefixes));
    name += QString::fromUtf8(pick(r, kStyles));
    if (r() % 2) name += QString::fromUtf8(pick(r, kStyles));
    name += QString::fromUtf8(pick(r, kMaterials));
    name += QString::fromUtf8(pick(r, kProducts));
    name += QString::fromUtf8(pick(r, kAudiences));
    if (r() % 3) name += QString::fromUtf8(pick(r, kTails));
    if (r() % 2) name += QString::fromUtf8(pick(r, kTails));
    if (r() % 4 == 0) name += QString::number(r() % 1000);
    return name;
}

QString searchKey(const QString& name) {
#ifdef LANZHOU_REAL_PINYIN_KEY
    return texts::MakePinyinKey(name);
#else
    // Stand-in: keep ASCII, one letter per hanzi.
    QString key;
    for (const QChar c : name) key += c.unicode() < 0x80 ? c : QChar(u'a' + c.unicode() % 26);
    return key;
#endif
}

struct Catalogue {
    QString path;
    std::unique_ptr<db::Database> connection;
    std::unique_ptr<finder::CatalogueSearch> search;
    std::shared_ptr<const finder::CatalogueSnapshot> snapshot;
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

bool fillCatalogue(const QString& path, int rows) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created) return false;
    db::Database db;
    if (!db.OpenDatabase(path)) return false;
    db::Transaction tx(db);
    db::Statement stmt =
        db::prepare(db.handle(), "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");
    if (!stmt) return false;
    std::mt19937 r(4242);
    for (int i = 0; i < rows; ++i) {
        const QString name = productName(r);
        const QByteArray nameUtf8 = name.toUtf8();
        // About one product in twenty is added by hand and has no key.
        const QByteArray key = r() % 20 ? searchKey(name).toUtf8() : QByteArray();
        const QByteArray link =
            QByteArrayLiteral("https://item.taobao.com/item.htm?id=") +
            QByteArray::number(600000000000LL + static_cast<qint64>(r() % 100000000) * 1000 +
                               i % 1000);
        sqlite3_bind_text(stmt.get(), 1, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_STATIC);
        if (key.isNull())
            sqlite3_bind_null(stmt.get(), 2);
        else
            sqlite3_bind_text(stmt.get(), 2, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt.get(), 3, link.constData(), int(link.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) return false;
        sqlite3_reset(stmt.get());
    }
    stmt.reset();
    return tx.commit();
}

// Built once per size, on first use.
Catalogue& catalogue(int rows) {
    static std::map<int, Catalogue> catalogues;
    auto it = catalogues.find(rows);
    if (it != catalogues.end()) return it->second;
    Catalogue& c = catalogues[rows];
    c.path = QDir(catalogueDir()).filePath(QStringLiteral("catalogue-%1.db").arg(rows));
    if (!QFileInfo::exists(c.path)) {
        const auto fillStart = Clock::now();
        if (!fillCatalogue(c.path, rows)) std::fprintf(stderr, "could not build the catalogue\n");
        std::fprintf(stderr, "catalogue of %d rows written in %.0f ms\n", rows, msSince(fillStart));
    }
    c.connection = std::make_unique<db::Database>();
    c.connection->OpenDatabase(c.path);
    c.search = std::make_unique<finder::CatalogueSearch>(c.path, *c.connection);

    QEventLoop loop;
    QObject::connect(c.search.get(), &finder::CatalogueSearch::indexLoaded, &loop,
                     &QEventLoop::quit);
    const auto buildStart = Clock::now();
    c.search->startLoading();
    if (!c.search->indexReady()) loop.exec();
    c.buildMs = msSince(buildStart);
    std::fprintf(stderr, "snapshot of %d rows built in %.0f ms\n", rows, c.buildMs);

    std::atomic<bool> never{false};
    c.snapshot = finder::CatalogueSnapshot::load(
        db::openConnection(c.path, SQLITE_OPEN_READONLY).get(), never);
    return c;
}

const char* const kQueries[][2] = {
    {"1 char", "x"},         {"2 chars", "sj"},        {"4 chars", "cmdx"},  {"2 hanzi", "耳机"},
    {"4 hanzi", "蓝牙耳机"}, {"mixed case", "IPHONE"}, {"no match", "qqzz"},
};
constexpr int kOneChar = 0;
constexpr int kNoMatch = 6;

struct Figure {
    double fastMs = 0;
    double oneThreadMs = 0;
    double sqlMs = 0;
    int rows = 0;
    bool same = false;
};
std::map<std::pair<int, int>, Figure>& figures() {
    static std::map<std::pair<int, int>, Figure> f;
    return f;
}

bool sameRows(const finder::SearchResult& got, const std::vector<finder::ProductRow>& want) {
    if (got.size() != static_cast<int>(want.size())) return false;
    for (int i = 0; i < got.size(); ++i)
        if (got.id(i) != want[static_cast<std::size_t>(i)].id) return false;
    return true;
}

enum class Mode { Best, OneThread, SlowerPath };

void BM_Search(benchmark::State& state, int query, Mode mode, finder::ScanPath path) {
    const int size = static_cast<int>(state.range(0));
    Catalogue& c = catalogue(size);
    const QString text = QString::fromUtf8(kQueries[query][1]);
    finder::setScanPath(path);
    if (mode == Mode::OneThread) finder::setParallelScanBytes(SIZE_MAX);

    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        finder::SearchResult result = c.search->RunSearch(text);
        times.push_back(msSince(start));
        rows = result.size();
        benchmark::DoNotOptimize(result);
        if (!result.fromSnapshot()) state.SkipWithError("the search did not use the snapshot");
    }
    finder::setScanPath(finder::bestScanPath());
    finder::setParallelScanBytes(std::size_t{1} << 20);

    // The baseline: the same query through SQLite, a few times.
    const int sqlRuns = size >= 1000000 ? 3 : 7;
    std::vector<double> sqlTimes;
    std::vector<finder::ProductRow> want;
    for (int i = 0; i < sqlRuns; ++i) {
        const auto start = Clock::now();
        want = finder::searchWithSql(*c.connection, text);
        sqlTimes.push_back(msSince(start));
    }
    const bool same = sameRows(c.search->RunSearch(text), want);
    if (!same) state.SkipWithError("rows differ from SQLite's");

    const double p50 = median(times);
    Figure& f = figures()[{size, query}];
    if (mode == Mode::Best) {
        f.fastMs = p50;
        f.sqlMs = median(sqlTimes);
        f.rows = rows;
        f.same = same;
    } else if (mode == Mode::OneThread) {
        f.oneThreadMs = p50;
    }
    state.counters["p50_ms"] = p50;
    state.counters["sql_p50_ms"] = median(sqlTimes);
    state.counters["speedup"] = p50 > 0 ? median(sqlTimes) / p50 : 0;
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
        finder::SearchResult result(c.snapshot, all);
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
        auto snapshot = finder::CatalogueSnapshot::load(handle.get(), never);
        benchmark::DoNotOptimize(snapshot);
    }
}

void printSummary() {
    std::printf("\n%-9s %-11s %-10s %9s %11s %10s %7s %8s %s\n", "products", "query", "text",
                "p50 ms", "1 thread ms", "SQLite ms", "ratio", "rows", "rows equal");
    for (const auto& [key, f] : figures()) {
        if (f.fastMs <= 0) continue;
        std::printf("%-9d %-11s %-10s %9.3f %11.3f %10.1f %6.0fx %8d %s\n", key.first,
                    kQueries[key.second][0], kQueries[key.second][1], f.fastMs, f.oneThreadMs,
                    f.sqlMs, f.sqlMs / f.fastMs, f.rows, f.same ? "yes" : "NO");
    }
    const char* const paths[] = {"portable", "SSE2", "AVX2"};
    std::printf("scan: %s; two threads from 1 MiB of keys and names\n",
                paths[static_cast<int>(finder::bestScanPath())]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const finder::ScanPath best = finder::bestScanPath();
    for (const int size : {100000, 1000000}) {
        const double minTime = size >= 1000000 ? 1.0 : 0.5;
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q)
            benchmark::RegisterBenchmark(
                (std::string("search/") + kQueries[q][0]).c_str(),
                [q, best](benchmark::State& s) { BM_Search(s, q, Mode::Best, best); })
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(minTime);
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q)
            benchmark::RegisterBenchmark(
                (std::string("search one thread/") + kQueries[q][0]).c_str(),
                [q, best](benchmark::State& s) { BM_Search(s, q, Mode::OneThread, best); })
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(minTime);
        // The scanners for processors without AVX2.
        const std::pair<const char*, finder::ScanPath> slower[] = {
            {"search SSE2/", finder::ScanPath::Sse2},
            {"search portable/", finder::ScanPath::Portable}};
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
