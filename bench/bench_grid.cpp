// The batch-edit window on a shop-like catalogue of 10^5 products: how long it takes to open
// (construct, read every row, first paint) and how long one keystroke in its filter box takes
// (query, model reset, repaint), with its rows read through SQLite and from the finder's
// in-memory copy. Every grid is checked against SQLite's rows (by name without a filter; with
// one, the first rule alone without the finder's copy, both rules with it), and a summary of the
// medians over the iterations closes the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "ShopCatalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "search/CatalogueSearch.h"
#include "text/PinyinKey.h"

namespace {

constexpr int kProducts = 100000;

// One database for the whole run, with shop-like names (ShopCatalogue.h), written once.
class Catalogue {
public:
    Catalogue() {
        path_ = dir_.filePath(QStringLiteral("grid.db"));
        if (!shopbench::writeCatalogue(path_, kProducts)) qFatal("could not write the catalogue");
    }
    const QString& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

const Catalogue& catalogue() {
    static const Catalogue instance;
    return instance;
}

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Where the window's rows come from: SQLite on its own connection (no search given, or the
// search's copy not current), or the finder's in-memory copy, as the main window opens it.
enum class Source { Sql, Search };

// The finder's search on a connection of its own, as the main window has it, with its copy of
// the catalogue loaded before any timing starts.
class FinderSearch {
public:
    FinderSearch() {
        if (!db_.OpenDatabase(catalogue().path())) qFatal("cannot open");
        search_ = std::make_unique<search::CatalogueSearch>(catalogue().path(), db_);
        QEventLoop loop;
        QObject::connect(search_.get(), &search::CatalogueSearch::indexLoaded, &loop,
                         &QEventLoop::quit);
        search_->startLoading();
        if (!search_->indexReady()) loop.exec();
        if (!search_->indexReady()) qFatal("no index");
    }
    search::CatalogueSearch& search() { return *search_; }

private:
    db::Database db_;
    std::unique_ptr<search::CatalogueSearch> search_;
};

search::CatalogueSearch* searchFor(Source source) {
    static FinderSearch instance;
    return source == Source::Search ? &instance.search() : nullptr;
}

// Every figure of the window's own also says whether its rows came from the in-memory copy, so
// that a search figure measured on the SQLite path by mistake shows as such.
void countRows(benchmark::State& state, const finder::ProductEditor& editor, double rows) {
    state.counters["rows"] = rows;
    state.counters["fromCopy"] = editor.gridModel()->filledFromSnapshot() ? 1 : 0;
}

// What the summary prints: each benchmark's times, and whether its grid held SQLite's rows.
struct Figure {
    std::vector<double> ms;
    bool checked = false;
    bool same = true;
    bool fromCopy = false;
    int rows = 0;
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The grid's rows against SQLite's: by name without a filter; with one, the first rule alone
// (the window on its own connection) or both (the finder's copy, smart pinyin on).
bool gridEqualsSql(const finder::ProductEditor& editor, const QString& filter, Source source) {
    static db::Database check;
    if (!check.isOpen() && !check.OpenDatabase(catalogue().path())) qFatal("cannot open");
    const std::vector<search::ProductRow> want =
        filter.isEmpty()        ? search::allProductsByName(check)
        : source == Source::Sql ? search::searchWithSql(check, filter)
                                : search::searchWithSqlAndReadings(check, filter);
    const finder::ProductGridModel& grid = *editor.gridModel();
    if (grid.rowCount() != static_cast<int>(want.size())) return false;
    for (int i = 0; i < grid.rowCount(); ++i) {
        const search::ProductRow got = grid.rowAt(i);
        const search::ProductRow& w = want[static_cast<std::size_t>(i)];
        if (got.id != w.id || got.name != w.name || got.link != w.link) return false;
    }
    return true;
}

// Each benchmark's grid is checked once, after its first timed iteration.
void record(const std::string& name, double ms, const finder::ProductEditor* editor,
            const QString& filter, Source source) {
    Figure& f = figures()[name];
    f.ms.push_back(ms);
    if (editor && !f.checked) {
        f.checked = true;
        f.same = gridEqualsSql(*editor, filter, source);
        f.fromCopy = editor->gridModel()->filledFromSnapshot();
        f.rows = editor->gridModel()->rowCount();
    }
}

void printSummary() {
    const shopbench::NameStats names = shopbench::nameStats();
    std::printf(
        "\nThe batch-edit window at %d products (names %d-%d characters, mean %.1f, "
        "%.0f%% hanzi): medians over the iterations\n",
        kProducts, names.minChars, names.maxChars, names.meanChars, 100 * names.hanziShare);
    std::printf("%-44s %10s %6s %8s %9s %s\n", "benchmark", "median ms", "runs", "rows",
                "from copy", "rows equal SQLite's");
    for (const auto& [name, f] : figures())
        std::printf("%-44s %10.2f %6zu %8d %9s %s\n", name.c_str(), median(f.ms), f.ms.size(),
                    f.rows, f.checked ? (f.fromCopy ? "yes" : "no") : "-",
                    f.checked ? (f.same ? "yes" : "NO") : "-");
}

// Construct the window, read all 10^5 rows, and paint it once.
void Open(benchmark::State& state, Source source) {
    const QString& path = catalogue().path();
    search::CatalogueSearch* search = searchFor(source);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto editor = std::make_unique<finder::ProductEditor>(path, search);
        editor->show();
        QPixmap painted = editor->grab();
        state.SetIterationTime(seconds(timer));
        record(std::string("open/") + (source == Source::Sql ? "sql" : "search"),
               double(timer.nsecsElapsed()) / 1e6, editor.get(), QString(), source);
        benchmark::DoNotOptimize(painted);
        countRows(state, *editor, editor->gridModel()->rowCount());
    }
}
BENCHMARK_CAPTURE(Open, sql, Source::Sql)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, search, Source::Search)->UseManualTime()->Unit(benchmark::kMillisecond);

// One keystroke in the filter box: the box holds `before` (typed untimed), the keystroke makes
// it `after`, and the grid refills and repaints. An empty `after` is the backspace that takes
// the last character away: the grid goes back to every product, ordered by name.
void Keystroke(benchmark::State& state, Source source, const QString& before, const QString& after,
               const std::string& name) {
    finder::ProductEditor editor(catalogue().path(), searchFor(source));
    editor.show();
    editor.grab();
    auto* box = editor.findChild<QLineEdit*>(QStringLiteral("模糊查找编辑框修改"));
    qint64 rows = 0;
    for (auto _ : state) {
        box->setText(before);
        QElapsedTimer timer;
        timer.start();
        box->setText(after);
        QPixmap painted = editor.grab();
        state.SetIterationTime(seconds(timer));
        record(name, double(timer.nsecsElapsed()) / 1e6, &editor, after, source);
        benchmark::DoNotOptimize(painted);
        rows += editor.gridModel()->rowCount();
    }
    countRows(state, editor, double(rows) / double(std::max<qint64>(1, state.iterations())));
}

void registerKeystrokes() {
    struct Case {
        const char* name;
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"1_letter_w", QString(), QStringLiteral("w")},
        {"2_letters_wx", QStringLiteral("w"), QStringLiteral("wx")},
        {"4_letters_lyej", QStringLiteral("lye"), QStringLiteral("lyej")},
        {"1_hanzi_网", QString(), QStringLiteral("网")},
        {"2_hanzi_网卡", QStringLiteral("网"), QStringLiteral("网卡")},
        {"model_number_XM-2", QStringLiteral("XM-"), QStringLiteral("XM-2")},
        {"no_match_zxqv", QStringLiteral("zxq"), QStringLiteral("zxqv")},
        {"clear_the_filter", QStringLiteral("网"), QString()},
    };
    for (const Source source : {Source::Sql, Source::Search})
        for (const Case& c : cases) {
            const std::string name =
                std::string("Keystroke/") + (source == Source::Sql ? "sql/" : "search/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [source, c, name](benchmark::State& state) {
                                             Keystroke(state, source, c.before, c.after, name);
                                         })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
}

