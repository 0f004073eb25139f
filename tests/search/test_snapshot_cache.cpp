// The finder's cache file against what other programs do: the file cut short, written over in
// place or replaced while a copy from it (or one written to it) is searched; files crafted to
// pass the file's own checks; things other than files standing at its path (or at the
// database's); an older copy of the database put back in place from outside, and changed after.
// Every answer is checked against SQLite's.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "db/Backup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "search/CatalogueSearch.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"
#include "support/NotAFile.h"
#include "support/ReferenceSearch.h"
#include "support/SameRows.h"
#include "support/Unprivileged.h"
#include "support/Wine.h"
#include "support/WriteProtect.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using search::CatalogueSearch;
using search::ProductRow;
using search::SearchResult;
using testsupport::sameRows;

namespace {

const QString kInsert =
    QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");

const QString kQueries[] = {QStringLiteral("w"),    QStringLiteral("wk"), QStringLiteral("网卡"),
                            QStringLiteral("sjk"),  QStringLiteral("ej"), QStringLiteral("wangka"),
                            QStringLiteral("外部"), QStringLiteral("99"), QStringLiteral("zzqq")};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Written the way cp and rsync --inplace write: into the file that is there, cut to the new size.
bool writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Written beside it and renamed over it, the way a sync tool or an editor replaces a file.
bool replaceByRename(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool waitForCopy(CatalogueSearch& search) {
    if (search.indexReady()) return true;
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    return loaded.wait(60000) && search.indexReady();
}

// A copy built and written to the cache file, in key order in the search's hands: the build's
// work is done.
bool waitForWrittenCopy(CatalogueSearch& search) {
    return waitForCopy(search) &&
           QTest::qWaitFor([&search] { return search.copyHeldByKey(); }, 30000);
}

}  // namespace

class TestSnapshotCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aCacheChangedUnderItsCopyChangesNoAnswer_data();
    void aCacheChangedUnderItsCopyChangesNoAnswer();
    void aCraftedCacheIsNotTaken_data();
    void aCraftedCacheIsNotTaken();
    void somethingElseAtTheCachePathIsLeftAlone_data();
    void somethingElseAtTheCachePathIsLeftAlone();
    void aFifoInTheDatabasesPlaceHoldsNoWorker();
    void anOlderCopyOfTheDatabasePutBackIsNotAnsweredFromTheCache_data();
    void anOlderCopyOfTheDatabasePutBackIsNotAnsweredFromTheCache();
    void aDatabaseThatCannotBeWrittenGetsNoCache();

private:
    void fill(db::Database& db, int rows, const QString& tag);
    // Every search, with and without the readings, and the list by name: from the copy, and
    // equal to SQLite's rows.
    void compareAll(CatalogueSearch& search, const char* where);
    QByteArray otherCatalogueCache();

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    QString cache_;
    db::Database db_;
    int added_ = 0;
};

void TestSnapshotCache::initTestCase() { QVERIFY(testsupport::dropRootFileAccess()); }

void TestSnapshotCache::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("岚铺数据库.db"));
    cache_ = search::snapshotCachePath(path_);
    QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
    QVERIFY(db_.OpenDatabase(path_));
    // Enough rows that the copy's sections run over many pages past the file's header.
    fill(db_, 2000, QString());
}

void TestSnapshotCache::cleanup() {
    db_.CloseDatabase();
    dir_.reset();
}

void TestSnapshotCache::fill(db::Database& db, int rows, const QString& tag) {
    static const std::pair<const char16_t*, const char16_t*> words[] = {
        {u"网卡", u"wk"}, {u"无线", u"wx"},    {u"蓝牙", u"ly"},
        {u"耳机", u"ej"}, {u"手机壳", u"sjk"}, {u"包邮", u"by"},
    };
    db::Transaction tx(db);
    for (int i = 0; i < rows; ++i, ++added_) {
        QString name = tag;
        QString key;
        for (int w = 0; w < 1 + added_ % 3; ++w) {
            const auto& word = words[(added_ / (w + 1) + w) % std::size(words)];
            name += QString::fromUtf16(word.first);
            key += QString::fromUtf16(word.second);
        }
        name += QString::number(added_);
        QVERIFY(db.ExecuteSql(kInsert,
                              {name, key, QStringLiteral("https://item.example/%1").arg(added_)}));
    }
    QVERIFY(tx.commit());
}

