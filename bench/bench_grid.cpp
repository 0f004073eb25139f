// The batch-edit window on a catalogue of 10^5 products: how long it takes to open (construct,
// read every row, first paint) and how long one keystroke in its filter box takes (query,
// model reset, repaint).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <random>

#include "db/Database.h"
#include "db/Schema.h"
#include "finder/CatalogueSearch.h"
#include "finder/ProductEditor.h"
#include "finder/ProductGrid.h"
#include "import/PinyinKey.h"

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
                {name, importer::MakePinyinKey(name),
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

// Construct the window, read all 10^5 rows, and paint it once.
void BM_OpenEditor(benchmark::State& state) {
    const QString& path = catalogue().path();
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto editor = std::make_unique<finder::ProductEditor>(path);
        editor->show();
        QPixmap painted = editor->grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
        rows = editor->gridModel()->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenEditor)->UseManualTime()->Unit(benchmark::kMillisecond);

// One keystroke in the filter box: the filter text changes, the grid refills and repaints.
// Each iteration types the next prefix of the word (after its last prefix, its first again).
void FilterKeystroke(benchmark::State& state, const QString& word) {
    finder::ProductEditor editor(catalogue().path());
    editor.show();
    editor.grab();
    auto* box = editor.findChild<QLineEdit*>(QStringLiteral("模糊查找编辑框修改"));
    int k = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        k = k % int(word.size()) + 1;
        if (word.size() == 1) box->clear();  // a one-letter word: time typing it into an empty box
        QElapsedTimer timer;
        timer.start();
        box->setText(word.left(k));
        QPixmap painted = editor.grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
        rows += editor.gridModel()->rowCount();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(FilterKeystroke, initial_w, QStringLiteral("w"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterKeystroke, initials_wkzg, QStringLiteral("wkzg"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterKeystroke, name_wangka, QStringLiteral("网卡"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterKeystroke, model_X12, QStringLiteral("X12"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Backspace on the last character: the grid goes back to every product, ordered by name.
void BM_ClearFilter(benchmark::State& state) {
    finder::ProductEditor editor(catalogue().path());
    editor.show();
    auto* box = editor.findChild<QLineEdit*>(QStringLiteral("模糊查找编辑框修改"));
    for (auto _ : state) {
        box->setText(QStringLiteral("网"));
        QElapsedTimer timer;
        timer.start();
        box->clear();
        QPixmap painted = editor.grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
    }
    state.counters["rows"] = editor.gridModel()->rowCount();
}
BENCHMARK(BM_ClearFilter)->UseManualTime()->Unit(benchmark::kMillisecond);

// The grid's own share of a refill: the model takes 10^5 rows already read, the window paints.
void BM_GridResetAndPaint(benchmark::State& state) {
    finder::ProductEditor editor(catalogue().path());
    editor.show();
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    const std::vector<finder::ProductRow> all = finder::allProductsByName(db);
    for (auto _ : state) {
        std::vector<finder::ProductRow> rows = all;
        QElapsedTimer timer;
        timer.start();
        editor.gridModel()->setRows(std::move(rows));
        QPixmap painted = editor.grab();
        state.SetIterationTime(seconds(timer));
        benchmark::DoNotOptimize(painted);
    }
    state.counters["rows"] = editor.gridModel()->rowCount();
}
BENCHMARK(BM_GridResetAndPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two queries alone, on a connection of their own: the part of the figures above that is
// SQLite's and the row conversion's, not the grid's.
void BM_QueryAllByName(benchmark::State& state) {
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    for (auto _ : state) {
        auto rows = finder::allProductsByName(db);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_QueryAllByName)->Unit(benchmark::kMillisecond);

void QuerySearch(benchmark::State& state, const QString& text) {
    db::Database db;
    if (!db.OpenDatabase(catalogue().path())) qFatal("cannot open");
    size_t rows = 0;
    for (auto _ : state) {
        auto found = finder::searchWithSql(db, text);
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK_CAPTURE(QuerySearch, w, QStringLiteral("w"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuerySearch, wkzg, QStringLiteral("wkzg"))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A window is built and painted, but nobody needs to see it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    catalogue();  // filled before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
