// What the import adds to each page besides the network: reading a result page with the
// expressions and storing its products (target: at most 5 ms for a 40-item page, well inside
// the 60 ms pause between pages), how soon a hostile page is given up as unreadable (target: at
// most 100 ms for 5 MB, for any way of cutting it into items), and what a long tail after the
// last item costs (target: at most 100 ms for 5 MB).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/Database.h"
#include "db/Schema.h"
#include "importer/ShopPages.h"
#include "net/PageText.h"
#include "support/FakeShop.h"

namespace {

// Decode, read and store one 40-item page; arg 1 = append mode (each link looked up first).
void BM_ParseAndStorePage40(benchmark::State& state) {
    const QByteArray body = testsupport::fixture(QStringLiteral("shop/bench-page40.html"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    db::Database db;
    if (body.isEmpty() || db::createFromTemplate(path) != db::TemplateResult::Created ||
        !db.OpenDatabase(path)) {
        state.SkipWithError("fixture or database missing");
        return;
    }
    const bool append = state.range(0) == 1;
    importer::ShopPageReader reader;
    QSet<QString> runLinks;
    int stored = 0;
    for (auto _ : state) {
        const QString text = net::DecodePage(body, "text/html");
        const auto items = reader.ReadItems(text);
        if (!items || items->size() != 40) {
            state.SkipWithError("page not read");
            return;
        }
        stored = importer::StorePageItems(db, *items, !append, runLinks).stored;
        state.PauseTiming();
        db.ExecuteSql(QStringLiteral("delete from 找链接"));
        runLinks.clear();
        state.ResumeTiming();
    }
    state.counters["stored"] = stored;
    state.counters["page_KiB"] = static_cast<double>(body.size()) / 1024.0;
}
BENCHMARK(BM_ParseAndStorePage40)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The expressions alone on the same page.
void BM_ReadItemsPage40(benchmark::State& state) {
    const QString text =
        net::DecodePage(testsupport::fixture(QStringLiteral("shop/bench-page40.html")), {});
    importer::ShopPageReader reader;
    for (auto _ : state) {
        const auto items = reader.ReadItems(text);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ReadItemsPage40)->Unit(benchmark::kMillisecond);

void BM_HostilePage5MB(benchmark::State& state) {
    const QByteArray body = testsupport::hostileShopPage(5 * 1024 * 1024);
    importer::ShopPageReader reader;
    for (auto _ : state) {
        const QString text = net::DecodePage(body, "text/html");
        const auto items = reader.ReadItems(text);
        if (items) {
            state.SkipWithError("hostile page was not reported unreadable");
            return;
        }
    }
    state.counters["page_MiB"] = static_cast<double>(body.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HostilePage5MB)->Unit(benchmark::kMillisecond);

// Item regions each built to make the item expression backtrack as far as its region's limit
// lets it: the most work a page can cost, in proportion to its length.
void BM_HostileItemRegions5MB(benchmark::State& state) {
    const int repeats = static_cast<int>(state.range(0));
    QByteArray region = "</div><div class=\"desc\">";
    for (int i = 0; i < repeats; ++i) region += "<a target=\"_blank\" href=\"";
    for (int i = 0; i < repeats; ++i) region += "&\" class=\"permalink\">";
    QByteArray body = "<meta charset=\"utf-8\">";
    while (body.size() < 5 * 1024 * 1024) body += region;
    const QString text = net::DecodePage(body, "text/html");
    importer::ShopPageReader reader;
    for (auto _ : state) {
        const auto items = reader.ReadItems(text);
        if (items) {
            state.SkipWithError("hostile page was not reported unreadable");
            return;
        }
    }
    state.counters["region_bytes"] = static_cast<double>(region.size());
}
BENCHMARK(BM_HostileItemRegions5MB)->DenseRange(1, 8)->Arg(40)->Unit(benchmark::kMillisecond);

// A real page with 5 MB of footer after its last item: read, not given up.
void BM_LongTailPage5MB(benchmark::State& state) {
    const QByteArray body = testsupport::longTailShopPage(
        testsupport::fixture(QStringLiteral("shop/bench-page40.html")), 5 * 1024 * 1024);
    importer::ShopPageReader reader;
    for (auto _ : state) {
        const QString text = net::DecodePage(body, "text/html");
        const auto items = reader.ReadItems(text);
        if (!items || items->size() != 40) {
            state.SkipWithError("long tail page not read");
            return;
        }
    }
    state.counters["page_MiB"] = static_cast<double>(body.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LongTailPage5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
