// The finder's copy after changes: answered from the copy with the changed rows read again by ID
// (the overlay), folded in the background, built anew when the log is large (and the log then
// trimmed), and kept in a cache file beside the database that a start maps back in, unless it
// is damaged, old or another database's. Every answer is checked against SQLite's and against a
// copy built from scratch.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <random>
#include <vector>

#include "db/Database.h"
#include "db/Schema.h"
#include "files/CatalogueFile.h"
#include "search/CatalogueSearch.h"
#include "search/SnapshotCache.h"
#include "support/ReferenceSearch.h"

using search::CatalogueSearch;
using search::ProductRow;
using search::SearchResult;

namespace {

const QString kInsert =
    QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");

const std::pair<const char16_t*, const char16_t*> kWords[] = {
    {u"网卡", u"wk"},    {u"无线", u"wx"}, {u"蓝牙", u"ly"},  {u"耳机", u"ej"},
    {u"手机壳", u"sjk"}, {u"3M ", u"3M"},  {u"爱心", u"爱x"}, {u"包邮", u"by"},
};

const QString kQueries[] = {QStringLiteral("w"),   QStringLiteral("wk"),     QStringLiteral("网卡"),
                            QStringLiteral("sjk"), QStringLiteral("wangka"), QStringLiteral("3m"),
                            QStringLiteral("ej"),  QStringLiteral("zzqq"),   QStringLiteral("xyz")};

bool sameRows(const SearchResult& got, const SearchResult& want) {
    if (got.size() != want.size()) {
        qWarning("got %d rows, want %d", got.size(), want.size());
        return false;
    }
    for (int i = 0; i < got.size(); ++i)
        if (got.id(i) != want.id(i) || got.name(i) != want.name(i) || got.key(i) != want.key(i) ||
            got.link(i) != want.link(i)) {
            qWarning("row %d: got id %lld, want id %lld", i, got.id(i), want.id(i));
            return false;
        }
    return true;
}

bool sameRows(const SearchResult& got, const std::vector<ProductRow>& want) {
    return sameRows(got, SearchResult(want));
}

bool waitForCopy(CatalogueSearch& search) {
    if (search.indexReady()) return true;
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    return loaded.wait(60000) && search.indexReady();
}

// A product as the import or the batch-edit window writes it, now and then an odd one: no key,
// an empty name, a name with a NUL, a name stored as a BLOB.
struct RandomProducts {
    std::mt19937 random{20261230};
    int next = 0;

    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    QVariantList values() {
        QString name;
        QString key;
        for (int w = 1 + pick(3); w > 0; --w) {
            const auto& word = kWords[pick(std::size(kWords))];
            name += QString::fromUtf16(word.first);
            key += QString::fromUtf16(word.second);
        }
        ++next;
        QVariant keyValue = key;
        QVariant nameValue = name;
        switch (pick(12)) {
            case 0:
                keyValue = QVariant();
                break;
            case 1:
                nameValue = QString();
                break;
            case 2:
                nameValue = QString(name + QChar(0) + QStringLiteral("xyz"));
                break;
            case 3:
                nameValue = name.toUtf8();  // a BLOB
                break;
            default:
                break;
        }
        return {nameValue, keyValue, QStringLiteral("https://item.example/%1").arg(next)};
    }
};

}  // namespace

class TestChangeLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void overlayEqualsAFreshBuild();
    void theLogIsFoldedInTheBackground();
    void aLargeLogRebuildsAndIsTrimmed();
    void aRestoredOrTrimmedLogRebuilds();
    void theCacheIsUsedAndFolded();
    void theBuiltCopyGivesWayToTheCachedOne();
    void theCacheIsReplacedWhileItsCopyIsInUse();
    void aBadCacheIsIgnoredAndRebuilt_data();
    void aBadCacheIsIgnoredAndRebuilt();
    void aCacheThatCannotBeWrittenIsHarmless();
    void aBulkChangeSkipsTheLog();
    void theCacheHashIsTheSameInEveryProcess();
    void aFileIsLoggedUnlessLarge_data();
    void aFileIsLoggedUnlessLarge();

private:
    void fill(db::Database& db, int rows);
    // Everything the finder can be asked, through `search`, equal to SQLite's rows and to a copy
    // built from scratch (`fresh`, when given).
    void compareAll(CatalogueSearch& search, CatalogueSearch* fresh, const char* where);
    std::unique_ptr<CatalogueSearch> freshBuild();
    qint64 logRows();

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    db::Database db_;
    db::Database other_;
    // The connections of the copies built from scratch, kept until the test's searches are gone.
    std::vector<std::unique_ptr<db::Database>> fresh_;
    int freshCopies_ = 0;
    RandomProducts products_;
};

