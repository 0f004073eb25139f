#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <random>

#include "db/Database.h"
#include "db/Schema.h"
#include "search/CatalogueSearch.h"
#include "search/NaturalOrder.h"
#include "search/SearchScan.h"
#include "support/ReferenceSearch.h"
#include "support/SameRows.h"

using search::CatalogueSearch;
using search::ProductRow;
using search::SearchResult;
using testsupport::sameRows;

namespace {

const QString kInsert =
    QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, ?, ?)");

// Words with their initials, so that names and keys look like an imported shop's.
const std::pair<const char16_t*, const char16_t*> kWords[] = {
    {u"网卡", u"wk"},    {u"无线", u"wx"},    {u"蓝牙", u"ly"},    {u"耳机", u"ej"},
    {u"手机壳", u"sjk"}, {u"充电器", u"cdq"}, {u"数据线", u"sjx"}, {u"保护膜", u"bhm"},
    {u"爱心", u"爱x"},   {u"包邮", u"by"},    {u"正品", u"zp"},    {u"促销", u"cx"},
    {u"加厚", u"jh"},    {u"女款", u"nk"},    {u"男士", u"ns"},    {u"儿童", u"et"},
};
const char16_t* const kBrands[] = {u"3M", u"iPhone", u"IPHONE", u"Anker", u"usb", u"Ä", u"ä", u"X"};

QString longName() { return QStringLiteral("网卡").repeated(5000); }  // 10,000 characters

QString nameWithNul() { return QStringLiteral("abc") + QChar(0) + QStringLiteral("xyz"); }

bool waitForIndex(CatalogueSearch& search) {
    if (search.indexReady()) return true;
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    return loaded.wait(60000) && search.indexReady();
}

}  // namespace

class TestCatalogueSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fastPathEqualsSqlAndReference_data();
    void fastPathEqualsSqlAndReference();
    void changeThroughAnotherConnectionShowsAtNextSearch();
    void writeThroughOwnConnectionAfterCatalogueChanged();
    void buildOvertakenByAChangeIsNotUsed();
    void destructionDuringBuildIsSafe();
    void aSearchOutlivingItsConnectionReadsNothingThroughIt();
    void aLargeCatalogueWaitsForTheBuildAfterTheOneFinishing();
    void sqlPathReadsNullAsEmpty();
    void allByNameEqualsSql();

private:
    void addRow(db::Database& db, const QVariant& name, const QVariant& key, const QString& link) {
        QVERIFY(db.ExecuteSql(kInsert, {name, key, link}));
    }

    QTemporaryDir dir_;
    QString path_;
    db::Database db_;
};