void TestSnapshotCache::compareAll(CatalogueSearch& search, const char* where) {
    const std::vector<ProductRow> byKey = search::allProductsByKey(db_);
    for (const bool smart : {false, true}) {
        search.setSmartPinyin(smart);
        for (const QString& query : kQueries) {
            const SearchResult got = search.RunSearch(query);
            QVERIFY2(got.fromSnapshot(), where);
            const std::vector<ProductRow> today = search::searchWithSql(db_, query);
            QVERIFY2(
                sameRows(got, smart ? testsupport::withReadingRows(today, byKey, query) : today),
                qPrintable(QStringLiteral("%1: %2, smart %3").arg(where, query).arg(smart)));
        }
    }
    search.setSmartPinyin(true);
    const SearchResult all = search.allByName();
    QVERIFY2(all.fromSnapshot(), where);
    QVERIFY2(sameRows(all, search::allProductsByName(db_)), where);
}

// The cache file of another catalogue, as a copy of another shop's folder would bring one.
QByteArray TestSnapshotCache::otherCatalogueCache() {
    const QString otherPath = dir_->filePath(QStringLiteral("other.db"));
    if (db::createFromTemplate(otherPath) != db::TemplateResult::Created) return {};
    db::Database other;
    if (!other.OpenDatabase(otherPath)) return {};
    fill(other, 300, QStringLiteral("别家"));
    CatalogueSearch build(otherPath, other);
    build.startLoading();
    if (!waitForWrittenCopy(build)) return {};
    return readAll(search::snapshotCachePath(otherPath));
}

// Whatever another program does to the cache file while a copy from it, or the copy a build
// has just written to it, is searched: the copy is this process's own, read whole, so it answers
// as before (and folds later changes); the next start takes the file only if it is still whole
// and this database's.
void TestSnapshotCache::aCacheChangedUnderItsCopyChangesNoAnswer_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fromStart");  // the copy read from the file, else written to it
    const char* const changes[][2] = {
        {"truncated", "cut to its header (truncate -s 4096)"},
        {"emptied", "cut to nothing"},
        {"zeroed", "written over with zeros in place (rsync --inplace)"},
        {"other", "another catalogue's cache copied over it (cp)"},
        {"renamed", "another catalogue's cache renamed over it (a sync tool)"},
        {"deleted", "deleted"},
    };
    for (const bool fromStart : {true, false})
        for (const auto& [change, what] : changes)
            QTest::addRow("%s, %s", fromStart ? "read at start" : "just written", what)
                << QString::fromLatin1(change) << fromStart;
}

void TestSnapshotCache::aCacheChangedUnderItsCopyChangesNoAnswer() {
    QFETCH(QString, change);
    QFETCH(bool, fromStart);
    const QByteArray other = otherCatalogueCache();
    QVERIFY(!other.isEmpty());
    std::unique_ptr<CatalogueSearch> search;
    if (fromStart) {
        {
            CatalogueSearch first(path_, db_);
            first.startLoading();
            QVERIFY(waitForWrittenCopy(first));
        }
        search = std::make_unique<CatalogueSearch>(path_, db_);
        search->startLoading();
        QVERIFY(waitForCopy(*search));
        QVERIFY(search->copyFromCache());
    } else {
        search = std::make_unique<CatalogueSearch>(path_, db_);
        search->startLoading();
        QVERIFY(waitForWrittenCopy(*search));
    }
    const qint64 size = QFileInfo(cache_).size();
    QVERIFY(size > 16 * 4096);
    if (change == u"truncated") {
        QVERIFY(QFile::resize(cache_, 4096));
    } else if (change == u"emptied") {
        QVERIFY(QFile::resize(cache_, 0));
    } else if (change == u"zeroed") {
        QVERIFY(writeInPlace(cache_, QByteArray(size, '\0')));
    } else if (change == u"other") {
        QVERIFY(writeInPlace(cache_, other));
    } else if (change == u"renamed") {
        QVERIFY(replaceByRename(cache_, other));
    } else {
        QVERIFY(QFile::remove(cache_));
    }
    compareAll(*search, "the file changed under the copy");
    fill(db_, 40, QStringLiteral("外部"));
    compareAll(*search, "changes folded over it");
    search.reset();

    CatalogueSearch next(path_, db_);
    next.startLoading();
    QVERIFY(waitForCopy(next));
    QVERIFY(!next.copyFromCache());
    compareAll(next, "the next start");
}