void TestChangeLog::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("catalogue.db"));
    QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
    QVERIFY(db_.OpenDatabase(path_));
    QVERIFY(other_.OpenDatabase(path_));
    fill(db_, 1500);
}

void TestChangeLog::cleanup() {
    fresh_.clear();
    other_.CloseDatabase();
    db_.CloseDatabase();
    dir_.reset();
}

void TestChangeLog::fill(db::Database& db, int rows) {
    db::Transaction tx(db);
    for (int i = 0; i < rows; ++i) QVERIFY(db.ExecuteSql(kInsert, products_.values()));
    QVERIFY(tx.commit());
}

qint64 TestChangeLog::logRows() {
    return db_.OpenRecordSet(QStringLiteral("select count(*) from 找链接变更记录"))
        .ReadColumn(0)
        .toLongLong();
}

std::unique_ptr<CatalogueSearch> TestChangeLog::freshBuild() {
    // A copy built from the table itself, in a file of its own (so that its build trims nothing
    // of this file's log, which the search under test reads).
    const QString copy = dir_->filePath(QStringLiteral("fresh-%1.db").arg(++freshCopies_));
    if (!other_.ExecuteSql(QStringLiteral("VACUUM INTO ?"), {copy})) return nullptr;
    db::Database& connection = *fresh_.emplace_back(std::make_unique<db::Database>());
    if (!connection.OpenDatabase(copy)) return nullptr;
    auto fresh = std::make_unique<CatalogueSearch>(copy, connection);
    fresh->startLoading();
    if (!waitForCopy(*fresh) || fresh->copyFromCache()) return nullptr;
    return fresh;
}

void TestChangeLog::compareAll(CatalogueSearch& search, CatalogueSearch* fresh, const char* where) {
    const std::vector<ProductRow> byKey = search::allProductsByKey(db_);
    for (const bool smart : {false, true}) {
        search.setSmartPinyin(smart);
        if (fresh) fresh->setSmartPinyin(smart);
        for (const QString& query : kQueries) {
            const SearchResult got = search.RunSearch(query);
            QVERIFY2(got.fromSnapshot(), where);
            const std::vector<ProductRow> today = search::searchWithSql(db_, query);
            QVERIFY2(
                sameRows(got, smart ? testsupport::withReadingRows(today, byKey, query) : today),
                qPrintable(QStringLiteral("%1: %2, smart %3").arg(where, query).arg(smart)));
            if (fresh)
                QVERIFY2(sameRows(got, fresh->RunSearch(query)),
                         qPrintable(QStringLiteral("%1, fresh build: %2").arg(where, query)));
        }
    }
    search.setSmartPinyin(true);
    const SearchResult all = search.allByName();
    QVERIFY2(all.fromSnapshot(), where);
    QVERIFY2(sameRows(all, search::allProductsByName(db_)), where);
    if (fresh) QVERIFY2(sameRows(all, fresh->allByName()), where);
}