void TestCatalogueSearch::initTestCase() {
    QVERIFY(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("catalogue.db"));
    QCOMPARE(db::createFromTemplate(path_), db::TemplateResult::Created);
    QVERIFY(db_.OpenDatabase(path_));

    db::Transaction tx(db_);
    std::mt19937 random(20240611);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 4000; ++i) {
        QString name;
        QString key;
        if (pick(3) == 0) {
            const QString brand = QString::fromUtf16(kBrands[pick(std::size(kBrands))]);
            name += brand;
            key += brand;
        }
        for (int w = 1 + pick(4); w > 0; --w) {
            const auto& word = kWords[pick(std::size(kWords))];
            name += QString::fromUtf16(word.first);
            key += QString::fromUtf16(word.second);
        }
        if (pick(4) == 0) {
            const QString number = QString::number(pick(500));
            name += number;
            key += number;
        }
        // Rows added by hand have no key; a few have an empty one, sorting after NULL.
        QVariant keyValue = key;
        if (i % 7 == 3)
            keyValue = QVariant();
        else if (i % 97 == 5)
            keyValue = QStringLiteral("");
        addRow(db_, name, keyValue, QStringLiteral("https://item.example/%1").arg(i));
    }
    // Texts that must reach and leave the database untouched, keys whose UTF-8 order differs
    // from their UTF-16 order, and a name SQLite's LIKE reads only up to its NUL.
    addRow(db_, QStringLiteral("O'Neil \"双\"; 网卡"), QStringLiteral("O'Neil \"s\"; wk"),
           QStringLiteral("https://item.example/quote"));
    addRow(db_, QStringLiteral("😀手机壳"), QStringLiteral("😀sjk"),
           QStringLiteral("https://item.example/emoji"));
    addRow(db_, QStringLiteral("排序全角！"), QStringLiteral("！"), QStringLiteral("https://x/fw"));
    addRow(db_, QStringLiteral("排序表情"), QStringLiteral("😀"), QStringLiteral("https://x/em"));
    addRow(db_, longName(), QStringLiteral("wk").repeated(5000), QStringLiteral("https://x/long"));
    addRow(db_, nameWithNul(), QStringLiteral("abc"), QStringLiteral("https://x/nul"));
    addRow(db_, QVariant(), QStringLiteral("nullname"), QStringLiteral("https://x/nullname"));
    QVERIFY(db_.ExecuteSql(
        QStringLiteral("insert into 找链接 (商品名称, 拼音) values ('no link', 'nolink')")));
    // For the order by name: an empty name after the NULL one, a name stored as a BLOB (after
    // every text), a full-width start that UTF-8 puts before the emoji one and UTF-16 after it,
    // and names (and keys) alike up to, across and beyond 16, 32, 48 and 64 bytes, some twice
    // (ties by ID).
    addRow(db_, QStringLiteral(""), QStringLiteral("emptyname"), QStringLiteral("https://x/empty"));
    QVERIFY(
        db_.ExecuteSql(QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values "
                                      "(x'e7bd91e58da1', 'blobname', 'https://x/blob')")));
    addRow(db_, QStringLiteral("！全角开头"), QStringLiteral("！qjkt"),
           QStringLiteral("https://x/fw2"));
    for (const int length : {15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65}) {
        const QString alike(length, u'q');
        for (const QString& name :
             QStringList{alike, alike + QChar(0), alike + u'r', alike + u'p', alike})
            addRow(db_, name, name, QStringLiteral("https://x/alike"));
    }
    QVERIFY(tx.commit());
}


void TestCatalogueSearch::cleanupTestCase() { db_.CloseDatabase(); }

void TestCatalogueSearch::fastPathEqualsSqlAndReference_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("fast");

    QTest::newRow("one letter") << QStringLiteral("w") << true;
    QTest::newRow("one capital") << QStringLiteral("X") << true;
    QTest::newRow("two letters") << QStringLiteral("wk") << true;
    QTest::newRow("two letters, upper case") << QStringLiteral("WK") << true;
    QTest::newRow("four letters") << QStringLiteral("sjkc") << true;
    QTest::newRow("mixed case brand") << QStringLiteral("ipHONE") << true;
    QTest::newRow("digits and letters") << QStringLiteral("3mWK") << true;
    QTest::newRow("one hanzi") << QStringLiteral("网") << true;
    QTest::newRow("two hanzi") << QStringLiteral("网卡") << true;
    QTest::newRow("four hanzi") << QStringLiteral("蓝牙耳机") << true;
    QTest::newRow("hanzi and letters") << QStringLiteral("爱x") << true;
    QTest::newRow("no match") << QStringLiteral("qqqzzz") << true;
    QTest::newRow("non-ASCII case is not folded") << QStringLiteral("ä") << true;
    QTest::newRow("quote") << QStringLiteral("'") << true;
    QTest::newRow("double quote") << QStringLiteral("\"双\"") << true;
    QTest::newRow("semicolon") << QStringLiteral("; wk") << true;
    QTest::newRow("emoji") << QStringLiteral("😀") << true;
    QTest::newRow("full-width") << QStringLiteral("！") << true;
    QTest::newRow("keys in UTF-8 order") << QStringLiteral("排序") << true;
    QTest::newRow("text after a NUL") << QStringLiteral("xyz") << true;
    QTest::newRow("space") << QStringLiteral(" ") << true;
    QTest::newRow("keys alike for 16 bytes and more") << QStringLiteral("qq") << true;
    QTest::newRow("10,000 characters, found") << longName() << true;
    QTest::newRow("10,000 characters, not found") << (longName().chopped(1) + u"x") << true;
    // The reading rule on top: full syllables, mixed, vowel-initial hanzi, a name stored as a
    // BLOB (网卡), the part of a name after its NUL, a long name.
    QTest::newRow("syllables") << QStringLiteral("wangka") << true;
    QTest::newRow("syllables and initials") << QStringLiteral("wuxianwk") << true;
    QTest::newRow("vowel hanzi by its vowel") << QStringLiteral("axin") << true;
    QTest::newRow("brand and syllables") << QStringLiteral("3Mwangka") << true;
    QTest::newRow("emoji and initials") << QStringLiteral("😀sjk") << true;
    QTest::newRow("read after a NUL") << QStringLiteral("cxyz") << true;
    QTest::newRow("long reading") << QStringLiteral("wangka").repeated(20) << true;
    QTest::newRow("percent wildcard") << QStringLiteral("w%k") << false;
    QTest::newRow("underscore wildcard") << QStringLiteral("网_") << false;
    QTest::newRow("lone percent") << QStringLiteral("%") << false;
    QTest::newRow("NUL") << (QStringLiteral("abc") + QChar(0)) << false;
}

