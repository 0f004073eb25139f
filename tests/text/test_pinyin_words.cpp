// Names read word by word, and the tiered rule over shop names: the readings their words give
// rank first, other readings after, and every way a shopper types a name finds it.

#include <QtTest>
#include <algorithm>
#include <unordered_map>

#include "support/ShopSpellings.h"
#include "text/PinyinKey.h"
#include "text/PinyinReadings.h"
#include "text/PinyinWords.h"

using namespace Qt::StringLiterals;
using text::ReadingTier;
using text::ReadingTierOf;

Q_DECLARE_METATYPE(text::ReadingTier)

namespace {

QStringList spellingsOf(const char16_t* list) {
    return QString::fromUtf16(list).split(u' ', Qt::SkipEmptyParts);
}

QStringList syllablesOf(std::span<const uint16_t> readings) {
    QStringList out;
    for (const uint16_t r : readings) {
        const std::string_view s = text::PinyinSyllables()[r];
        out << QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
    return out;
}

// The finder's first rule: its key or its name holds the text (ASCII letters in either case).
bool likeFinds(const QString& key, const QString& name, const QString& query) {
    return key.contains(query, Qt::CaseInsensitive) || name.contains(query, Qt::CaseInsensitive);
}

// Where the finder puts a row for a query: 0 with the first rule's rows, 1 read naturally, 2 only
// through other readings, 3 not found.
int rankOf(const QString& name, const QString& query) {
    if (likeFinds(text::PinyinKeyForName(name), name, query)) return 0;
    switch (ReadingTierOf(name, query)) {
        case ReadingTier::Natural: return 1;
        case ReadingTier::OtherReadings: return 2;
        case ReadingTier::None: break;
    }
    return 3;
}

// Today's rule: the first rule over the key by characters, then text::ReadsAs.
bool foundToday(const QString& name, const QString& query) {
    return likeFinds(text::PinyinKeyForNameByCharacters(name), name, query) ||
           text::ReadsAs(name, query);
}

}  // namespace

class TestPinyinWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsNamesByWords_data();
    void readsNamesByWords();
    void masksAreTheWordsReadings();
    void wordsGiveReadingsOfTheirOwn();
    void shopNamesBySpellings();
    void unnaturalSpellingsRankAfterNaturalOnes();
    void everyQueryFormFindsItsProduct_data();
    void everyQueryFormFindsItsProduct();
};

void TestPinyinWords::readsNamesByWords_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("银行卡套") << u"银行卡套"_s << QStringList{u"银行卡"_s};
    QTest::newRow("a word of one-reading characters is none") << u"重庆火锅底料"_s
                                                              << QStringList{u"重庆"_s};
    QTest::newRow("the longer word") << u"行李箱万向轮"_s << QStringList{u"行李箱"_s};
    QTest::newRow("two words side by side") << u"银行长款钱包"_s
                                            << QStringList{u"银行"_s, u"长款"_s};
    QTest::newRow("the same character, two words") << u"银行行长"_s
                                                   << QStringList{u"银行"_s, u"行长"_s};
    QTest::newRow("a word of the shop list") << u"和面机家用"_s << QStringList{u"和面机"_s};
    QTest::newRow("words end at a blank") << u"长白山 人参"_s
                                          << QStringList{u"长白山"_s, u"人参"_s};
    QTest::newRow("words end at a letter") << u"银X行"_s << QStringList{};
    QTest::newRow("a character outside any word") << u"紫皮长茄子"_s << QStringList{u"茄子"_s};
    QTest::newRow("not a hanzi run") << u"iPhone 15"_s << QStringList{};
}

void TestPinyinWords::readsNamesByWords() {
    QFETCH(QString, name);
    QFETCH(QStringList, words);
    QCOMPARE(text::WordsOfName(name), words);
}

void TestPinyinWords::masksAreTheWordsReadings() {
    // 银行: 行 takes hang (its second reading) alone; 长 outside any word keeps chang and zhang;
    // 发卡 gives 卡 both ka and its own qia; an ASCII letter has none.
    const std::vector<text::ReadingMask> masks = text::NaturalReadingMasks(u"银行A长B发卡");
    QCOMPARE(masks, (std::vector<text::ReadingMask>{0b1, 0b10, 0, 0b11, 0, 0b1, 0b11}));
    // One mask per code point, a surrogate pair being one.
    QCOMPARE(text::NaturalReadingMasks(u"😀银行").size(), std::size_t(3));
}