// Random inserts, updates (of names, keys, links and IDs) and deletes through another
// connection, one at a time, in batches, and through the finder's own connection: after each,
// the copy answers at once and exactly as SQLite and a copy built from scratch do.
void TestChangeLog::overlayEqualsAFreshBuild() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    std::mt19937& random = products_.random;
    const auto anyId = [&] {
        return db_.OpenRecordSet(QStringLiteral("select ID from 找链接 order by random() limit 1"))
            .ReadColumn(0);
    };
    for (int step = 0; step < 60; ++step) {
        db::Database& writer = step % 7 == 3 ? db_ : other_;
        switch (random() % 8) {
            case 0:
            case 1:
                QVERIFY(writer.ExecuteSql(kInsert, products_.values()));
                break;
            case 2: {
                // A shop page: 40 products in one transaction.
                db::Transaction tx(writer);
                for (int i = 0; i < 40; ++i)
                    QVERIFY(writer.ExecuteSql(kInsert, products_.values()));
                QVERIFY(tx.commit());
                break;
            }
            case 3: {
                const QVariantList v = products_.values();
                QVERIFY(writer.ExecuteSql(
                    QStringLiteral("update 找链接 set 商品名称=?, 拼音=? where ID=?"),
                    {v[0], v[1], anyId()}));
                break;
            }
            case 4:
                QVERIFY(writer.ExecuteSql(
                    QStringLiteral("update 找链接 set 商品网址=商品网址||'#' where ID=?"),
                    {anyId()}));
                break;
            case 5:
                QVERIFY(writer.ExecuteSql(
                    QStringLiteral(
                        "update 找链接 set ID=(select max(ID) from 找链接)+1 where ID=?"),
                    {anyId()}));
                break;
            case 6:
                QVERIFY(
                    writer.ExecuteSql(QStringLiteral("delete from 找链接 where ID=?"), {anyId()}));
                break;
            default:
                QVERIFY(writer.ExecuteSql(
                    QStringLiteral("delete from 找链接 where ID in (select ID from 找链接 order by"
                                   " random() limit 5)")));
                break;
        }
        if (&writer == &db_) search.catalogueChanged();
        if (step % 15 == 14) {
            // Against a copy built from scratch; the search's copy goes on as it is.
            std::unique_ptr<CatalogueSearch> fresh = freshBuild();
            QVERIFY(fresh);
            compareAll(search, fresh.get(), qPrintable(QStringLiteral("step %1").arg(step)));
        } else {
            compareAll(search, nullptr, qPrintable(QStringLiteral("step %1").arg(step)));
        }
        if (QTest::currentTestFailed()) return;
    }
}

// A change is taken in by a worker while nobody searches; the search then finds it done.
void TestChangeLog::theLogIsFoldedInTheBackground() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QSignalSpy folded(&search, &CatalogueSearch::changesFolded);
    QVERIFY(db_.ExecuteSql(kInsert, {QStringLiteral("后台折叠的网卡"), QStringLiteral("htzdwk"),
                                     QStringLiteral("https://x/folded")}));
    search.catalogueChanged();
    QVERIFY(folded.wait(60000));
    const SearchResult found = search.RunSearch(QStringLiteral("后台折叠"));
    QVERIFY(found.fromSnapshot());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.link(0), QStringLiteral("https://x/folded"));
    // Another program's change is found by the copy's own look at the log.
    QVERIFY(
        other_.ExecuteSql(QStringLiteral("delete from 找链接 where 商品网址='https://x/folded'")));
    QVERIFY(folded.wait(60000));
    QCOMPARE(search.RunSearch(QStringLiteral("后台折叠")).size(), 0);
}

// Past a few thousand logged changes the copy is built anew in the background while the fold
// goes on answering; then the log rows it holds are deleted, and 已清理至 says so.
void TestChangeLog::aLargeLogRebuildsAndIsTrimmed() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    // The first build trims the log it took in on its own time; once it has, only this copy's
    // next build trims, and that starts from the event loop, after the copy has folded the fill.
    QTRY_COMPARE_WITH_TIMEOUT(logRows(), qint64{0}, 20000);
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    fill(other_, 5000);
    QCOMPARE(logRows(), qint64{5000});
    compareAll(search, nullptr, "folded");
    QVERIFY(loaded.wait(60000));
    compareAll(search, nullptr, "rebuilt");
    const qint64 count = db::readChangeLog(db_.handle()).count;
    QTRY_COMPARE_WITH_TIMEOUT(db::readChangeLog(db_.handle()).trimmedThrough, count, 20000);
    QCOMPARE(logRows(), 0);
    // What comes after the trim is logged and folded as before.
    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    QCOMPARE(logRows(), 1);
    compareAll(search, nullptr, "after the trim");
}

// A copy older than what the log still holds (another reader trimmed it, or a restore marked
// everything as trimmed) cannot be brought up to date: SQLite answers, and a new copy is built.
void TestChangeLog::aRestoredOrTrimmedLogRebuilds() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    QVERIFY(db::trimChangeLog(other_.handle(), db::readChangeLog(other_.handle()).count));
    const SearchResult meanwhile = search.RunSearch(QStringLiteral("wk"));
    QVERIFY(!meanwhile.fromSnapshot());
    QVERIFY(sameRows(meanwhile, search::searchWithSqlAndReadings(db_, QStringLiteral("wk"))));
    QVERIFY(loaded.wait(60000));
    compareAll(search, nullptr, "rebuilt");
}