void TestCatalogueSearch::fastPathEqualsSqlAndReference() {
    QFETCH(QString, query);
    QFETCH(bool, fast);
    CatalogueSearch search(path_, db_);
    // Smart pinyin off: today's rows. On: today's rows, then the names that read as the text;
    // a text with wildcards (one that does not take the fast path) keeps today's rows alone.
    const std::vector<ProductRow> today = search::searchWithSql(db_, query);
    const std::vector<ProductRow> withReadings =
        fast ? testsupport::withReadingRows(today, search::allProductsByKey(db_), query) : today;
    auto want = [&](bool smart) { return smart ? withReadings : today; };

    // Before the copy exists, SQLite answers.
    for (const bool smart : {false, true}) {
        search.setSmartPinyin(smart);
        const SearchResult got = search.RunSearch(query);
        QVERIFY(!got.fromSnapshot());
        QVERIFY2(sameRows(got, want(smart)), smart ? "smart, SQLite" : "today, SQLite");
    }
    search.startLoading();
    QVERIFY(waitForIndex(search));

    // Every scanner this processor has, on one thread and split over two.
    for (const bool smart : {false, true}) {
        search.setSmartPinyin(smart);
        for (const auto path :
             {search::ScanPath::Portable, search::ScanPath::Sse2, search::ScanPath::Avx2}) {
            if (path > search::bestScanPath()) continue;
            for (const std::size_t parallelFrom : {std::size_t{1} << 30, std::size_t{0}}) {
                search.setScanOptions({path, parallelFrom});
                const SearchResult got = search.RunSearch(query);
                QCOMPARE(got.fromSnapshot(), fast);
                QVERIFY2(sameRows(got, want(smart)),
                         qPrintable(QStringLiteral("smart %1, scan path %2, parallel from %3")
                                        .arg(smart)
                                        .arg(static_cast<int>(path))
                                        .arg(parallelFrom)));
            }
        }
    }
}

