// The in-memory copy of the catalogue built from catalogues that products added by hand make:
// no keys at all, and names or links empty. The sanitizer build runs this too.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

#include "db/Database.h"
#include "db/Schema.h"
#include "db/Sqlite.h"
#include "search/CatalogueSearch.h"
#include "search/SearchSnapshot.h"
#include "search/SnapshotCache.h"

namespace {

// A new catalogue at `path`, open through `db`, holding `rows` (name, key, link).
bool makeCatalogue(const QString& path, db::Database& db,
                   std::initializer_list<QVariantList> rows) {
    if (db::createFromTemplate(path) != db::TemplateResult::Created || !db.OpenDatabase(path))
        return false;
    for (const QVariantList& row : rows)
        if (!db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                row))
            return false;
    return true;
}

}  // namespace

class TestSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsFromCataloguesWithoutKeysOrNames_data() {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QVariant>("link");
        QTest::newRow("added by hand: no key") << QVariant(QStringLiteral("手填")) << QVariant()
                                               << QVariant(QStringLiteral("http://a/1"));
        QTest::newRow("empty keys") << QVariant(QStringLiteral("手填")) << QVariant(QString(""))
                                    << QVariant(QStringLiteral("http://a/1"));
        QTest::newRow("nothing at all") << QVariant() << QVariant() << QVariant();
        QTest::newRow("empty texts")
            << QVariant(QString("")) << QVariant(QString("")) << QVariant(QString(""));
    }
    void buildsFromCataloguesWithoutKeysOrNames() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, key);
        QFETCH(QVariant, link);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        db::Database db;
        QVERIFY(makeCatalogue(path, db, {{name, key, link}, {name, key, link}, {name, key, link}}));

        const std::atomic<bool> cancel{false};
        const auto snapshot = search::CatalogueSnapshot::load(db.handle(), cancel);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->size(), 3u);
        for (uint32_t r = 0; r < 3; ++r) {
            QCOMPARE(snapshot->name(r), name.toString());
            QCOMPARE(snapshot->key(r), key.toString());
            QCOMPARE(snapshot->link(r), link.toString());
        }
        // And it answers like SQLite does.
        search::CatalogueSearch search(path, db);
        const QString query =
            name.toString().isEmpty() ? QStringLiteral("x") : QStringLiteral("手");
        QCOMPARE(search.RunSearch(query).size(),
                 static_cast<int>(search::searchWithSql(db, query).size()));
    }

    // A copy read in two halves is handed out before it is sorted by name; once sorted, its
    // order by name is the one a copy read at once has: NULL first, texts by their bytes (乙
    // U+4E59 before 甲 U+7532), ties by ID.
    void orderByNameComesAfterTheCopy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        db::Database db;
        const QVariant none;
        QVERIFY(makeCatalogue(path, db,
                              {{QStringLiteral("乙"), QStringLiteral("y"), QStringLiteral("1")},
                               {none, QStringLiteral("n"), QStringLiteral("2")},
                               {QStringLiteral("甲"), QStringLiteral("j"), QStringLiteral("3")},
                               {QStringLiteral("乙"), QStringLiteral("y"), QStringLiteral("4")},
                               {QStringLiteral("a"), none, QStringLiteral("5")},
                               {QStringLiteral("甲"), QStringLiteral("a"), QStringLiteral("6")}}));
        const std::atomic<bool> cancel{false};
        const auto whole = search::CatalogueSnapshot::load(db.handle(), cancel);
        QVERIFY(whole && whole->waitForNameOrder());

        const db::Connection second = db::openConnection(path, SQLITE_OPEN_READONLY);
        QVERIFY(second);
        const db::Statement lower = db::prepare(
            db.handle(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID < 4");
        const db::Statement upper = db::prepare(
            second.get(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID >= 4");
        QVERIFY(lower && upper);
        const auto halves = search::CatalogueSnapshot::loadRowRanges(
            lower.get(), upper.get(), cancel, search::CatalogueSnapshot::NameOrder::Later);
        QVERIFY(halves);
        QVERIFY(halves->sortByName(cancel));
        QVERIFY(halves->waitForNameOrder());
        QCOMPARE(halves->size(), whole->size());
        const auto idsByName = [](const search::CatalogueSnapshot& s) {
            std::vector<qint64> ids;
            for (const uint32_t row : s.nameOrderList()) ids.push_back(s.id(row));
            return ids;
        };
        QCOMPARE(idsByName(*halves), idsByName(*whole));
        QCOMPARE(idsByName(*whole), (std::vector<qint64>{2, 5, 1, 4, 3, 6}));
    }

    // A link is held without the beginning its part's links share (its stem), and given back
    // whole, byte for byte: read at once or in two halves whose first links differ, and from the
    // sections written in key order as the cache file holds them. Links that are the stem alone,
    // shorter than it, without one, too long for one, empty, NULL or BLOBs come back as they went.
    void linksComeBackWholeAroundTheirStems() {
        using S = search::CatalogueSnapshot;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        db::Database db;
        const QString taobao = QStringLiteral("https://item.taobao.com/item.htm?id=");
        const QString tmall = QStringLiteral("https://detail.tmall.com/item.htm?id=");
        const QVariantList links = {
            QString(taobao + QStringLiteral("601")),
            QString(taobao + QStringLiteral("602")),
            QString(tmall + QStringLiteral("603")),
            taobao,
            QStringLiteral("https://item.taobao.com/"),
            QStringLiteral("http://t/1"),
            QStringLiteral("淘宝店铺首页"),
            QString(QStringLiteral("https://x.example/") + QString(300, u'a') + QStringLiteral("=1")),
            QString(""),
            QVariant(),
            QByteArray("https://item.taobao.com/item.htm?id=\xff\xfe"),
            // The second half's first link has a stem of its own.
            QString(tmall + QStringLiteral("701")),
            QString(tmall + QStringLiteral("702")),
            QString(taobao + QStringLiteral("703")),
            QString(taobao + QStringLiteral("704&spm=a1z10")),
        };
        QVERIFY(db::createFromTemplate(path) == db::TemplateResult::Created &&
                db.OpenDatabase(path));
        for (int i = 0; i < links.size(); ++i)
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接 (ID, 商品名称, 拼音, 商品网址) values (?, ?, ?, ?)"),
                {i + 1, QStringLiteral("宝贝%1").arg(i), QStringLiteral("bb%1").arg(i),
                 links[i]}));
        const auto linkOfId = [&](qint64 id) {
            const QVariant v = links[static_cast<int>(id - 1)];
            return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                       : v.toString();
        };
        const auto sameLinks = [&](const S& s) {
            if (s.size() != static_cast<uint32_t>(links.size())) return false;
            for (uint32_t r = 0; r < s.size(); ++r)
                if (s.link(r) != linkOfId(s.id(r))) {
                    qWarning() << s.id(r) << s.link(r) << linkOfId(s.id(r));
                    return false;
                }
            return true;
        };
        const std::atomic<bool> cancel{false};
        const auto whole = S::load(db.handle(), cancel);
        QVERIFY(whole && sameLinks(*whole));
        // Held without their stems: the taobao stem of the first link left out of every taobao
        // link that is more than it (five), the tmall links kept whole.
        const db::RecordSet sum =
            db.OpenRecordSet(QStringLiteral("select sum(length(cast(商品网址 as blob))) from 找链接"));
        QVERIFY(sum.ok() && !sum.IsEof());
        const qsizetype linkBytes = sum.ReadColumn(0).toLongLong();
        QCOMPARE(whole->section(S::kLinks).bytes,
                 static_cast<std::size_t>(linkBytes - 5 * taobao.size()));

        const db::Connection second = db::openConnection(path, SQLITE_OPEN_READONLY);
        QVERIFY(second);
        const db::Statement lower = db::prepare(
            db.handle(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID < 12");
        const db::Statement upper = db::prepare(
            second.get(), "select ID, 商品名称, 拼音, 商品网址 from 找链接 where ID >= 12");
        QVERIFY(lower && upper);
        const auto halves = S::loadRowRanges(lower.get(), upper.get(), cancel, S::NameOrder::Now);
        QVERIFY(halves && sameLinks(*halves));
        // The second half's stem is its own first link's: tmall, left out of two links there.
        QCOMPARE(halves->section(S::kLinks).bytes,
                 static_cast<std::size_t>(linkBytes - 3 * taobao.size() - 2 * tmall.size()));

        // The sections in key order, as the cache file holds them, make a copy with the same
        // links; one whose stems section runs past its end is refused.
        for (const bool broken : {false, true}) {
            std::vector<QByteArray> bytes(S::kSectionCount);
            QVERIFY(halves->sectionsByKey(
                [&](S::Section k, const unsigned char* data, std::size_t n) {
                    bytes[k].append(reinterpret_cast<const char*>(data), qsizetype(n));
                    return true;
                }));
            if (broken) bytes[S::kLinkStems][0] = char(200);
            std::vector<std::vector<uint64_t>> copies;
            S::SectionView views[S::kSectionCount];
            for (uint32_t k = 0; k < S::kSectionCount; ++k) {
                const auto n = static_cast<std::size_t>(bytes[k].size());
                copies.emplace_back(n / sizeof(uint64_t) + 1, 0);
                if (n) std::memcpy(copies.back().data(), bytes[k].constData(), n);
                views[k] = {reinterpret_cast<const unsigned char*>(copies.back().data()), n};
            }
            const auto made = S::fromSections(halves->size(), views, nullptr);
            QCOMPARE(made == nullptr, broken);
            if (made) QVERIFY(sameLinks(*made));
        }
    }

    // Only a change of the catalogue makes the copy read rows again: a write to the settings
    // through another connection (the import's shop name, the clock window's place) is not even
    // looked at, and a change of the catalogue is answered from the copy at once.
    void onlyCatalogueChangesRebuildTheCopy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database finderConnection, other;
        QVERIFY(finderConnection.OpenDatabase(path) && other.OpenDatabase(path));
        const QString insert =
            QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");
        QVERIFY(other.ExecuteSql(
            insert, {QStringLiteral("红茶"), QStringLiteral("hc"), QStringLiteral("http://t/1")}));
        search::CatalogueSearch search(path, finderConnection);
        search.setSmartPinyin(false);  // the stored keys alone, so each change shows in the count
        search.startLoading();
        QTRY_VERIFY_WITH_TIMEOUT(search.indexReady(), 60000);

        QVERIFY(other.ExecuteSql(QStringLiteral("update 设置 set 网店名称='myshop'")));
        QVERIFY(other.ExecuteSql(QStringLiteral("update 显示时间 set 当前横向位置=12")));
        QVERIFY(search.RunSearch(QStringLiteral("hc")).fromSnapshot());
        QVERIFY(search.indexReady());

        QVERIFY(other.ExecuteSql(
            insert, {QStringLiteral("花茶"), QStringLiteral("hc"), QStringLiteral("http://t/2")}));
        const search::SearchResult changed = search.RunSearch(QStringLiteral("hc"));
        QVERIFY(changed.fromSnapshot());
        QCOMPARE(changed.size(), 2);
        const std::pair<QString, int> changes[] = {
            {QStringLiteral("update 找链接 set 拼音='x' where ID=1"), 1},
            {QStringLiteral("delete from 找链接 where ID=2"), 0}};
        for (const auto& [change, left] : changes) {
            QVERIFY(other.ExecuteSql(change));
            const search::SearchResult after = search.RunSearch(QStringLiteral("hc"));
            QVERIFY(after.fromSnapshot());
            QCOMPARE(after.size(), left);
        }
    }

    // A copy made over sections from elsewhere (the cache file) takes only sections a scan and
    // the accessors can follow without leaving them: every key, name and reading of at least its
    // end mark, offsets inside their text, row numbers naming rows. A file whose hash still
    // fits may say otherwise.
    void sectionsThatDoNotHoldTogetherAreRefused_data() {
        using S = search::CatalogueSnapshot;
        QTest::addColumn<int>("section");  // -1: none changed
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("likeTheOneBefore");  // else set to `value`
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("byKey");  // the sections as the cache file holds them
        QTest::newRow("as built") << -1 << 0 << false << qint64(0) << false;
        QTest::newRow("a key without its end mark")
            << int(S::kKeyStarts) << 1 << true << qint64(0) << false;
        QTest::newRow("a name without its end mark")
            << int(S::kNameStarts) << 2 << true << qint64(0) << false;
        QTest::newRow("a reading without its end mark")
            << int(S::kReadingStarts) << 1 << true << qint64(0) << false;
        QTest::newRow("keys past their text")
            << int(S::kKeyStarts) << 3 << false << qint64(1 << 20) << false;
        QTest::newRow("no such row") << int(S::kNameOrder) << 0 << false << qint64(3) << false;
        QTest::newRow("in key order") << -1 << 0 << false << qint64(0) << true;
        QTest::newRow("in key order, IDs out of order")
            << int(S::kById) << 2 << true << qint64(0) << true;
        QTest::newRow("in key order, no such row")
            << int(S::kById) << 0 << false << qint64(3) << true;
        // Values a scan looks up in tables: a reading code past the reading table's codes (its
        // flags and readings are read at that index), a value class that is none.
        QTest::newRow("a reading code past the table")
            << int(S::kReadingCodes) << 1 << false << qint64(0xFFFF) << false;
        QTest::newRow("in key order, a reading code past the table")
            << int(S::kReadingCodes) << 2 << false << qint64(0xFFFE) << true;
        QTest::newRow("a class that is none")
            << int(S::kClasses) << 0 << false << qint64(3) << false;
        QTest::newRow("a class with bits of no meaning")
            << int(S::kClasses) << 1 << false << qint64(0x81) << true;
    }
    void sectionsThatDoNotHoldTogetherAreRefused() {
        using S = search::CatalogueSnapshot;
        QFETCH(int, section);
        QFETCH(int, entry);
        QFETCH(bool, likeTheOneBefore);
        QFETCH(qint64, value);
        QFETCH(bool, byKey);
        QTemporaryDir dir;
        db::Database db;
        // Keys whose order is not the IDs'.
        QVERIFY(makeCatalogue(
            dir.filePath(QStringLiteral("岚铺数据库.db")), db,
            {{QStringLiteral("蓝牙耳机"), QStringLiteral("lyej"), QStringLiteral("http://t/1")},
             {QStringLiteral("手机壳"), QStringLiteral("sjk"), QStringLiteral("http://t/2")},
             {QStringLiteral("3M网卡"), QStringLiteral("3mwk"), QStringLiteral("http://t/3")}}));
        const std::atomic<bool> cancel{false};
        const auto built = S::load(db.handle(), cancel);
        QVERIFY(built);
        QCOMPARE(built->size(), 3u);
        // Each section copied into storage of its own, aligned for any of its values.
        std::vector<std::vector<uint64_t>> copies;
        S::SectionView views[S::kSectionCount];
        std::vector<QByteArray> bytes(S::kSectionCount);
        for (uint32_t k = 0; k < S::kSectionCount; ++k) {
            const S::SectionView v = built->section(static_cast<S::Section>(k));
            bytes[k] = QByteArray(reinterpret_cast<const char*>(v.data), qsizetype(v.bytes));
        }
        if (byKey) {
            std::fill(bytes.begin(), bytes.end(), QByteArray());
            QVERIFY(
                built->sectionsByKey([&](S::Section k, const unsigned char* data, std::size_t n) {
                    bytes[k].append(reinterpret_cast<const char*>(data), qsizetype(n));
                    return true;
                }));
            for (uint32_t k = 0; k < S::kSectionCount; ++k)
                QCOMPARE(std::size_t(bytes[k].size()),
                         built->sectionBytesByKey(static_cast<S::Section>(k)));
        }
        for (uint32_t k = 0; k < S::kSectionCount; ++k) {
            const auto n = static_cast<std::size_t>(bytes[k].size());
            copies.emplace_back(n / sizeof(uint64_t) + 1, 0);
            if (n) std::memcpy(copies.back().data(), bytes[k].constData(), n);
            views[k] = {reinterpret_cast<const unsigned char*>(copies.back().data()), n};
        }
        const auto change = [&](auto* values) {
            values[entry] = likeTheOneBefore
                                ? values[entry - 1]
                                : static_cast<std::remove_pointer_t<decltype(values)>>(value);
        };
        if (section == S::kKeyStarts || section == S::kNameStarts)
            change(reinterpret_cast<std::size_t*>(copies[std::size_t(section)].data()));
        else if (section == S::kReadingCodes)
            change(reinterpret_cast<uint16_t*>(copies[std::size_t(section)].data()));
        else if (section == S::kClasses)
            change(reinterpret_cast<uint8_t*>(copies[std::size_t(section)].data()));
        else if (section >= 0)
            change(reinterpret_cast<uint32_t*>(copies[std::size_t(section)].data()));
        const auto made = S::fromSections(built->size(), views, nullptr);
        QCOMPARE(made != nullptr, section < 0);
        if (!made) return;
        // The same rows in the same order, whatever layout holds them.
        QCOMPARE(made->heldByKey(), byKey);
        for (uint32_t r = 0; r < built->size(); ++r) {
            QCOMPARE(made->id(r), built->id(r));
            QCOMPARE(made->name(r), built->name(r));
            QCOMPARE(made->link(r), built->link(r));
            QCOMPARE(made->rowOfId(built->id(r)), int64_t(r));
        }
        QCOMPARE(made->nameOrderList(), built->nameOrderList());
    }

    // What a write hands back is the same rows in key order, in bytes of this process's own; the
    // file is taken back whole by a start, with the mark it was written with and no other, and
    // only once the database has been given that mark. Its names and reading codes run over
    // several of the pieces the hash is taken in, as the file is written and as a start reads and
    // checks it (on two threads, from so many rows on).
    void aFileJustWrittenIsReadBackWhole() {
        QTemporaryDir dir;
        db::Database db;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QVERIFY(makeCatalogue(
            path, db,
            {{QStringLiteral("蓝牙耳机"), QStringLiteral("lyej"), QStringLiteral("http://t/1")},
             {QStringLiteral("手机壳"), QStringLiteral("sjk"), QStringLiteral("http://t/2")}}));
        {
            db::Transaction transaction(db);
            const QString longName = QStringLiteral("无线蓝牙耳机").repeated(25);
            for (int i = 0; i < 9000; ++i)
                QVERIFY(db.ExecuteSql(
                    QStringLiteral(
                        "insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)"),
                    QVariantList{QString(longName + QString::number(i)),
                                 QStringLiteral("wxlyej%1").arg(i % 97),
                                 QStringLiteral("http://t/%1").arg(i + 3)}));
            QVERIFY(transaction.commit());
        }
        const std::atomic<bool> cancel{false};
        const auto built = search::CatalogueSnapshot::load(db.handle(), cancel);
        QVERIFY(built);
        QVERIFY(built->section(search::CatalogueSnapshot::kNameText).bytes >
                2 * search::CatalogueSnapshot::kPieceByKey);
        const QString cache = search::snapshotCachePath(path);
        const search::CacheOwner owner{QByteArray("id-1"), 7, search::newCacheMark()};
        const auto sameRows = [&](const search::CatalogueSnapshot& copy) {
            QVERIFY(copy.heldByKey());
            QCOMPARE(copy.size(), built->size());
            for (uint32_t r = 0; r < built->size(); ++r) {
                QCOMPARE(copy.id(r), built->id(r));
                QCOMPARE(copy.name(r), built->name(r));
            }
        };

        std::shared_ptr<const search::CatalogueSnapshot> keyOrdered;
        QVERIFY(!search::writeSnapshotCache(
            cache, *built, {owner, 42}, cancel, [] { return false; }, &keyOrdered));
        QVERIFY(!QFileInfo::exists(cache));  // the database said no: nothing took its place
        QVERIFY(keyOrdered);
        sameRows(*keyOrdered);

        int claims = 0;
        QVERIFY(search::writeSnapshotCache(
            cache, *built, {owner, 42}, cancel, [&] { return ++claims == 1; }, &keyOrdered));
        QCOMPARE(claims, 1);
        sameRows(*keyOrdered);
        const search::CachedSnapshot again = search::loadSnapshotCache(cache, owner, cancel);
        QVERIFY(again.snapshot);
        QCOMPARE(again.position, qint64(42));
        sameRows(*again.snapshot);
        search::CacheOwner older = owner;
        older.mark = search::newCacheMark();
        QVERIFY(!search::loadSnapshotCache(cache, older, cancel).snapshot);
        QVERIFY(
            !search::loadSnapshotCache(cache, {owner.identity, 8, owner.mark}, cancel).snapshot);
        // No file of the copy's own is left beside the cache.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral(".搜索缓存")),
                 QStringList{QFileInfo(cache).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