void TestPinyinWords::wordsGiveReadingsOfTheirOwn() {
    QCOMPARE(syllablesOf(text::ReadingsInNamesOf(U'卡')), (QStringList{u"ka"_s, u"qia"_s}));
    QCOMPARE(syllablesOf(text::ReadingsInNamesOf(U'蛤')), (QStringList{u"ha"_s, u"ge"_s}));
    QCOMPARE(syllablesOf(text::ReadingsInNamesOf(U'阿')), (QStringList{u"a"_s, u"e"_s}));
    QCOMPARE(syllablesOf(text::ReadingsInNamesOf(U'和')), (QStringList{u"he"_s, u"huo"_s}));
    // Characters without readings of their words' own keep those of the readings table.
    QCOMPARE(syllablesOf(text::ReadingsInNamesOf(U'长')),
             syllablesOf(text::PinyinReadingsOf(U'长')));
    QVERIFY(text::ReadingsInNamesOf(U'a').empty());
    for (char32_t ch = 0x4E00; ch <= 0x9FFF; ++ch) {
        const auto own = text::PinyinReadingsOf(ch);
        const auto inNames = text::ReadingsInNamesOf(ch);
        QVERIFY(inNames.size() <= 8);
        QVERIFY(std::equal(own.begin(), own.end(), inNames.begin()));
    }
}

void TestPinyinWords::shopNamesBySpellings() {
    // Natural spellings find their product in the first rule's rows or read naturally, at most 2
    // of every 100 missing; unnatural ones never do (they may still come, after those).
    int natural = 0, naturalMissed = 0, naturalMissedToday = 0;
    int unnatural = 0, unnaturalFirst = 0, unnaturalFound = 0, unnaturalFoundToday = 0;
    QStringList missed;
    for (const ShopSpelling& s : kShopSpellings) {
        const QString name = QString::fromUtf16(s.name);
        for (const QString& q : spellingsOf(s.natural)) {
            ++natural;
            if (!foundToday(name, q)) ++naturalMissedToday;
            if (rankOf(name, q) > 1) {
                ++naturalMissed;
                missed << name + u": "_s + q;
            }
        }
        for (const QString& q : spellingsOf(s.unnatural)) {
            ++unnatural;
            if (foundToday(name, q)) ++unnaturalFoundToday;
            const int rank = rankOf(name, q);
            if (rank <= 1) {
                ++unnaturalFirst;
                qWarning().noquote() << "unnatural spelling read naturally:" << name << q;
            }
            if (rank <= 2) ++unnaturalFound;
        }
    }
    qInfo().noquote() << u"%1 names; natural spellings: %2, missed by the tiers %3 (today %4); "
                         u"unnatural: %5, found by today's rule %6, by the tiers %7 (in the "
                         u"first two %8)"_s.arg(std::size(kShopSpellings))
                             .arg(natural)
                             .arg(naturalMissed)
                             .arg(naturalMissedToday)
                             .arg(unnatural)
                             .arg(unnaturalFoundToday)
                             .arg(unnaturalFound)
                             .arg(unnaturalFirst);
    if (!missed.isEmpty()) qInfo().noquote() << "natural spellings missed:" << missed.join(u", ");
    QVERIFY(natural >= 300);
    QVERIFY2(naturalMissed * 100 <= 2 * natural, qPrintable(missed.join(u", ")));
    QCOMPARE(unnaturalFirst, 0);
}

void TestPinyinWords::unnaturalSpellingsRankAfterNaturalOnes() {
    // All the names as one catalogue in the finder's order: a product an unnatural spelling finds
    // comes after every product the spelling spells naturally (its own decoy among them).
    std::vector<QString> names;
    for (const ShopSpelling& s : kShopSpellings) names.push_back(QString::fromUtf16(s.name));
    int decoysSeen = 0;
    for (const ShopSpelling& s : kShopSpellings) {
        const QString name = QString::fromUtf16(s.name);
        for (const QString& q : spellingsOf(s.unnatural)) {
            std::vector<std::pair<int, QString>> ranked;
            for (const QString& n : names) {
                const int rank = rankOf(n, q);
                if (rank < 3) ranked.emplace_back(rank, n);
            }
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            const auto product = std::find_if(ranked.begin(), ranked.end(),
                                              [&](const auto& r) { return r.second == name; });
            for (auto r = product; r != ranked.end(); ++r)
                QVERIFY2(r->first == 2, qPrintable(q + u": "_s + r->second));
            decoysSeen += product != ranked.begin() && product != ranked.end();
        }
    }
    QVERIFY(decoysSeen >= 8);
}

void TestPinyinWords::everyQueryFormFindsItsProduct_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<ReadingTier>("tier");
    for (const QueryForm& f : kQueryForms)
        QTest::newRow(QString::fromUtf16(f.label).toUtf8().constData())
            << QString::fromUtf16(f.name) << QString::fromUtf16(f.query)
            << (f.natural ? ReadingTier::Natural : ReadingTier::OtherReadings);
}

void TestPinyinWords::everyQueryFormFindsItsProduct() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(ReadingTier, tier);
    QCOMPARE(ReadingTierOf(name, query), tier);
}

QTEST_APPLESS_MAIN(TestPinyinWords)
#include "test_pinyin_words.moc"
