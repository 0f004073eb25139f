// The finder's second rule (names read through the pinyin of their hanzi) as RunSearch applies it
// from the in-memory copy and through SQLite: against the plain reference over random
// catalogues, today's rows first, the switch and wildcards (the batch-edit filter:
// tests/finder/test_search_views.cpp).

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <random>

#include "db/Database.h"
#include "db/Schema.h"
#include "search/CatalogueSearch.h"
#include "search/SearchScan.h"
#include "support/ReferenceSearch.h"
#include "support/SearchFixtures.h"
#include "support/ShopSpellings.h"
#include "text/PinyinKey.h"
#include "text/PinyinReadings.h"
#include "text/PinyinWords.h"

using search::CatalogueSearch;
using search::ProductRow;
using search::SearchResult;
using testsupport::waitForIndex;

namespace {

// IDs are turned into text in result order, so comparing two lists checks the order of the rows as
// well as which rows were found.
QStringList idsOf(const SearchResult& r) {
    QStringList ids;
    for (int i = 0; i < r.size(); ++i) ids << QString::number(r.id(i));
    return ids;
}

// The same form for the reference's rows, so a finder result and a reference list can go straight
// into one QCOMPARE.
QStringList idsOf(const std::vector<ProductRow>& rows) {
    QStringList ids;
    for (const ProductRow& row : rows) ids << QString::number(row.id);
    return ids;
}


// Characters a shop's titles hold, polyphonic and vowel-initial hanzi over-represented, with the
// ASCII, blanks, wildcards and other characters that every path must treat alike.
const char16_t* const kPieces[] = {
    u"银", u"行", u"卡", u"套", u"重", u"庆", u"火", u"锅", u"长", u"款",     u"音", u"乐", u"盒",
    u"绿", u"色", u"西", u"安", u"先", u"无", u"线", u"网", u"的", u"会",     u"还", u"着", u"传",
    u"调", u"觉", u"地", u"得", u"大", u"都", u"了", u"和", u"爱", u"二",     u"欧", u"恩", u"阿",
    u"手", u"机", u"壳", u"蓝", u"牙", u"耳", u"充", u"电", u"器", u"保",     u"护", u"膜", u"女",
    u"装", u"略", u"中", u"国", u"新", u"夏", u"鞋", u"韓", u"堃", u"i",      u"P",  u"h",  u"o",
    u"n",  u"e",  u"X",  u"k",  u"w",  u"3",  u"1",  u"5",  u" ",  u"\u3000", u"%",  u"_",  u"'",
    u"（", u"）", u"！", u"😀",  u"ä",  u"Ä",  u"ü",  u"-",  u".",  u"蛤",     u"蜊", u"发", u"空",
    u"李", u"箱", u"茄", u"子", u"咖", u"啡", u"胶", u"面", u"员"};

// Draws 0 to 11 pieces, so empty names occur too. Plain remainders of the generator's output are
// used because the standard fixes the sequence of std::mt19937, and a seed thus gives the same
// names with any standard library.
QString randomName(std::mt19937& random) {
    const int length = static_cast<int>(random() % 12);
    QString name;
    for (int i = 0; i < length; ++i)
        name += QString::fromUtf16(kPieces[random() % std::size(kPieces)]);
    return name;
}

// A text that reads along part of `name` (so it usually finds it), by any reading a character
// may take, some hanzi kept as they are, sometimes spoiled, with blanks, and u for v.
QString readingOf(const QString& name, std::mt19937& random) {
    // Working on code points keeps 😀 in one piece. Characters the matching passes over are dropped
    // first, so the stretch chosen below counts just characters that matter.
    std::vector<char32_t> chars;
    text::ForEachCodePoint(name, [&](char32_t c) {
        if (!text::IsPassedOver(c)) chars.push_back(c);
    });
    // A name that is empty or made of passed-over characters leaves nothing to read, and the
    // remainder by chars.size() below would divide by zero.
    if (chars.empty()) return QStringLiteral("a");
    const std::size_t from = random() % chars.size();
    // Takes one to four characters without running past the end: with 5 characters and from = 3,
    // min(4, 2) is 2, so count is 1 or 2. As from is below the size, the divisor is at least 1.
    const std::size_t count = 1 + random() % std::min<std::size_t>(4, chars.size() - from);
    QString text;
    for (std::size_t i = from; i < from + count; ++i) {
        const auto readings = text::ReadingsInNamesOf(chars[i]);
        // A character without a reading goes in as it is, and so does about one hanzi in eight,
        // which gives queries that mix hanzi with letters.
        if (readings.empty() || random() % 8 == 0) {
            const char32_t c = chars[i];
            text += QString::fromUcs4(&c, 1);
            continue;
        }
        const std::string_view s = text::PinyinSyllables()[readings[random() % readings.size()]];
        // Half the time just the first letter, as in initials typing, else a beginning of random
        // length: for a syllable of 5 letters, 1 + (0 to 4), so the whole syllable is possible.
        const std::size_t take = random() % 2 ? 1 : 1 + random() % s.size();
        text += QString::fromLatin1(s.data(), static_cast<qsizetype>(take));
        if (random() % 6 == 0) text += u' ';
    }
    if (random() % 3 == 0) text = text.toUpper();
    // The replacement heeds case, so a text turned to capitals just above keeps its V; the u and ü
    // forms are tried in lower case.
    if (random() % 4 == 0) text.replace(u'v', random() % 2 ? u'u' : u'ü');
    // Puts a q at a random place so that some queries should miss or match elsewhere. One-letter
    // queries are left alone, as they would all become the same q.
    if (random() % 5 == 0 && text.size() > 1) text[random() % text.size()] = u'q';
    return text;
}

}  // namespace