// A start finds the copy in the cache file, stamped with the count it stands for, and folds what
// changed since.
void TestChangeLog::theCacheIsUsedAndFolded() {
    {
        CatalogueSearch first(path_, db_);
        first.startLoading();
        QVERIFY(waitForCopy(first));
        QVERIFY(!first.copyFromCache());
        // Written by the worker once it has delivered the copy; renamed into place whole.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(search::snapshotCachePath(path_)), 20000);
    }
    const QString cache = search::snapshotCachePath(path_);
    QVERIFY(!cache.endsWith(QStringLiteral(".db")));
    db::Database notADatabase;
    QVERIFY(!notADatabase.OpenDatabase(cache));

    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    QVERIFY(other_.ExecuteSql(QStringLiteral("delete from 找链接 where ID=5")));
    CatalogueSearch second(path_, db_);
    second.startLoading();
    QVERIFY(waitForCopy(second));
    QVERIFY(second.copyFromCache());
    std::unique_ptr<CatalogueSearch> fresh = freshBuild();
    QVERIFY(fresh);
    compareAll(second, fresh.get(), "from the cache");
}

// A build hands out its copy with the rows in ID order, as read; once the cache file is written
// (the rows in key order) that copy takes the built one's place, keeping what was folded
// meanwhile, and answers the same.
void TestChangeLog::theBuiltCopyGivesWayToTheCachedOne() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    QVERIFY(other_.ExecuteSql(QStringLiteral("delete from 找链接 where ID=7")));
    QVERIFY(search.RunSearch(QStringLiteral("wk")).fromSnapshot());
    QTRY_VERIFY_WITH_TIMEOUT(search.copyHeldByKey(), 20000);
    QVERIFY(!search.copyFromCache());
    std::unique_ptr<CatalogueSearch> fresh = freshBuild();
    QVERIFY(fresh);
    compareAll(search, fresh.get(), "in key order, with what was folded before");
    QVERIFY(other_.ExecuteSql(QStringLiteral("update 找链接 set 拼音='aaa' where ID=9")));
    fill(other_, 30);
    fresh = freshBuild();
    QVERIFY(fresh);
    compareAll(search, fresh.get(), "in key order, folded after");
}

// A copy that came from the cache keeps its file mapped while anything still holds it; a build
// meanwhile must still put its own cache in that file's place (on Windows a mapped file can be
// neither replaced nor deleted) and trim the log, and whatever was moved aside for that is gone
// once nothing maps it.
void TestChangeLog::theCacheIsReplacedWhileItsCopyIsInUse() {
    const QString cache = search::snapshotCachePath(path_);
    {
        CatalogueSearch first(path_, db_);
        first.startLoading();
        QVERIFY(waitForCopy(first));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache), 20000);
    }
    {
        CatalogueSearch second(path_, db_);
        second.startLoading();
        QVERIFY(waitForCopy(second));
        QVERIFY(second.copyFromCache());
        // Rows of the mapped copy, held on past the build that replaces it.
        const SearchResult held = second.RunSearch(QStringLiteral("wk"));
        QVERIFY(held.fromSnapshot());
        QVERIFY(held.size() > 0);
        const QString firstName = held.name(0);
        QSignalSpy loaded(&second, &CatalogueSearch::indexLoaded);
        fill(other_, 5000);
        compareAll(second, nullptr, "folded over the mapped copy");
        QVERIFY(loaded.wait(60000));
        QVERIFY(!second.copyFromCache());
        compareAll(second, nullptr, "rebuilt while the mapped copy is held");
        const qint64 count = db::readChangeLog(db_.handle()).count;
        QTRY_COMPARE_WITH_TIMEOUT(db::readChangeLog(db_.handle()).trimmedThrough, count, 20000);
        QCOMPARE(logRows(), 0);
        QCOMPARE(held.name(0), firstName);
    }
    // The log no longer holds what the old cache lacks: only the new cache can serve this start.
    CatalogueSearch third(path_, db_);
    third.startLoading();
    QVERIFY(waitForCopy(third));
    QVERIFY(third.copyFromCache());
    compareAll(third, nullptr, "from the cache written while the old one was mapped");
    const QFileInfo cacheInfo(cache);
    const QStringList beside = cacheInfo.dir().entryList(
        {cacheInfo.fileName() + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(beside, QStringList{cacheInfo.fileName()});
}

void TestChangeLog::aBadCacheIsIgnoredAndRebuilt_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("a byte changed") << QStringLiteral("flip");
    QTest::newRow("cut short") << QStringLiteral("truncate");
    QTest::newRow("only the header") << QStringLiteral("header");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("another format") << QStringLiteral("format");
    QTest::newRow("another database's") << QStringLiteral("foreign");
    QTest::newRow("older than the log") << QStringLiteral("trimmed");
}

