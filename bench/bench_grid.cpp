// The batch-edit window on a catalogue of 10^5 products: how long it takes to open (construct,
// read every row, first paint) and how long one keystroke in its filter box takes (query,
// model reset, repaint), with its rows read through SQLite and from the finder's in-memory copy.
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
#include <memory>
#include <random>
#include <string>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/CatalogueSearch.h"
#include "finder/ui/ProductEditor.h"
#include "finder/ui/ProductGrid.h"
#include "text/PinyinKey.h"

namespace {

constexpr int kProducts = 100000;

// Titles built from the words shops use, with model numbers, about 25 characters each.
QString MakeName(std::mt19937& random) {
    static const char16_t* const kWords[] = {
        u"新款",   u"特价",   u"包邮",   u"正品",   u"加厚",     u"无线",    u"蓝牙",
        u"高清",   u"韩版",   u"宽松",   u"大容量", u"超薄",     u"便携",    u"家用",
        u"网卡",   u"数据线", u"手机壳", u"充电器", u"鼠标",     u"键盘",    u"耳机",
        u"保护膜", u"音箱",   u"路由器", u"支架",   u"移动电源", u"收纳盒",  u"保温杯",
        u"连衣裙", u"外套",   u"T恤",    u"炒锅",   u"抱枕",     u"火锅底料"};
    constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::uniform_int_distribution<int> word(0, kWordCount - 1);
    std::uniform_int_distribution<int> count(4, 7);
    std::uniform_int_distribution<int> model(100, 9999);
    QString name;
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
        name += QString::fromUtf16(kWords[word(random)]);
        if (i == 1) name += u'X' + QString::number(model(random));
    }
    return name;
}

// One database for the whole run, filled once in a single transaction.
class Catalogue {
public:
    Catalogue() {
        path_ = dir_.filePath(QStringLiteral("grid.db"));
        if (db::createFromTemplate(path_) != db::TemplateResult::Created) qFatal("no database");
        db::Database db;
        if (!db.OpenDatabase(path_)) qFatal("cannot open");
        std::mt19937 random(20261230);
        db::Transaction transaction(db);
        for (int i = 0; i < kProducts; ++i) {
            const QString name = MakeName(random);
            db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                {name, texts::MakePinyinKey(name),
                 QString(QStringLiteral("https://item.taobao.com/item.htm?id=") +
                         QString::number(600000000000LL + i))});
        }
        if (!transaction.commit()) qFatal("cannot fill");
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
        search_ = std::make_unique<finder::CatalogueSearch>(catalogue().path(), db_);
        QEventLoop loop;
        QObject::connect(search_.get(), &finder::CatalogueSearch::indexLoaded, &loop,
                         &QEventLoop::quit);
        search_->startLoading();
        if (!search_->indexReady()) loop.exec();
        if (!search_->indexReady()) qFatal("no index");
    }
    finder::CatalogueSearch& search() { return *search_; }

private:
    db::Database db_;
    std::unique_ptr<finder::CatalogueSearch> search_;
};

finder::CatalogueSearch* searchFor(Source source) {
    static FinderSearch instance;
    return source == Source::Search ? &instance.search() : nullptr;
}

// Every figure of the window's own also says whether its rows came from the in-memory copy, so
// that a search figure measured on the SQLite path by mistake shows as such.
void countRows(benchmark::State& state, const finder::ProductEditor& editor, double rows) {
    state.counters["rows"] = rows;
    state.counters["fromCopy"] = editor.gridModel()->filledFromSnapshot() ? 1 : 0;
}

// Construct the window, read all 10^5 rows, and paint it once.
void Open(benchmark::State& state, Source source) {
    const QString& path = catalogue().path();
    finder::CatalogueSearch* search = searchFor(source);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto editor = std::make_unique<finder::ProductEditor>(path, search);
        editor->show();
        QPixmap painted = editor->grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
        countRows(state, *editor, editor->gridModel()->rowCount());
    }
}
BENCHMARK_CAPTURE(Open, sql, Source::Sql)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, search, Source::Search)->UseManualTime()->Unit(benchmark::kMillisecond);

// One keystroke in the filter box: the box holds `before` (typed untimed), the keystroke makes
// it `after`, and the grid refills and repaints. An empty `after` is the backspace that takes
// the last character away: the grid goes back to every product, ordered by name.
void Keystroke(benchmark::State& state, Source source, const QString& before,
               const QString& after) {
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
        {"2_letters_wk", QStringLiteral("w"), QStringLiteral("wk")},
        {"4_letters_wkzg", QStringLiteral("wkz"), QStringLiteral("wkzg")},
        {"1_hanzi_网", QString(), QStringLiteral("网")},
        {"2_hanzi_网卡", QStringLiteral("网"), QStringLiteral("网卡")},
        {"model_number_X12", QStringLiteral("X1"), QStringLiteral("X12")},
        {"clear_the_filter", QStringLiteral("网"), QString()},
    };
    for (const Source source : {Source::Sql, Source::Search})
        for (const Case& c : cases) {
            const std::string name =
                std::string("Keystroke/") + (source == Source::Sql ? "sql/" : "search/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [source, c](benchmark::State& state) {
                                             Keystroke(state, source, c.before, c.after);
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
    const std::vector<finder::ProductRow> all = finder::allProductsByName(db);
    for (auto _ : state) {
        finder::SearchResult rows =
            source == Source::Sql ? finder::SearchResult(all) : searchFor(source)->allByName();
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
    finder::CatalogueSearch* search = searchFor(source);
    int rows = 0;
    for (auto _ : state) {
        finder::SearchResult all =
            search ? search->allByName() : finder::SearchResult(finder::allProductsByName(db));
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
    finder::CatalogueSearch* search = searchFor(source);
    int rows = 0;
    for (auto _ : state) {
        finder::SearchResult found = search ? search->RunSearch(text)
                                            : finder::SearchResult(finder::searchWithSql(db, text));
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
    return 0;
}