// The test slots share no catalogue: each writes its own through makeCatalogue and opens its own
// database and finder on it. The directory and the file counter are the state they have in common,
// so a slot can be run alone or moved.
class TestReadingSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fastPathEqualsReferenceOnRandomCatalogues();
    void todaysRowsComeFirst();
    // Qt Test pairs this slot with the next by name: it fills the table once, and the slot without
    // the _data suffix then runs once per row. Renaming one means renaming both.
    void namesAreFoundTheWayTheyAreSpelt_data();
    void namesAreFoundTheWayTheyAreSpelt();
    void shopSpellingsRankByHowNaturalTheyAre();
    void everyQueryFormFindsItsProduct();

private:
    // Each query over the catalogue at `path` through the finder, before its copy is ready and
    // from the copy by every scan path, against the reference; returns the rows' IDs per query.
    std::vector<QStringList> searchEverywhere(const QString& path, const QStringList& queries);

    // A fresh catalogue file with the given rows; returns its path.
    QString makeCatalogue(const std::vector<std::pair<QString, QVariant>>& rows) {
        // The counter is raised before use, giving c1.db, c2.db and so on, so seeds and table rows
        // do not write into one another's catalogue.
        const QString path = dir_.filePath(QStringLiteral("c%1.db").arg(++files_));
        // An empty path stands for failure; callers check it before opening the database.
        return testsupport::writeCatalogue(path, rows) ? path : QString();
    }

    // Removed with the test object, after the databases and finders local to the slots have been
    // destroyed.
    QTemporaryDir dir_;
    int files_ = 0;
};