void TestChangeLog::aBadCacheIsIgnoredAndRebuilt() {
    QFETCH(QString, damage);
    const QString cache = search::snapshotCachePath(path_);
    if (damage == u"foreign") {
        // The cache of another catalogue, put beside this one under this one's name.
        const QString otherPath = dir_->filePath(QStringLiteral("other.db"));
        QCOMPARE(db::createFromTemplate(otherPath), db::TemplateResult::Created);
        db::Database otherDb;
        QVERIFY(otherDb.OpenDatabase(otherPath));
        fill(otherDb, 30);
        CatalogueSearch build(otherPath, otherDb);
        build.startLoading();
        QVERIFY(waitForCopy(build));
        // Written by the worker once it has delivered the copy; renamed into place whole.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(search::snapshotCachePath(otherPath)), 20000);
        QVERIFY(QFile::copy(search::snapshotCachePath(otherPath), cache));
    } else {
        CatalogueSearch first(path_, db_);
        first.startLoading();
        QVERIFY(waitForCopy(first));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cache), 20000);
    }
    QVERIFY(QFile::exists(cache));
    if (damage != u"foreign") {
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        if (damage == u"flip") {
            QVERIFY(file.seek(size / 2));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(size / 2));
            QVERIFY(file.putChar(static_cast<char>(byte ^ 0x20)));
        } else if (damage == u"truncate") {
            QVERIFY(file.resize(size - 100));
        } else if (damage == u"header") {
            QVERIFY(file.resize(4096));
        } else if (damage == u"empty") {
            QVERIFY(file.resize(0));
        } else if (damage == u"format") {
            QVERIFY(file.seek(16));
            QVERIFY(file.putChar(char(99)));
        }
    }
    if (damage == u"trimmed") {
        QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
        QVERIFY(db::trimChangeLog(other_.handle(), db::readChangeLog(other_.handle()).count));
    }
    const QByteArray before = [&] {
        QFile f(cache);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QVERIFY(!search.copyFromCache());
    compareAll(search, nullptr, qPrintable(damage));
    // The cache is written anew, and the next start takes it.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(cache);
            return f.open(QIODevice::ReadOnly) && f.readAll() != before;
        }(),
        20000);
    CatalogueSearch next(path_, db_);
    next.startLoading();
    QVERIFY(waitForCopy(next));
    QTRY_VERIFY_WITH_TIMEOUT(next.copyFromCache(), 20000);
    compareAll(next, nullptr, "the cache written anew");
}

// Where the cache cannot be written (here a folder stands in its place), the finder works as
// without one, and the database is untouched.
void TestChangeLog::aCacheThatCannotBeWrittenIsHarmless() {
    const QString cache = search::snapshotCachePath(path_);
    QVERIFY(QDir().mkpath(cache));
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    compareAll(search, nullptr, "no cache");
    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    compareAll(search, nullptr, "no cache, after a change");
    QVERIFY(QFileInfo(cache).isDir());
}