// A file made to pass the checks of the file as a whole (its hashes are the program's own, and
// public) with values in its sections that would send a scan outside its tables: a reading code
// past the reading table, an offset past its text, a row number past the rows, a section past
// the file's end. None is taken; the search builds its copy and answers as SQLite does. The same
// file left as written is taken, so it is the values that are refused.
void TestSnapshotCache::aCraftedCacheIsNotTaken_data() {
    using S = search::CatalogueSnapshot;
    QTest::addColumn<int>("section");  // -1: none changed
    QTest::addColumn<int>("width");    // of the value changed, in bytes
    QTest::addColumn<int>("entry");    // which value; -1 the section's place in the header
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("taken");
    QTest::newRow("as written") << -1 << 0 << 0 << qint64(0) << true;
    QTest::newRow("a reading code past the table")
        << int(S::kReadingCodes) << 2 << 3 << qint64(0xFFFF) << false;
    QTest::newRow("a key's offset past the keys")
        << int(S::kKeyStarts) << 8 << 5 << (qint64(1) << 40) << false;
    QTest::newRow("a name's end past the names")
        << int(S::kNameStarts) << 8 << 2000 << (qint64(1) << 40) << false;
    QTest::newRow("a row past the rows in the order by name")
        << int(S::kNameOrder) << 4 << 7 << qint64(2000) << false;
    QTest::newRow("a row past the rows in the order by ID")
        << int(S::kById) << 4 << 0 << qint64(-1) << false;
    QTest::newRow("a value class that is none")
        << int(S::kClasses) << 1 << 9 << qint64(0x0F) << false;
    QTest::newRow("a section past the file's end")
        << int(S::kLinks) << 8 << -1 << (qint64(1) << 30) << false;
}

void TestSnapshotCache::aCraftedCacheIsNotTaken() {
    QFETCH(int, section);
    QFETCH(int, width);
    QFETCH(int, entry);
    QFETCH(qint64, value);
    QFETCH(bool, taken);
    {
        CatalogueSearch first(path_, db_);
        first.startLoading();
        QVERIFY(waitForWrittenCopy(first));
    }
    QByteArray image = readAll(cache_);
    if (section >= 0) {
        const auto [offset, bytes] = search::cacheSectionIn(image, uint32_t(section));
        QVERIFY(bytes > 0);
        // The header lists each section as {offset, bytes}, after its fixed fields.
        std::size_t at = offset + std::size_t(entry) * std::size_t(width);
        if (entry < 0) {
            const QByteArray wanted(reinterpret_cast<const char*>(&offset), sizeof offset);
            const qsizetype found = image.left(4096).indexOf(wanted);
            QVERIFY(found > 0);
            at = std::size_t(found);
        }
        QVERIFY(at + std::size_t(width) <= std::size_t(image.size()));
        std::memcpy(image.data() + at, &value, std::size_t(width));
    }
    const db::ChangeLogState state = db::readChangeLog(db_.handle());
    QVERIFY(!state.cacheMark.isEmpty());
    QVERIFY(writeInPlace(
        cache_, search::sealCacheImage(
                    image, {state.identity, search::databaseBirthMs(path_), state.cacheMark},
                    state.count)));

    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QCOMPARE(search.copyFromCache(), taken);
    compareAll(search, "after a crafted cache");
}

// Only a regular file is read at the cache path, or written over: a FIFO would hold the worker
// in its open() for ever (and the program's end with it), a link would have the cache written
// into whatever it points to. Anything else is left as it is, and the search works as without a
// cache; its end does not wait.
void TestSnapshotCache::somethingElseAtTheCachePathIsLeftAlone_data() {
    testsupport::addNotAFileRows(testsupport::NotAFile::NoDevice);
}