// The wanted rows are worked out once per query, from the plain reference, and the same list is
// then held against the finder through SQLite and against the copy under each scan setting. A
// difference therefore points to a path, not to a changed expectation.
void TestReadingSearch::fastPathEqualsReferenceOnRandomCatalogues() {
    // Fixed seeds make a failure repeatable; the failure message of the scan loop names the seed.
    for (const unsigned seed : {11u, 22u, 33u}) {
        std::mt19937 random(seed);
        std::vector<std::pair<QString, QVariant>> rows;
        std::vector<QString> names;
        for (int i = 0; i < 400; ++i) {
            QString name = randomName(random);
            if (i % 50 == 0) name = name.repeated(8);  // long names for long readings
            names.push_back(name);
            // Keys as the import makes them, missing (added by hand) or stale (name edited
            // outside the program).
            QVariant key = text::MakePinyinKey(QString(name).remove(u' '));
            if (i % 9 == 4) key = QVariant();
            // Comes after the missing-key line on purpose of neither rule excluding the other:
            // rows 85, 202 and 319 satisfy both conditions and end up with a stale key, not a
            // missing one.
            if (i % 13 == 7) key = text::MakePinyinKey(randomName(random));
            rows.emplace_back(name, key);
        }
        const QString path = makeCatalogue(rows);
        QVERIFY(!path.isEmpty());
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        // The whole catalogue in key order, from which the reference picks its rows; the order of
        // the wanted lists rests on it.
        const std::vector<ProductRow> byKey = search::allProductsByKey(db);

        // Fixed queries for cases the random ones may not reach: single letters, a syllable
        // beginning, v for ü, a long run of full syllables, both LIKE wildcards, and the
        // apostrophe that delimits SQL text.
        QStringList queries = {QStringLiteral("x"),   QStringLiteral("sj"),
                               QStringLiteral("zh"),  QStringLiteral("a"),
                               QStringLiteral("lve"), QStringLiteral("wuxianwangka"),
                               QStringLiteral("i"),   QStringLiteral("%"),
                               QStringLiteral("y_"),  QStringLiteral("'")};
        for (int i = 0; i < 150; ++i) queries << readingOf(names[random() % names.size()], random);
        // Readings of a long name, longer than 63 letters.
        for (std::size_t i = 0; i < names.size(); i += 50) {
            // Spells the name out in full, using the first reading of each hanzi and keeping other
            // characters that are not passed over. The step of 50 picks the names that were
            // repeated eight times above.
            QString full;
            text::ForEachCodePoint(names[i], [&](char32_t c) {
                const auto readings = text::PinyinReadingsOf(c);
                if (!readings.empty()) {
                    const std::string_view s = text::PinyinSyllables()[readings[0]];
                    full += QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
                } else if (!text::IsPassedOver(c)) {
                    full += QString::fromUcs4(&c, 1);
                }
            });
            // The length has to be checked because a repeated name may still be short, or empty if
            // the name drawn was empty.
            if (full.size() > 63) queries << full;
        }

        // Loading is not started yet, so the first round of queries below is answered without the
        // copy.
        CatalogueSearch search(path, db);
        std::vector<std::vector<ProductRow>> wants;
        int readOnly = 0;
        for (const QString& q : queries) {
            const std::vector<ProductRow> today = search::searchWithSql(db, q);
            // The reading rule does not apply to queries with wildcards, so for them today's rows
            // are the whole expectation. The plain reference for today's rule is compared just on
            // the other queries.
            const bool wildcard = q.contains(u'%') || q.contains(u'_');
            if (!wildcard) {
                // The benchmark's reference for today's rule holds on this catalogue too.
                QCOMPARE(idsOf(testsupport::plainLikeRows(byKey, q)), idsOf(today));
            }
            wants.push_back(wildcard ? today : testsupport::withReadingRows(today, byKey, q));
            // Counts the rows the reference adds to today's, that is, names found through their
            // readings alone.
            readOnly += static_cast<int>(wants.back().size() - today.size());
            // Before the copy is ready.
            QCOMPARE(idsOf(search.RunSearch(q)), idsOf(wants.back()));
        }
        // Without this the comparisons could pass while hardly any query found a name by its
        // reading, and the test would say little about the second rule.
        QVERIFY(readOnly > 100);  // the queries do reach the second rule

        search.startLoading();
        // The wait must come before the scan loop: until the copy is ready the finder answers
        // through SQLite, and the scan paths would go untested.
        QVERIFY(waitForIndex(search));
        for (const auto path :
             {search::ScanPath::Portable, search::ScanPath::Sse2, search::ScanPath::Avx2}) {
            // Relies on the scan paths being declared in rising order, so that a path beyond what
            // this machine supports compares greater and is skipped.
            if (path > search::bestScanPath()) continue;
            // The two limits lie on either side of the 400 rows: 1 << 30 is far above them and 0
            // below, so both the undivided and the parallel scan are asked for. Both are written
            // as std::size_t because the braced list needs a single type.
            for (const std::size_t parallelFrom : {std::size_t{1} << 30, std::size_t{0}}) {
                search.setScanOptions({path, parallelFrom});
                for (int i = 0; i < queries.size(); ++i) {
                    const SearchResult got = search.RunSearch(queries[i]);
                    QVERIFY2(idsOf(got) == idsOf(wants[static_cast<std::size_t>(i)]),
                             qPrintable(QStringLiteral("seed %1, query %2, path %3, parallel %4")
                                            .arg(seed)
                                            .arg(queries[i])
                                            .arg(static_cast<int>(path))
                                            .arg(parallelFrom)));
                }
            }
        }

        // Switched off: exactly today's rows, from the copy and through SQLite.
        search.setSmartPinyin(false);
        QVERIFY(!search.smartPinyin());
        for (const QString& q : queries)
            QCOMPARE(idsOf(search.RunSearch(q)), idsOf(search::searchWithSql(db, q)));
        // A second finder that is not loaded, since the first one already has its copy and would
        // no longer go through SQLite. The fromSnapshot check below confirms which way the answer
        // came.
        CatalogueSearch unloaded(path, db);
        unloaded.setSmartPinyin(false);
        for (const QString& q : queries) {
            const SearchResult got = unloaded.RunSearch(q);
            QVERIFY(!got.fromSnapshot());
            QCOMPARE(idsOf(got), idsOf(search::searchWithSql(db, q)));
        }
    }
}

