// Opening the catalogue, as every start and every window does, on a shop-like catalogue
// (ShopCatalogue.h) of 10^6 products (LANZHOU_BENCH_ROWS to change): a file of this version,
// whose check for products without a search key is one look-up; and a file from before, opened
// once to be upgraded, with every product keyed, and with one in twenty added by hand without a
// key (each given the key of its name then).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "ShopCatalogue.h"
#include "db/Database.h"
#include "db/Leftovers.h"
#include "db/Schema.h"

namespace {

int rows() {
    const int asked = qEnvironmentVariableIntValue("LANZHOU_BENCH_ROWS");
    return asked > 0 ? asked : 1000000;
}

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// A catalogue of this version; with `keyless`, its hand-added products have no key. Written once.
const QString& catalogue(bool keyless) {
    static QString paths[2];
    QString& path = paths[keyless];
    if (!path.isEmpty()) return path;
    path = tempDir().filePath(keyless ? QStringLiteral("keyless.db") : QStringLiteral("keyed.db"));
    if (!shopbench::writeCatalogue(path, rows())) qFatal("could not write the catalogue");
    db::Database db;
    if (!db.OpenDatabase(path)) qFatal("cannot open the catalogue");
    if (!keyless && !db.ExecuteSql(QStringLiteral(
                        "update 找链接 set 拼音 = 'k' where 拼音 is null or 拼音 = ''")))
        qFatal("cannot key the catalogue");
    // Everything in the one file, so that a copy of it is the whole catalogue.
    if (!db.ExecuteSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) qFatal("no checkpoint");
    return path;
}

void BM_OpenCatalogue(benchmark::State& state) {
    const QString& path = catalogue(false);
    for (auto _ : state) {
        db::Database db;
        if (!db.OpenDatabase(path) || db::needsUpgrade(db)) {
            state.SkipWithError("not opened as it is");
            return;
        }
    }
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);

// Arg 0: every product has its key; 1: one in twenty has none.
void BM_UpgradeOlderCatalogue(benchmark::State& state) {
    const QString& path = catalogue(state.range(0) == 1);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString old = tempDir().filePath(QStringLiteral("old%1.db").arg(++n));
        bool ready = QFile::copy(path, old);
        {
            db::Database db;
            ready = ready && db.OpenDatabase(old) &&
                    db.ExecuteSql(QStringLiteral("drop index 找链接_无拼音"));
        }
        state.ResumeTiming();
        db::Database db;
        if (!ready || !db.OpenDatabase(old) || db::needsUpgrade(db)) {
            state.SkipWithError("not upgraded");
            return;
        }
        state.PauseTiming();
        db.CloseDatabase();
        db::removeWithSideFiles(old);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpgradeOlderCatalogue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
