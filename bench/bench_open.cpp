// Opening the catalogue, as every start and every window does, on a shop-like catalogue
// (ShopCatalogue.h) of 10^6 products (LANZHOU_BENCH_ROWS to change): a file of this version,
// whose check for products without a search key is one look-up; and a file from before, opened
// once to be upgraded, with every product keyed, with one in twenty added by hand without a key
// (each given the key of its name then), and with every key made character by character, as
// versions before the reading by words made them (each given the key of its words then).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "ShopCatalogue.h"
#include "db/Database.h"
#include "db/Leftovers.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "text/PinyinKey.h"

namespace {

int rows() {
    const int asked = qEnvironmentVariableIntValue("LANZHOU_BENCH_ROWS");
    return asked > 0 ? asked : 1000000;
}

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

enum class Keys { All, SomeMissing, ByCharacters };

// Every key made again character by character.
void keyByCharacters(db::Database& db) {
    db::Transaction tx(db);
    const db::Statement update =
        db::prepare(db.handle(), "update 找链接 set 拼音 = ? where ID = ?");
    for (db::RecordSet rs = db.OpenRecordSet(QStringLiteral("select ID, 商品名称 from 找链接"));
         !rs.IsEof(); rs.MoveNext()) {
        const QByteArray key =
            text::PinyinKeyForNameByCharacters(rs.ReadColumn(1).toString()).toUtf8();
        sqlite3_bind_text(update.get(), 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.get(), 2, rs.ReadColumn(0).toLongLong());
        if (sqlite3_step(update.get()) != SQLITE_DONE) qFatal("cannot key the catalogue");
        sqlite3_reset(update.get());
    }
    if (!tx.commit()) qFatal("cannot key the catalogue");
}

// A catalogue of this version, its keys as `keys` says. Written once.
const QString& catalogue(Keys keys) {
    static QString paths[3];
    QString& path = paths[static_cast<int>(keys)];
    if (!path.isEmpty()) return path;
    path = tempDir().filePath(QStringLiteral("keys%1.db").arg(static_cast<int>(keys)));
    if (!shopbench::writeCatalogue(path, rows())) qFatal("could not write the catalogue");
    db::Database db;
    if (!db.OpenDatabase(path)) qFatal("cannot open the catalogue");
    if (keys != Keys::SomeMissing &&
        !db.ExecuteSql(
            QStringLiteral("update 找链接 set 拼音 = 'k' where 拼音 is null or 拼音 = ''")))
        qFatal("cannot key the catalogue");
    if (keys == Keys::ByCharacters) keyByCharacters(db);
    // Everything in the one file, so that a copy of it is the whole catalogue.
    if (!db.ExecuteSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) qFatal("no checkpoint");
    return path;
}

void BM_OpenCatalogue(benchmark::State& state) {
    const QString& path = catalogue(Keys::All);
    for (auto _ : state) {
        db::Database db;
        if (!db.OpenDatabase(path) || db::needsUpgrade(db)) {
            state.SkipWithError("not opened as it is");
            return;
        }
    }
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond);

// Arg 0: every product has its key; 1: one in twenty has none; 2: every key by characters.
void BM_UpgradeOlderCatalogue(benchmark::State& state) {
    const QString& path = catalogue(static_cast<Keys>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString old = tempDir().filePath(QStringLiteral("old%1.db").arg(++n));
        bool ready = QFile::copy(path, old);
        {
            db::Database db;
            ready = ready && db.OpenDatabase(old) &&
                    db.ExecuteSql(QStringLiteral("drop index 找链接_无拼音")) &&
                    db.ExecuteSql(QStringLiteral("drop index 找链接_词拼音"));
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
BENCHMARK(BM_UpgradeOlderCatalogue)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