void TestSnapshotCache::somethingElseAtTheCachePathIsLeftAlone() {
    QFETCH(QString, what);
    const QString target = dir_->filePath(QStringLiteral("elsewhere"));
    QLocalServer server;
    QVERIFY(testsupport::putAt(what, cache_, target, server, "the user's own file"));
    const QFileInfo before(cache_);
    for (int start = 0; start < 2; ++start) {
        CatalogueSearch search(path_, db_);
        search.startLoading();
        QVERIFY(waitForWrittenCopy(search));
        QVERIFY(!search.copyFromCache());
        compareAll(search, qPrintable(what));
    }
    const QFileInfo after(cache_);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    QCOMPARE(after.isFile(), before.isFile());
    if (what == u"link") QCOMPARE(readAll(target), QByteArray("the user's own file"));
#ifdef Q_OS_UNIX
    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(cache_).constData(), &st), 0);
    if (what == u"fifo") QVERIFY(S_ISFIFO(st.st_mode));
    if (what == u"socket") QVERIFY(S_ISSOCK(st.st_mode));
#endif
}

// The worker opens the database by its path, as the search's own connection did at start: a FIFO
// put there since (the file moved away) must not hold it, nor the end that waits for it.
void TestSnapshotCache::aFifoInTheDatabasesPlaceHoldsNoWorker() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are a POSIX thing");
#else
    {
        CatalogueSearch search(path_, db_);
        search.startLoading();
        QVERIFY(waitForWrittenCopy(search));
        const QString moved = dir_->filePath(QStringLiteral("moved.db"));
        QVERIFY(QFile::rename(path_, moved));
        QCOMPARE(mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
        // A change through the search's own connection (still on the file moved away), folded
        // on a worker that opens the path.
        QVERIFY(db_.ExecuteSql(
            kInsert, {QStringLiteral("外部网卡"), QStringLiteral("wbwk"), QStringLiteral("u")}));
        search.catalogueChanged();
        const SearchResult found = search.RunSearch(QStringLiteral("外部网卡"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.name(0), QStringLiteral("外部网卡"));
    }
    // Ended, the worker joined: the FIFO is still a FIFO, never opened.
    QVERIFY(!QFileInfo(path_).isFile());
    QVERIFY(QFile::remove(path_));
#endif
}

// A copy of the database put back over it from outside the program (cat backup > db: the same
// file, the same birth time, the same random name), then changed by another program as often as
// the cache is ahead of the copy or more: its change count says nothing the cache can trust, and
// only the mark the cache was written with tells it is not the file the cache was written from.
// The cache is not taken; the answers are SQLite's. The cache of the copy's own time, put back
// with it, is the copy's and is taken. The program's own restore (恢复备份) moves the count past
// both files' and says the log was cut, and is not answered from the cache either.
void TestSnapshotCache::anOlderCopyOfTheDatabasePutBackIsNotAnsweredFromTheCache_data() {
    QTest::addColumn<QString>("restore");
    QTest::addColumn<int>("changesAfter");
    QTest::addColumn<bool>("taken");
    QTest::newRow("put back from outside, changed more than the cache is ahead")
        << QStringLiteral("outside") << 500 << false;
    QTest::newRow("put back from outside, changed as often as the cache is ahead")
        << QStringLiteral("outside") << 121 << false;
    QTest::newRow("put back from outside, not changed") << QStringLiteral("outside") << 0 << false;
    QTest::newRow("put back from outside with its cache, changed after")
        << QStringLiteral("outside with its cache") << 500 << true;
    QTest::newRow("restored by the program") << QStringLiteral("program") << 0 << false;
    QTest::newRow("restored by the program, changed after")
        << QStringLiteral("program") << 500 << false;
}

void TestSnapshotCache::anOlderCopyOfTheDatabasePutBackIsNotAnsweredFromTheCache() {
    QFETCH(QString, restore);
    QFETCH(int, changesAfter);
    QFETCH(bool, taken);
    // The copy is made as a user's is: the program has run, and written its cache, before.
    {
        CatalogueSearch first(path_, db_);
        first.startLoading();
        QVERIFY(waitForWrittenCopy(first));
    }
    const QString backup = dir_->filePath(QStringLiteral("备份.db"));
    QVERIFY(db_.ExecuteSql(QStringLiteral("VACUUM INTO ?"), {backup}));
    const QByteArray backupCache = readAll(cache_);
    const qint64 backupCount = db::readChangeLog(db_.handle()).count;
    // Changes after the copy, 121 in all: a rename and new products; then a build, whose cache
    // stands for them.
    QVERIFY(db_.ExecuteSql(QStringLiteral("update 找链接 set 商品名称='蓝牙耳机99' where ID=7")));
    fill(db_, 120, QStringLiteral("新品"));
    QVERIFY(QFile::remove(cache_));
    {
        CatalogueSearch second(path_, db_);
        second.startLoading();
        QVERIFY(waitForWrittenCopy(second));
    }
    QCOMPARE(db::readChangeLog(db_.handle()).count, backupCount + 121);
    const qint64 born = search::databaseBirthMs(path_);
    if (restore.startsWith(u"outside")) {
        // Every connection closed first, as another program would find the file.
        db_.CloseDatabase();
        QVERIFY(!QFileInfo::exists(path_ + QStringLiteral("-wal")));
        QVERIFY(writeInPlace(path_, readAll(backup)));
        if (restore.endsWith(u"its cache")) QVERIFY(writeInPlace(cache_, backupCache));
    } else {
        QVERIFY(db::RestoreBackup(path_, backup).status == db::RestoreResult::Status::Restored);
        db_.CloseDatabase();
    }
    // Wine gives a file's last change of status (st_ctime) as its birth: a file written in place
    // looks born anew there, so the birth alone tells the copies apart and the mark is not put
    // to the test.
    if (search::databaseBirthMs(path_) != born && testsupport::underWine())
        QSKIP("Wine tells no birth time that outlasts a write");
    QCOMPARE(search::databaseBirthMs(path_), born);
    if (changesAfter) {
        // Another program's changes, one row at a time, through SQLite alone.
        const db::Connection other = db::openConnection(path_, SQLITE_OPEN_READWRITE);
        QVERIFY(other);
        QCOMPARE(sqlite3_exec(other.get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        const db::Statement rename =
            db::prepare(other.get(), "update 找链接 set 商品名称 = '外部改' || ID where ID = ?");
        QVERIFY(rename);
        for (int id = 1; id <= changesAfter; ++id) {
            sqlite3_bind_int(rename.get(), 1, id);
            QCOMPARE(sqlite3_step(rename.get()), SQLITE_DONE);
            sqlite3_reset(rename.get());
        }
        QCOMPARE(sqlite3_exec(other.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QVERIFY(db_.OpenDatabase(path_));
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForCopy(search));
    QCOMPARE(search.copyFromCache(), taken);
    compareAll(search, qPrintable(restore));
    // And the cache written after this build is taken by the next start.
    QVERIFY(QFile::remove(cache_));
    {
        CatalogueSearch rebuilt(path_, db_);
        rebuilt.startLoading();
        QVERIFY(waitForWrittenCopy(rebuilt));
    }
    CatalogueSearch next(path_, db_);
    next.startLoading();
    QVERIFY(waitForCopy(next));
    QVERIFY(next.copyFromCache());
    compareAll(next, "the cache written after");
}

// Its mark cannot be given to a database that cannot be written, and without it nothing could
// tell a cache from one of an older copy of the file: none is written. The copy in key order still
// takes the built one's place, from bytes of the process's own.
void TestSnapshotCache::aDatabaseThatCannotBeWrittenGetsNoCache() {
    db_.CloseDatabase();
    const testsupport::WriteProtect readOnly(path_);
    QVERIFY(db_.OpenDatabase(path_));
    QVERIFY(!db_.isWritable());
    for (int start = 0; start < 2; ++start) {
        CatalogueSearch search(path_, db_);
        search.startLoading();
        QVERIFY(waitForWrittenCopy(search));
        QVERIFY(!search.copyFromCache());
        compareAll(search, "read-only");
        QVERIFY(!QFileInfo::exists(cache_));
    }
    db_.CloseDatabase();
}

QTEST_MAIN(TestSnapshotCache)
#include "test_snapshot_cache.moc"