void TestReadingSearch::todaysRowsComeFirst() {
    // Keys sort the reading-only rows before today's: today's must still lead.
    const QString path = makeCatalogue({
        {QStringLiteral("重庆火锅底料"), QStringLiteral("zqhgdl")},  // 1: read as cq
        {QStringLiteral("长城CQ版"), QStringLiteral("ccCQb")},       // 2: key holds cq
        {QStringLiteral("重庆小面"), QVariant()},                    // 3: no key, read as cq
        {QStringLiteral("CQ专用"), QStringLiteral("CQzy")},          // 4: key holds cq
        {QStringLiteral("成品"), QStringLiteral("cp")},              // 5: neither
        {QStringLiteral("长青树"), QStringLiteral("cqs")},           // 6: key holds cq
    });
    QVERIFY(!path.isEmpty());
    db::Database db;
    QVERIFY(db.OpenDatabase(path));
    // Today's rows in key order are CQzy, ccCQb, cqs (capital C sorts before small c, and cc
    // before cq), hence 4, 2, 6. The reading-only rows follow in key order too: 3 with no key,
    // then 1 with zqhgdl. By key alone, 3 would have come first.
    const QStringList expected = {QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("6"),
                                  QStringLiteral("3"), QStringLiteral("1")};
    // The first three expected rows are today's, so the stored keys alone must give exactly these,
    // without the two rows found by reading.
    QCOMPARE(idsOf(search::searchWithSql(db, QStringLiteral("cq"))), expected.mid(0, 3));
    QCOMPARE(idsOf(search::searchWithSqlAndReadings(db, QStringLiteral("cq"))), expected);
    CatalogueSearch search(path, db);
    QCOMPARE(idsOf(search.RunSearch(QStringLiteral("cq"))), expected);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    // Capitals this time, so the copy is also shown to ignore the case of the query for both kinds
    // of rows.
    const SearchResult fast = search.RunSearch(QStringLiteral("CQ"));
    QVERIFY(fast.fromSnapshot());
    QCOMPARE(idsOf(fast), expected);
    search.setSmartPinyin(false);
    QCOMPARE(idsOf(search.RunSearch(QStringLiteral("cq"))), expected.mid(0, 3));
}