// The grid's own share of a refill: the model takes 10^5 rows already read, the window paints.
void GridResetAndPaint(benchmark::State& state, Source source) {
    finder::ProductEditor editor(catalogue().path());
    editor.show();
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    const std::vector<search::ProductRow> all = search::allProductsByName(db);
    for (auto _ : state) {
        search::SearchResult rows =
            source == Source::Sql ? search::SearchResult(all) : searchFor(source)->allByName();
        QElapsedTimer timer;
        timer.start();
        editor.gridModel()->setResult(std::move(rows));
        QPixmap painted = editor.grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
    }
    countRows(state, editor, editor.gridModel()->rowCount());
}
BENCHMARK_CAPTURE(GridResetAndPaint, sql_rows, Source::Sql)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GridResetAndPaint, snapshot_rows, Source::Search)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The queries alone: the part of the figures above that is SQLite's and the row conversion's
// (on a connection of their own), or the in-memory copy's.
void QueryAllByName(benchmark::State& state, Source source) {
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    search::CatalogueSearch* search = searchFor(source);
    int rows = 0;
    for (auto _ : state) {
        search::SearchResult all =
            search ? search->allByName() : search::SearchResult(search::allProductsByName(db));
        rows = all.size();
        benchmark::DoNotOptimize(all);
    }
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(QueryAllByName, sql, Source::Sql)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QueryAllByName, search, Source::Search)->Unit(benchmark::kMillisecond);

void QuerySearch(benchmark::State& state, Source source, const QString& text) {
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    search::CatalogueSearch* search = searchFor(source);
    int rows = 0;
    for (auto _ : state) {
        search::SearchResult found = search ? search->RunSearch(text)
                                            : search::SearchResult(search::searchWithSql(db, text));
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(QuerySearch, sql_w, Source::Sql, QStringLiteral("w"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuerySearch, search_w, Source::Search, QStringLiteral("w"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuerySearch, sql_wkzg, Source::Sql, QStringLiteral("wkzg"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuerySearch, search_wkzg, Source::Search, QStringLiteral("wkzg"))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A window is built and painted, but nobody needs to see it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    catalogue();                // filled before any timing starts
    searchFor(Source::Search);  // and the finder's copy of it loaded
    registerKeystrokes();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
