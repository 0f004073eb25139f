// Reading shop pages and typed shop names, without a network or a database.
#include <QTest>
#include <optional>
#include <vector>

#include "importer/ImportJob.h"
#include "importer/Pcre.h"
#include "importer/ShopPages.h"
#include "net/PageText.h"
#include "support/FakeShop.h"

using testsupport::fixture;

namespace {

// The items the whole-page item expression finds, run as one unbounded search after another:
// what ReadItems must give on any page that is not hostile.
std::vector<importer::ShopItem> wholePageItems(const QString& page) {
    importer::Regex item(importer::kItemExpression, 1'000'000'000);
    // Line breaks go before the conversion, and the group offsets count UTF-8 bytes, not QChars.
    // The view borrows the bytes of utf8, so utf8 has to outlive it and the loop.
    const QByteArray utf8 = importer::RemoveCrLf(page).toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    std::vector<importer::ShopItem> items;
    std::vector<importer::Regex::Group> groups;
    // Each search resumes at the end of the previous whole match, group 0. Any result other than
    // Found ends the loop, so a search that gave up would look like the end of the items.
    for (size_t offset = 0; item.find(text, offset, groups) == importer::Regex::Result::Found;
         offset = groups[0].end) {
        const auto in = [&](int g) {
            const std::string_view v = groups[size_t(g)].in(text);
            return QString::fromUtf8(v.data(), qsizetype(v.size()));
        };
        // Group 4 is the anchor text, which still carries its padding; group 3 is the link, taken
        // as it stands.
        items.push_back({importer::ProductNameFromAnchor(in(4)), in(3)});
    }
    return items;
}

}  // namespace

class TestShopPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One character goes from each end and inner spaces stay. An emoji takes two QChars, so
    // cutting by QChar would leave half a surrogate pair in the name.
    void productNameDropsWholeCharacters_data() {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << " 3M 网卡 "
                                << "3M 网卡";
        QTest::newRow("padding outside the BMP") << "😀商品😀"
                                                 << "商品";
        QTest::newRow("name outside the BMP") << " 😀 "
                                              << "😀";
        QTest::newRow("one padding character outside the BMP") << "😀商品 "
                                                               << "商品";
        QTest::newRow("two characters") << "😀😀"
                                        << "";
        // With a single character there is nothing left for the second cut, and the name is empty,
        // not an error.
        QTest::newRow("one character") << "😀"
                                       << "";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void productNameDropsWholeCharacters() {
        QFETCH(QString, anchor);
        QTEST(importer::ProductNameFromAnchor(anchor), "name");
    }

    void shopNameFromTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // The suffix matches in any case, while the name keeps the case it was typed in.
        QTest::newRow("suffix in capitals") << "MyShop.TAOBAO.com"
                                            << "MyShop";
        QTest::newRow("query after the host") << "myshop.taobao.com?x"
                                              << "myshop";
        // Removing the suffix here would leave an empty name, so the text comes back whole.
        QTest::newRow("only the suffix") << ".taobao.com"
                                         << ".taobao.com";
        QTest::newRow("path without an address stays") << "myshop/x"
                                                       << "myshop/x";
        // A scheme makes the text an address: its host is taken even when it lacks the suffix,
        // whereas myshop/x above has no scheme and keeps its path.
        QTest::newRow("another host with a scheme") << "http://evil.test/x"
                                                    << "evil.test";
        QTest::newRow("user part") << "http://a@myshop.taobao.com/"
                                   << "a@myshop";
        // The port keeps the suffix from ending the host, and without a scheme the text stays
        // whole, down to the final slash.
        QTest::newRow("port") << "myshop.taobao.com:80/"
                              << "myshop.taobao.com:80/";
    }
    void shopNameFromTyped() {
        QFETCH(QString, typed);
        QTEST(importer::ShopNameFromTyped(typed, QStringLiteral(".taobao.com")), "name");
    }

    // The item expression run on each item's own region reads what it read on the whole page.
    void itemsAsTheWholePageExpressionReadsThem_data() {
        QTest::addColumn<QString>("page");
        for (const char* name :
             {"page1.html", "page2.html", "page3.html", "bench-page40.html", "new-layout.html"})
            QTest::newRow(name) << net::DecodePage(fixture(u"shop/" + QString::fromLatin1(name)),
                                                   "text/html");
        QTest::newRow("generated") << QString::fromUtf8(testsupport::generatedShopPage(1, 50));
        // Stray letters and a desc block without an anchor surround two items, so a region cut in
        // the wrong place would lose or merge items.
        QTest::newRow("text between the items") << QStringLiteral(
            "<div>x</div>head</div>a<div class=\"desc\">b<a target=\"_blank\" href=\"L1&\" "
            "class=\"permalink\">-n1-</a>c</div><div class=\"desc\">no item here</div>"
            "d</div><div class=\"desc\"><a target=\"_blank\" href=\"L2&\" "
            "class=\"permalink\">-n2-</a></div>tail</div>");
    }
    void itemsAsTheWholePageExpressionReadsThem() {
        QFETCH(QString, page);
        importer::ShopPageReader reader;
        const std::optional<std::vector<importer::ShopItem>> items = reader.ReadItems(page);
        // An empty optional means the page was unreadable; stopping here protects the dereferences
        // below.
        QVERIFY(items);
        const std::vector<importer::ShopItem> expected = wholePageItems(page);
        // A failed comparison leaves the function, so the loop cannot index past the shorter list.
        QCOMPARE(items->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE((*items)[i].name, expected[i].name);
            QCOMPARE((*items)[i].link, expected[i].link);
        }
    }

    // A region built to make the item expression backtrack without end: the page is hostile
    // in its items, and says so at once, valid item or not.
    void hostileItemRegionIsUnreadable() {
        QByteArray page =
            "<div class=\"item\"></div><div class=\"desc\"><a target=\"_blank\" "
            "href=\"http://item.taobao.com/item.htm?id=1&\" class=\"permalink\">-a-</a>"
            "</div></div><div class=\"desc\">";
        // 100 openings followed by 100 endings give 100 x 100 = 10,000 pairings, and no closing
        // anchor tag follows them.
        for (int i = 0; i < 100; ++i) page += "<a target=\"_blank\" href=\"";
        for (int i = 0; i < 100; ++i) page += "&\" class=\"permalink\">";
        importer::ShopPageReader reader;
        // The valid first item is not returned on its own: one hostile region makes the whole page
        // unreadable.
        QVERIFY(!reader.ReadItems(QString::fromUtf8(page)));
        // Without it the first item reads as ever.
        const auto first = reader.ReadItems(QString::fromUtf8(page.left(page.lastIndexOf("<div"))));
        // The loops add anchors but no div, so the last div opens the hostile region and the cut
        // leaves just the valid item.
        QVERIFY(first);
        QCOMPARE(first->size(), size_t(1));
        QCOMPARE(first->front().name, QStringLiteral("a"));
    }
};

// No widgets are used, so the tests run on a core application and need no display.
QTEST_GUILESS_MAIN(TestShopPages)
#include "test_shop_pages.moc"
