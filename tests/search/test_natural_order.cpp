// The order by name a person expects (商品2 before 商品10): the comparison itself as a table,
// the one walk over a list in BINARY order against a full sort by that comparison over random
// names, and the batch-edit grid's rows from SQLite and from the in-memory copy.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <random>

#include "db/Database.h"
#include "db/Schema.h"
#include "search/CatalogueSearch.h"
#include "search/NaturalOrder.h"

using search::CompareNaturally;

namespace {

std::string utf8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

class TestNaturalOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comparison_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        const struct {
            const char16_t *a, *b;
            int order;
        } rows[] = {
            {u"商品2", u"商品10", -1},
            {u"商品10", u"商品2", 1},
            {u"商品10", u"商品10", 0},
            {u"商品02", u"商品2", 0},
            {u"商品002", u"商品10", -1},
            {u"a9b", u"a10a", -1},
            {u"a1b2", u"a1b10", -1},
            {u"a1x", u"a10", -1},
            {u"a", u"a1", -1},
            {u"a1", u"a1x", -1},
            {u"iPhone 8", u"iPhone 11", -1},
            {u"100兆", u"10兆", 1},
            {u"abc", u"abd", -1},
            {u"a", u"b", -1},
            {u"", u"0", -1},
            {u"商品", u"商店", -1},
            {u"0", u"00", 0},
            {u"18446744073709551617", u"9", 1},
            {u"x 1", u"x1", -1},
            {u"Ω1", u"Ω01", 0},
        };
        for (const auto& r : rows)
            QTest::addRow("%s vs %s", QString::fromUtf16(r.a).toUtf8().constData(),
                          QString::fromUtf16(r.b).toUtf8().constData())
                << QString::fromUtf16(r.a) << QString::fromUtf16(r.b) << r.order;
    }
    void comparison() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Without digits the order is the bytes' (code points'), as SQLite's BINARY collation.
        if (!search::TextBeforeDigits(a.toStdString()) &&
            !search::TextBeforeDigits(b.toStdString()))
            order = sign(a.toStdString().compare(b.toStdString()));
        QCOMPARE(sign(CompareNaturally(a.toStdString(), b.toStdString())), order);
        QCOMPARE(sign(CompareNaturally(b.toStdString(), a.toStdString())), -order);
    }

    // One walk that sorts only the runs of names sharing their text before a digit gives what a
    // full stable sort by the comparison gives, from BINARY order, for names of digits, letters,
    // hanzi, blanks and NULLs.
    void theWalkEqualsAFullSort() {
        std::mt19937 random(20261230);
        const std::vector<std::string> pieces{"0",         "1",           "2", "9", "10",
                                              "007",       "a",           "b", " ", utf8(u"商"),
                                              utf8(u"品"), utf8(u"网卡"), "x1"};
        for (int round = 0; round < 200; ++round) {
            // A NULL name as SQLite gives it: before every text.
            struct Item {
                bool null;
                std::string name;
                int id;
            };
            std::vector<Item> items;
            const int count = static_cast<int>(random() % 60);
            for (int id = 0; id < count; ++id) {
                if (random() % 20 == 0) {
                    items.push_back({true, {}, id});
                    continue;
                }
                std::string name;
                for (unsigned k = random() % 6; k > 0; --k)
                    name += pieces[random() % pieces.size()];
                items.push_back({false, name, id});
            }
            std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
                if (x.null || y.null) return x.null && !y.null;
                return x.name < y.name;
            });
            std::vector<Item> expected = items;
            // NULLs lead; the texts after them in the natural order.
            const auto texts = std::find_if(expected.begin(), expected.end(),
                                            [](const Item& i) { return !i.null; });
            std::stable_sort(texts, expected.end(), [](const Item& x, const Item& y) {
                return CompareNaturally(x.name, y.name) < 0;
            });
            search::OrderNaturally(items, [](const Item& i) -> std::optional<std::string_view> {
                if (i.null) return std::nullopt;
                return std::string_view(i.name);
            });
            for (std::size_t k = 0; k < items.size(); ++k)
                QVERIFY2(items[k].id == expected[k].id,
                         qPrintable(QStringLiteral("round %1, place %2").arg(round).arg(k)));
        }
    }

    // The batch-edit grid, through SQLite and from the copy, before and after a change.
    void theGridIsInNaturalOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("岚铺数据库.db"));
        QCOMPARE(db::createFromTemplate(path), db::TemplateResult::Created);
        db::Database db;
        QVERIFY(db.OpenDatabase(path));
        const auto add = [&db](const QString& name) {
            QVERIFY(db.ExecuteSql(
                QStringLiteral("insert into 找链接 (商品名称, 拼音, 商品网址) values (?, '', ?)"),
                {name, QString(QStringLiteral("https://item.taobao.com/item.htm?id=") + name)}));
        };
        for (const char16_t* name : {u"商品10", u"商品2", u"商品1", u"商品100", u"网卡", u"商品20"})
            add(QString::fromUtf16(name));
        const QStringList expected{QStringLiteral("商品1"),   QStringLiteral("商品2"),
                                   QStringLiteral("商品10"),  QStringLiteral("商品20"),
                                   QStringLiteral("商品100"), QStringLiteral("网卡")};
        const auto names = [](const search::SearchResult& r) {
            QStringList out;
            for (int i = 0; i < r.size(); ++i) out << r.name(i);
            return out;
        };
        QCOMPARE(names(search::SearchResult(search::allProductsByName(db))), expected);

        search::CatalogueSearch search(path, db);
        search.startLoading();
        if (!search.indexReady()) {
            QSignalSpy loaded(&search, &search::CatalogueSearch::indexLoaded);
            QVERIFY(loaded.wait(60000));
        }
        search::SearchResult all = search.allByName();
        QVERIFY(all.fromSnapshot());
        QCOMPARE(names(all), expected);
        // A product added since the copy was made takes its place among the others.
        add(QStringLiteral("商品3"));
        all = search.allByName();
        QVERIFY(all.fromSnapshot());
        QStringList withThree = expected;
        withThree.insert(2, QStringLiteral("商品3"));
        QCOMPARE(names(all), withThree);
        QCOMPARE(names(search::SearchResult(search::allProductsByName(db))), withThree);
    }
};

QTEST_MAIN(TestNaturalOrder)
#include "test_natural_order.moc"