void TestReadingSearch::namesAreFoundTheWayTheyAreSpelt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");

    // 行 reads hang or xing, so both yhkt and yxkt must find the name, though just the first is how
    // the word 银行 is said. The 长款 and 音乐盒 rows below do the same with chang or zhang and yue or
    // le.
    QTest::newRow("银行卡套 yhkt") << QStringLiteral("银行卡套") << QStringLiteral("yhkt") << true;
    QTest::newRow("银行卡套 yxkt") << QStringLiteral("银行卡套") << QStringLiteral("yxkt") << true;
    QTest::newRow("重庆火锅 cqhg") << QStringLiteral("重庆火锅") << QStringLiteral("cqhg") << true;
    QTest::newRow("重庆火锅 chongqing")
        << QStringLiteral("重庆火锅") << QStringLiteral("chongqing") << true;
    QTest::newRow("长款 ck") << QStringLiteral("长款") << QStringLiteral("ck") << true;
    QTest::newRow("长款 zk") << QStringLiteral("长款") << QStringLiteral("zk") << true;
    QTest::newRow("音乐盒 yyh") << QStringLiteral("音乐盒") << QStringLiteral("yyh") << true;
    QTest::newRow("音乐盒 ylh") << QStringLiteral("音乐盒") << QStringLiteral("ylh") << true;
    QTest::newRow("绿色 lvs") << QStringLiteral("绿色") << QStringLiteral("lvs") << true;
    // The letters xian are xi + an here but a single syllable for 先 below; the same query has to
    // find both names.
    QTest::newRow("西安 xian") << QStringLiteral("西安") << QStringLiteral("xian") << true;
    QTest::newRow("西安 xa") << QStringLiteral("西安") << QStringLiteral("xa") << true;
    QTest::newRow("先 xian") << QStringLiteral("先") << QStringLiteral("xian") << true;
    QTest::newRow("无线网卡 wuxian")
        << QStringLiteral("无线网卡") << QStringLiteral("wuxian") << true;
    // Initials and full syllables may be mixed in one query: w, x, wang, ka. The next row has them
    // the other way round: wu, xian, w, k.
    QTest::newRow("无线网卡 wxwangka")
        << QStringLiteral("无线网卡") << QStringLiteral("wxwangka") << true;
    QTest::newRow("无线网卡 wuxianwk")
        << QStringLiteral("无线网卡") << QStringLiteral("wuxianwk") << true;
    QTest::newRow("iPhone15保护套 iphone15bht")
        << QStringLiteral("iPhone15保护套") << QStringLiteral("iphone15bht") << true;
    // The letters uxi do occur inside wuxian, but they begin in the middle of the syllable wu. A
    // reading has to start where a character starts, so nothing is found.
    QTest::newRow("无线 uxi") << QStringLiteral("无线") << QStringLiteral("uxi") << false;
}

void TestReadingSearch::namesAreFoundTheWayTheyAreSpelt() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(bool, found);
    // The name among others, with the key the import gives it.
    const QString path = makeCatalogue({{QStringLiteral("蓝牙耳机"), QStringLiteral("lyej")},
                                        {name, text::MakePinyinKey(name)},
                                        {QStringLiteral("手机壳"), QStringLiteral("sjk")}});
    QVERIFY(!path.isEmpty());
    db::Database db;
    QVERIFY(db.OpenDatabase(path));
    CatalogueSearch search(path, db);
    // The name is the second row written and so has ID 2. Its neighbours must stay out of the
    // result, which a bare check that the name was found would not show.
    const QStringList want = found ? QStringList{QStringLiteral("2")} : QStringList{};
    QCOMPARE(idsOf(search.RunSearch(query)), want);
    search.startLoading();
    QVERIFY(waitForIndex(search));
    for (const auto path :
         {search::ScanPath::Portable, search::ScanPath::Sse2, search::ScanPath::Avx2}) {
        if (path > search::bestScanPath()) continue;
        // Just the scan path is given here; the parallel limit keeps its default, as the random
        // test covers its two sides.
        search.setScanOptions({path});
        const SearchResult got = search.RunSearch(query);
        QVERIFY(got.fromSnapshot());
        QCOMPARE(idsOf(got), want);
    }
}