void TestCatalogueSearch::changeThroughAnotherConnectionShowsAtNextSearch() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    const QString query = QStringLiteral("另一个程序");

    db::Database other;
    QVERIFY(other.OpenDatabase(path_));
    addRow(other, QStringLiteral("另一个程序写的网卡"), QStringLiteral("另一个程序xdwk"),
           QStringLiteral("https://x/other"));
    // The copy answers at once: the new row is read by ID from the change log.
    SearchResult result = search.RunSearch(query);
    QVERIFY(result.fromSnapshot());
    QVERIFY(sameRows(result, search::searchWithSql(db_, query)));
    QCOMPARE(result.size(), 1);
    QVERIFY(search.indexReady());

    QVERIFY(other.ExecuteSql(QStringLiteral("update 找链接 set 商品名称='改过' where 商品名称=?"),
                             {QStringLiteral("另一个程序写的网卡")}));
    result = search.RunSearch(QStringLiteral("改过"));
    QVERIFY(result.fromSnapshot());
    QCOMPARE(result.size(), 1);
    QVERIFY(sameRows(search.RunSearch(query), search::searchWithSql(db_, query)));
    QVERIFY(other.ExecuteSql(QStringLiteral("delete from 找链接 where 商品名称='改过'")));
    result = search.RunSearch(QStringLiteral("改过"));
    QVERIFY(result.fromSnapshot());
    QCOMPARE(result.size(), 0);
}

void TestCatalogueSearch::writeThroughOwnConnectionAfterCatalogueChanged() {
    CatalogueSearch search(path_, db_);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    const QString query = QStringLiteral("自己写的");

    addRow(db_, QStringLiteral("自己写的耳机"), QStringLiteral("自己写的ej"),
           QStringLiteral("https://x/own"));
    search.catalogueChanged();
    QVERIFY(search.indexReady());
    const SearchResult result = search.RunSearch(query);
    QVERIFY(result.fromSnapshot());
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.link(0), QStringLiteral("https://x/own"));
}

void TestCatalogueSearch::buildOvertakenByAChangeIsNotUsed() {
    CatalogueSearch search(path_, db_);
    // The first build may read the table before the new row exists; the change is seen before
    // that build can report, so its copy must not be taken as current.
    search.startLoading();
    addRow(db_, QStringLiteral("赶上的充电器"), QStringLiteral("赶上的cdq"),
           QStringLiteral("https://x/late"));
    search.catalogueChanged();
    QVERIFY(waitForIndex(search));
    const SearchResult result = search.RunSearch(QStringLiteral("赶上的"));
    QVERIFY(result.fromSnapshot());
    QCOMPARE(result.size(), 1);
}

void TestCatalogueSearch::destructionDuringBuildIsSafe() {
    SearchResult kept;
    for (int i = 0; i < 20; ++i) {
        auto search = std::make_unique<CatalogueSearch>(path_, db_);
        if (i == 0) {
            search->startLoading();
            QVERIFY(waitForIndex(*search));
            kept = search->RunSearch(QStringLiteral("网卡"));
            QVERIFY(kept.fromSnapshot());
            search->catalogueChanged();  // a second build is running as it goes
        } else {
            search->startLoading();
            if (i % 2) search->catalogueChanged();
        }
    }
    // A result outlives the search that made it.
    QVERIFY(sameRows(kept, search::searchWithSqlAndReadings(db_, QStringLiteral("网卡"))));
}

// A caller that lets the connection go before the search on it: the search is told, and neither a
// look at the log (its watch's, a change's) nor a search reads through the connection after that;
// it answers nothing, while a result it gave before keeps its rows.
void TestCatalogueSearch::aSearchOutlivingItsConnectionReadsNothingThroughIt() {
    auto connection = std::make_unique<db::Database>();
    QVERIFY(connection->OpenDatabase(path_));
    CatalogueSearch search(path_, *connection);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    const SearchResult kept = search.RunSearch(QStringLiteral("网卡"));
    QVERIFY(kept.fromSnapshot());
    QVERIFY(kept.size() > 0);
    connection.reset();

    search.catalogueChanged();
    QVERIFY(!search.indexReady());
    for (const QString& query : {QStringLiteral("网卡"), QStringLiteral("w%k")}) {
        QCOMPARE(search.RunSearch(query).size(), 0);
        const std::optional<SearchResult> unlessSlow = search.RunSearchUnlessSlow(query);
        QVERIFY(unlessSlow);
        QCOMPARE(unlessSlow->size(), 0);
    }
    QCOMPARE(search.allByName().size(), 0);
    QVERIFY(sameRows(kept, search::searchWithSqlAndReadings(db_, QStringLiteral("网卡"))));
}