// A write of many rows at once sets the triggers aside and says once that everything changed:
// the log is emptied and marked trimmed, so the copy is built anew, equal to SQLite; rolled back,
// it leaves rows, counter and triggers as they were; what comes after is logged again.
void TestChangeLog::aBulkChangeSkipsTheLog() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    // The build's own trim of the log it took in is over before the log is counted here.
    QTRY_COMPARE_WITH_TIMEOUT(logRows(), qint64{0}, 20000);
    const db::ChangeLogState before = db::readChangeLog(db_.handle());
    const qint64 loggedBefore = logRows();
    const auto products = [&] {
        return db_.OpenRecordSet(QStringLiteral("select count(*) from 找链接")).ReadColumn(0);
    };
    const QVariant productsBefore = products();
    {
        db::Transaction tx(other_);
        db::BulkCatalogueChange bulk(other_);
        QVERIFY(bulk.active());
        QVERIFY(other_.ExecuteSql(QStringLiteral("delete from 找链接")));
        QVERIFY(bulk.finish());
    }  // rolled back
    QCOMPARE(products(), productsBefore);
    QCOMPARE(db::readChangeLog(db_.handle()).count, before.count);
    QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
    QCOMPARE(logRows(), loggedBefore + 1);
    compareAll(search, nullptr, "rolled back");

    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    {
        db::Transaction tx(other_);
        db::BulkCatalogueChange bulk(other_);
        QVERIFY(bulk.active());
        QVERIFY(other_.ExecuteSql(QStringLiteral("delete from 找链接 where ID % 3 = 0")));
        QVERIFY(other_.ExecuteSql(
            QStringLiteral("update 找链接 set 商品名称 = 商品名称 || '新' where ID % 3 = 1")));
        for (int i = 0; i < 300; ++i) QVERIFY(other_.ExecuteSql(kInsert, products_.values()));
        QVERIFY(bulk.finish());
        QVERIFY(tx.commit());
    }
    const db::ChangeLogState after = db::readChangeLog(db_.handle());
    QCOMPARE(after.count, before.count + 2);
    QCOMPARE(after.trimmedThrough, after.count);
    QCOMPARE(logRows(), 0);
    const SearchResult meanwhile = search.RunSearch(QStringLiteral("wk"));
    QVERIFY(sameRows(meanwhile, search::searchWithSqlAndReadings(db_, QStringLiteral("wk"))));
    QVERIFY(loaded.wait(60000));
    compareAll(search, nullptr, "rebuilt after a bulk change");
    QVERIFY(
        other_.ExecuteSql(QStringLiteral("delete from 找链接 where ID = (select max(ID) from"
                                         " 找链接)")));
    QCOMPARE(logRows(), 1);
    compareAll(search, nullptr, "logged again");
}

void TestChangeLog::aFileIsLoggedUnlessLarge_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("logged");
    QTest::newRow("a few products") << 120 << true;
    QTest::newRow("many products") << 5000 << false;
}

// A small file's products are folded into the copy at once; a large file's rebuild it.
void TestChangeLog::aFileIsLoggedUnlessLarge() {
    QFETCH(int, lines);
    QFETCH(bool, logged);
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QTRY_COMPARE_WITH_TIMEOUT(logRows(), qint64{0}, 20000);
    const qint64 loggedBefore = logRows();
    QByteArray csv = "商品名称,商品网址\r\n";
    for (int i = 0; i < lines; ++i)
        csv += QStringLiteral("文件里的网卡%1,https://file/%1\r\n").arg(i).toUtf8();
    const QString file = dir_->filePath(QStringLiteral("products.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(csv), csv.size());
    }
    const std::atomic<bool> stop{false};
    const files::FileImportResult imported = files::ImportCatalogueFile(file, path_, stop);
    QCOMPARE(imported.added, lines);
    const db::ChangeLogState state = db::readChangeLog(db_.handle());
    QCOMPARE(logRows(), logged ? loggedBefore + lines : 0);
    QCOMPARE(state.trimmedThrough == state.count, !logged);
    search.catalogueChanged();
    if (logged) {
        QVERIFY(search.RunSearch(QStringLiteral("文件里")).fromSnapshot());
    } else {
        QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
        QVERIFY(loaded.wait(60000));
    }
    compareAll(search, nullptr, logged ? "folded file" : "rebuilt after a file");
    QCOMPARE(search.RunSearch(QStringLiteral("文件里的网卡")).size(), lines);
}

// The cache outlives the process that wrote it: its hash must not depend on a seed drawn anew by
// each process, as Qt's qHashBits does (a start then never found its cache usable). The values
// were worked out apart from the program, from the hash's definition.
void TestChangeLog::theCacheHashIsTheSameInEveryProcess() {
    const QByteArray text =
        QStringLiteral("岚铺数据库的搜索缓存 lanzhou 0123456789abcdefghijklmnopqrstuvwxyz")
            .toUtf8();
    constexpr uint64_t kSeed = 0x6c616e7a686f75;
    const std::pair<qsizetype, uint64_t> cases[] = {
        {0, 0x57c96c3eb37e52f9},  {5, 0x4c15034a17c52f97},  {32, 0x41ff47c6abe0e014},
        {37, 0x310abac03df90d48}, {75, 0x36628316005d16e0},
    };
    QCOMPARE(text.size(), 75);
    for (const auto& [bytes, want] : cases)
        QCOMPARE(search::cacheHash(text.constData(), static_cast<std::size_t>(bytes), kSeed), want);
    QCOMPARE(search::cacheHash(text.constData(), 37, 1), uint64_t{0x5c65fe034c8f151});
}

QTEST_MAIN(TestChangeLog)
#include "test_change_log.moc"