// Returns an empty list on failure instead of using QVERIFY, because that macro leaves with a
// plain return, which does not compile in a function with a result. Callers must compare the size
// with the number of queries before indexing.
std::vector<QStringList> TestReadingSearch::searchEverywhere(const QString& path,
                                                             const QStringList& queries) {
    db::Database db;
    if (!db.OpenDatabase(path)) return {};
    const std::vector<ProductRow> byKey = search::allProductsByKey(db);
    std::vector<QStringList> wants;
    CatalogueSearch search(path, db);
    for (const QString& q : queries) {
        // Today's rows come from the plain reference and not from SQL here. The queries should
        // therefore hold no % or _, for which the random test does not compare the two.
        wants.push_back(
            idsOf(testsupport::withReadingRows(testsupport::plainLikeRows(byKey, q), byKey, q)));
        if (idsOf(search.RunSearch(q)) != wants.back()) {
            qWarning().noquote() << "through SQLite:" << q;
            return {};
        }
    }
    search.startLoading();
    if (!waitForIndex(search)) return {};
    for (const auto scanPath :
         {search::ScanPath::Portable, search::ScanPath::Sse2, search::ScanPath::Avx2}) {
        if (scanPath > search::bestScanPath()) continue;
        for (const std::size_t parallelFrom : {std::size_t{1} << 30, std::size_t{0}}) {
            search.setScanOptions({scanPath, parallelFrom});
            for (int i = 0; i < queries.size(); ++i) {
                const SearchResult got = search.RunSearch(queries[i]);
                // A right answer that came through SQLite counts as a failure too, since it would
                // say nothing about the scan path being tried.
                if (!got.fromSnapshot() || idsOf(got) != wants[std::size_t(i)]) {
                    qWarning().noquote() << "from the copy:" << queries[i] << int(scanPath);
                    return {};
                }
            }
        }
    }
    // Reached when each comparison has held, so the reference's lists are also what the finder
    // returned.
    return wants;
}