// A change the log cannot bring the copy up to (a bulk write) while the build that made the copy
// is still finishing (writing the cache file): the next build waits for that one, and a large
// catalogue's keystroke waits for it too rather than go through SQLite.
void TestCatalogueSearch::aLargeCatalogueWaitsForTheBuildAfterTheOneFinishing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.db"));
    QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
    db::Database db;
    QVERIFY(db.OpenDatabase(path));
    addRow(db, QStringLiteral("无线网卡"), QStringLiteral("wxwk"), QStringLiteral("https://x/1"));
    // The highest ID stands for the size of the catalogue.
    QVERIFY(db.ExecuteSql(QStringLiteral("update 找链接 set ID = 30000")));
    CatalogueSearch search(path, db);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    {
        db::Database other;
        QVERIFY(other.OpenDatabase(path));
        db::Transaction tx(other);
        db::BulkCatalogueChange bulk(other);
        QVERIFY(bulk.active());
        addRow(other, QStringLiteral("蓝牙网卡"), QStringLiteral("lywk"),
               QStringLiteral("https://x/2"));
        QVERIFY(bulk.finish());
        QVERIFY(tx.commit());
    }
    QVERIFY(!search.RunSearchUnlessSlow(QStringLiteral("wk")));
    QSignalSpy loaded(&search, &CatalogueSearch::indexLoaded);
    QVERIFY(loaded.wait(60000));
    const std::optional<SearchResult> found = search.RunSearchUnlessSlow(QStringLiteral("wk"));
    QVERIFY(found && found->fromSnapshot());
    QCOMPARE(found->size(), 2);
}

void TestCatalogueSearch::sqlPathReadsNullAsEmpty() {
    const std::vector<ProductRow> rows = search::searchWithSql(db_, QStringLiteral("nullname"));
    QCOMPARE(rows.size(), std::size_t{1});
    QVERIFY(rows[0].name.isEmpty());
    const std::vector<ProductRow> noLink = search::searchWithSql(db_, QStringLiteral("no link"));
    QCOMPARE(noLink.size(), std::size_t{1});
    QVERIFY(noLink[0].link.isEmpty());

    const std::vector<ProductRow> all = search::allProductsByName(db_);
    QVERIFY(all.size() > 4000);
    QVERIFY(all.front().name.isEmpty());  // NULL sorts first
    // Texts in the natural order of their UTF-8 bytes, and the one name stored as a BLOB after
    // all of them.
    QCOMPARE(all.back().link, QStringLiteral("https://x/blob"));
    for (std::size_t i = 1; i + 1 < all.size(); ++i)
        QVERIFY(search::CompareNaturally(all[i - 1].name.toStdString(),
                                         all[i].name.toStdString()) <= 0);
}

void TestCatalogueSearch::allByNameEqualsSql() {
    CatalogueSearch search(path_, db_);
    SearchResult all = search.allByName();
    QVERIFY(!all.fromSnapshot());
    QVERIFY(sameRows(all, search::allProductsByName(db_)));
    search.startLoading();
    QVERIFY(waitForIndex(search));
    all = search.allByName();
    QVERIFY(all.fromSnapshot());
    QVERIFY(sameRows(all, search::allProductsByName(db_)));

    // A change through another connection: the copy answers at once, the new row in its place.
    db::Database other;
    QVERIFY(other.OpenDatabase(path_));
    addRow(other, QStringLiteral("按名排序的新商品"), QStringLiteral("amdxsp"),
           QStringLiteral("https://x/byname"));
    all = search.allByName();
    QVERIFY(all.fromSnapshot());
    QVERIFY(sameRows(all, search::allProductsByName(db_)));
    QVERIFY(
        other.ExecuteSql(QStringLiteral("delete from 找链接 where 商品网址='https://x/byname'")));
}

QTEST_MAIN(TestCatalogueSearch)
#include "test_catalogue_search.moc"