void TestReadingSearch::shopSpellingsRankByHowNaturalTheyAre() {
    // The names as one catalogue, with the keys the program gives them: a natural spelling finds
    // its product among the first rule's rows or the rows read naturally (at most 2 of 100 miss),
    // an unnatural one never puts it above a row the query spells naturally.
    std::vector<std::pair<QString, QVariant>> rows;
    for (const ShopSpelling& s : kShopSpellings) {
        const QString name = QString::fromUtf16(s.name);
        rows.emplace_back(name, text::PinyinKeyForName(name));
    }
    const QString path = makeCatalogue(rows);
    QVERIFY(!path.isEmpty());
    struct Asked {
        // Held as text because the result lists hold IDs as text and are searched with indexOf.
        QString id;  // the product's
        bool natural;
    };
    QStringList queries;
    std::vector<Asked> asked;
    for (std::size_t i = 0; i < std::size(kShopSpellings); ++i) {
        // Rows are written in table order into a fresh catalogue, so the ID is the index plus one.
        // The checks below go back from ID to row by taking one off.
        const QString id = QString::number(i + 1);
        for (const bool natural : {true, false})
            for (const QString& q : QString::fromUtf16(natural ? kShopSpellings[i].natural
                                                               : kShopSpellings[i].unnatural)
                                        .split(u' ', Qt::SkipEmptyParts)) {
                // Both lists grow together, so one index names the query, what was asked and,
                // later, the rows found. A spelling added to one list alone would shift the rest.
                queries << q;
                asked.push_back({id, natural});
            }
    }
    const std::vector<QStringList> found = searchEverywhere(path, queries);
    // Stops here if searchEverywhere gave up with an empty list, before found[i] is read below.
    QCOMPARE(found.size(), asked.size());

    // Whether a row comes before the rows read only through other readings.
    const auto naturalFor = [&](int row, const QString& q) {
        const QString& name = rows[std::size_t(row)].first;
        const QString key = rows[std::size_t(row)].second.toString();
        // The two contains checks restate the first rule, on key and name; the tier then covers
        // names whose reading matches naturally.
        return key.contains(q, Qt::CaseInsensitive) || name.contains(q, Qt::CaseInsensitive) ||
               text::ReadingTierOf(name, q) == text::ReadingTier::Natural;
    };
    int natural = 0, naturalMissed = 0, unnatural = 0, unnaturalFound = 0, unnaturalAbove = 0;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const QStringList& ids = found[i];
        const qsizetype at = ids.indexOf(asked[i].id);
        if (asked[i].natural) {
            ++natural;
            // Being found is not enough: a natural spelling that reaches its product just through
            // an unnatural reading also counts as missed, as it would be ranked among the later
            // rows.
            if (at < 0 || !naturalFor(asked[i].id.toInt() - 1, queries[qsizetype(i)])) {
                ++naturalMissed;
                qInfo().noquote() << "natural spelling missed:" << queries[qsizetype(i)];
            }
            continue;
        }
        ++unnatural;
        // An unnatural spelling that finds nothing is no failure; what matters is where the
        // product stands if it is found.
        if (at < 0) continue;
        ++unnaturalFound;
        // Looks at the rows after the product. One that the query spells naturally means the
        // unnatural match was ranked too high.
        for (qsizetype k = at + 1; k < ids.size(); ++k)
            if (naturalFor(ids[k].toInt() - 1, queries[qsizetype(i)])) {
                ++unnaturalAbove;
                qWarning().noquote()
                    << queries[qsizetype(i)] << "puts" << asked[i].id << "above" << ids[k];
            }
    }
    qInfo().noquote() << QStringLiteral(
                             "through the finder: natural spellings %1, missed %2; unnatural %3, "
                             "found (after the natural rows) %4, above a natural row %5")
                             .arg(natural)
                             .arg(naturalMissed)
                             .arg(unnatural)
                             .arg(unnaturalFound)
                             .arg(unnaturalAbove);
    // Keeps the share below meaningful: with a handful of spellings, a limit of 2 in 100 would say
    // little.
    QVERIFY(natural >= 300);
    // Multiplied out to avoid the rounding of an integer division: of 300 spellings 6 may miss
    // (600 <= 600), while 7 fail (700 > 600).
    QVERIFY(naturalMissed * 100 <= 2 * natural);
    QCOMPARE(unnaturalAbove, 0);
}

void TestReadingSearch::everyQueryFormFindsItsProduct() {
    // Each form's product among the shop names, each form through the finder.
    std::vector<std::pair<QString, QVariant>> rows;
    for (const ShopSpelling& s : kShopSpellings) {
        const QString name = QString::fromUtf16(s.name);
        rows.emplace_back(name, text::PinyinKeyForName(name));
    }
    QStringList queries;
    QStringList products;
    for (const QueryForm& f : kQueryForms) {
        const QString name = QString::fromUtf16(f.name);
        const auto same = std::find_if(rows.begin(), rows.end(),
                                       [&](const auto& row) { return row.first == name; });
        // A form for a name already among the shop names uses that row; a second row of the same
        // name would make it unclear which ID to expect.
        if (same == rows.end()) rows.emplace_back(name, text::PinyinKeyForName(name));
        // The name is looked up again because emplace_back may move the vector's storage, which
        // would leave the iterator from the first search invalid. The added one turns the index
        // into an ID.
        products << QString::number(
            std::find_if(rows.begin(), rows.end(),
                         [&](const auto& row) { return row.first == name; }) -
            rows.begin() + 1);
        queries << QString::fromUtf16(f.query);
    }
    const QString path = makeCatalogue(rows);
    QVERIFY(!path.isEmpty());
    const std::vector<QStringList> found = searchEverywhere(path, queries);
    QCOMPARE(found.size(), std::size(kQueryForms));
    // Asks just that the product is among the rows; its rank is the concern of the test before.
    for (std::size_t i = 0; i < found.size(); ++i)
        QVERIFY2(found[i].contains(products[qsizetype(i)]), qPrintable(queries[qsizetype(i)]));
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included here, after the class, for the slots to be known.
QTEST_MAIN(TestReadingSearch)
#include "test_reading_search.moc"
