/*
 * Checks the two rules that match a typed query against a name by pinyin, and the readings table
 * under both. ReadsAs only answers yes or no, trying every table reading of a character, while
 * ReadingTierOf also ranks a match by whether the words of the name give the readings used. Qt
 * Test calls a slot ending in _data first, then runs its partner once for each row it added. The
 * remaining slots walk the table itself, whose readings are indices into PinyinSyllables(), the
 * first being the one the key uses.
 */
#include <QtTest>
#include <algorithm>

#include "text/PinyinKey.h"
#include "text/PinyinReadings.h"

using namespace Qt::StringLiterals;
using text::PinyinReadingsOf;
using text::PinyinSyllables;
using text::ReadingTier;
using text::ReadsAs;

// Lets the enum be a test column type. The macro specialises a Qt template, so it has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(text::ReadingTier)

namespace {

// Turns the reading indices of a character into spellings, keeping the table's order, which the
// tests below compare. A character without readings gives an empty list.
QStringList readingsOf(char32_t ch) {
    QStringList out;
    for (const uint16_t r : PinyinReadingsOf(ch)) {
        const std::string_view s = PinyinSyllables()[r];
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        out << QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
    return out;
}

}  // namespace

class TestPinyinReadings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAs_data();
    void readsAs();
    void readingTier_data();
    void readingTier();
    void everyGb2312HanziHasItsKeyReadingFirst();
    void readingsAreCommonOnesOnly_data();
    void readingsAreCommonOnesOnly();
    void syllablesArePlainPinyin();
};

void TestPinyinReadings::readsAs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("reads");

    // The names and spellings the search is built for.
    QTest::newRow("银行卡套 by the reading people say") << u"银行卡套"_s << u"yhkt"_s << true;
    // 行 lists xing first and hang second. ReadsAs takes either without asking which word the
    // character stands in, so yxkt and yhkt both match here; the tier rule tells them apart.
    QTest::newRow("银行卡套 by the key") << u"银行卡套"_s << u"yxkt"_s << true;
    QTest::newRow("重庆火锅 chong") << u"重庆火锅"_s << u"cqhg"_s << true;
    QTest::newRow("重庆火锅 in full") << u"重庆火锅"_s << u"chongqing"_s << true;
    QTest::newRow("长款 chang") << u"长款"_s << u"ck"_s << true;
    QTest::newRow("长款 zhang") << u"长款"_s << u"zk"_s << true;
    QTest::newRow("音乐盒 yue") << u"音乐盒"_s << u"yyh"_s << true;
    QTest::newRow("音乐盒 le") << u"音乐盒"_s << u"ylh"_s << true;
    QTest::newRow("绿色 v for ü") << u"绿色"_s << u"lvs"_s << true;
    // The same four letters split as xi + an over two characters here, and count as the single
    // syllable xian for 先 below.
    QTest::newRow("西安 two syllables") << u"西安"_s << u"xian"_s << true;
    QTest::newRow("西安 initials") << u"西安"_s << u"xa"_s << true;
    QTest::newRow("先 one syllable") << u"先"_s << u"xian"_s << true;
    QTest::newRow("无线网卡 full") << u"无线网卡"_s << u"wuxian"_s << true;
    QTest::newRow("无线网卡 mixed") << u"无线网卡"_s << u"wxwangka"_s << true;
    QTest::newRow("无线网卡 full then initials") << u"无线网卡"_s << u"wuxianwk"_s << true;
    QTest::newRow("ASCII and hanzi") << u"iPhone15保护套"_s << u"iphone15bht"_s << true;
    // A match may start at a later character but not inside a syllable: uxi would have to begin at
    // the u of wu.
    QTest::newRow("across a reading boundary") << u"无线"_s << u"uxi"_s << false;

    // The rule's edges.
    QTest::newRow("a prefix of the last syllable") << u"无线"_s << u"wuxia"_s << true;
    // zh stands for 中 although another character follows, so an initial may be two letters long:
    // zh + g.
    QTest::newRow("zh as an initial") << u"中国"_s << u"zhg"_s << true;
    QTest::newRow("in the middle of a name") << u"2024新款无线网卡"_s << u"wangka"_s << true;
    // w and x take 无 and 线, then k would have to skip 网 to reach 卡.
    QTest::newRow("characters must follow each other") << u"无线网卡"_s << u"wxk"_s << false;
    QTest::newRow("ASCII either case") << u"IPHONE保护套"_s << u"iPhoneBHT"_s << true;
    QTest::newRow("blanks in the name are skipped") << u"3M 网\u3000卡"_s << u"3mwk"_s << true;
    // Blanks are skipped on the name's side only; in this rule a blank in the query has to match
    // something and cannot. The tier rule differs and ignores blanks in the query.
    QTest::newRow("a blank in the query matches nothing") << u"3M 网卡"_s << u"3m wk"_s << false;
    QTest::newRow("a hanzi reads as pinyin, not itself") << u"无线网卡"_s << u"无线wk"_s << false;
    QTest::newRow("a vowel-initial hanzi by its vowel") << u"爱心抱枕"_s << u"axbz"_s << true;
    QTest::newRow("whole syllable of a vowel hanzi") << u"二手"_s << u"ershou"_s << true;
    QTest::newRow("ü after l, as v and as u") << u"战略"_s << u"zhanlve"_s << true;
    QTest::newRow("ü after l, as rime spells it") << u"战略"_s << u"zhanlue"_s << true;
    QTest::newRow("女 nv") << u"女装"_s << u"nvzhuang"_s << true;
    QTest::newRow("u is not v") << u"女装"_s << u"nuzhuang"_s << false;
    // After xian has used up 先, the last n has no character left to match.
    QTest::newRow("a letter too many") << u"先"_s << u"xiann"_s << false;
    QTest::newRow("a rare reading stays out") << u"银行"_s << u"yinheng"_s << false;
    QTest::newRow("a second reading kept for its words") << u"会计"_s << u"kuaiji"_s << true;
    QTest::newRow("hanzi outside GB2312") << u"韓版"_s << u"hanban"_s << true;
    QTest::newRow("emoji matches itself") << u"😀手机壳"_s << u"😀sj"_s << true;
    QTest::newRow("other characters match themselves")
        << u"（促销）T恤"_s << u"（cuxiao）"_s << true;
    QTest::newRow("non-ASCII case is not folded") << u"Ä杯"_s << u"äb"_s << false;
    QTest::newRow("empty name") << u""_s << u"a"_s << false;
}

void TestPinyinReadings::readsAs() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(bool, reads);
    QCOMPARE(ReadsAs(name, query), reads);
}

// Each row gives the best tier the query can reach. Natural needs readings that fit the words of
// the name throughout; OtherReadings means at least one character had to be read another way.
void TestPinyinReadings::readingTier_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<ReadingTier>("tier");
    const auto natural = ReadingTier::Natural;
    const auto other = ReadingTier::OtherReadings;
    const auto none = ReadingTier::None;

    // The word's reading first, a character's other readings after.
    QTest::newRow("银行 by its word") << u"银行卡套"_s << u"yhkt"_s << natural;
    QTest::newRow("银行 by 行's other reading") << u"银行卡套"_s << u"yxkt"_s << other;
    QTest::newRow("行李箱 by its word") << u"行李箱"_s << u"xinglixiang"_s << natural;
    QTest::newRow("行李箱 by 行's other reading") << u"行李箱"_s << u"hlx"_s << other;
    QTest::newRow("part of a word") << u"银行卡套"_s << u"hang"_s << natural;
    QTest::newRow("part of a word, the other reading") << u"银行卡套"_s << u"xing"_s << other;
    // The natural initials are k t y k q. Typing d reads 调 as diao, and that one character moves
    // the whole match down a tier.
    QTest::newRow("one natural piece makes no natural match") << u"空调遥控器"_s << u"kdykq"_s
                                                            << other;
    QTest::newRow("a word of two readings, the first") << u"发卡"_s << u"faka"_s << natural;
    QTest::newRow("a word of two readings, the second") << u"发卡"_s << u"faqia"_s << natural;
    // 卡 may be read qia in 发卡, as the two rows above show, but that reading does not carry over to
    // 银行卡, so q matches nothing.
    QTest::newRow("a word's own reading stays in the word") << u"银行卡"_s << u"yhq"_s << none;
    // 长 is in no word here, so both chang and zhang are natural and the middle z matches.
    QTest::newRow("a character alone, its readings alone") << u"紫皮长茄子"_s << u"zpzqz"_s
                                                           << natural;
    QTest::newRow("a character alone, a reading rare alone") << u"差"_s << u"chai"_s << other;
    QTest::newRow("the key's reading of a character alone") << u"咖"_s << u"ka"_s << natural;
    QTest::newRow("a word by whole syllables and initials") << u"重庆火锅"_s << u"chongqhg"_s
                                                             << natural;
    QTest::newRow("across a reading boundary") << u"无线"_s << u"uxi"_s << none;
    QTest::newRow("characters must follow each other") << u"无线网卡"_s << u"wxk"_s << none;

    // The query as people type it (the forms shop names need are in test_pinyin_words).
    QTest::newRow("an ideographic space in the query") << u"网卡"_s << u"w\u3000k"_s << natural;
    QTest::newRow("a hanzi matches itself") << u"无线网卡"_s << u"无线wk"_s << natural;
    // A typed hanzi is compared as a character: 现 does not match 线 though both read xian.
    QTest::newRow("not another hanzi of the same reading") << u"无线网卡"_s << u"无现"_s << none;
    QTest::newRow("a hanzi outside the table") << u"😀手机壳"_s << u"😀sj"_s << natural;
    QTest::newRow("u for ü ranks after a real u") << u"路由器"_s << u"lu"_s << natural;
    // 绿 reads lv, and a typed u is accepted for the ü at the lower tier, so names with a real lu
    // come first. The next row shows that the exchange does not work the other way.
    QTest::newRow("u for ü after l") << u"绿色"_s << u"lu"_s << other;
    QTest::newRow("v is not u") << u"路由器"_s << u"lv"_s << none;
    QTest::newRow("a real u after n") << u"努力"_s << u"nuli"_s << natural;
    QTest::newRow("ü in a name's letters") << u"Müller 刀具"_s << u"mvller"_s << natural;
    QTest::newRow("a typographic apostrophe") << u"O’Neill"_s << u"o'neill"_s << natural;
    QTest::newRow("a full-width hyphen") << u"T－shirt"_s << u"t-shirt"_s << natural;
    QTest::newRow("a query of blanks alone") << u"3M 网卡"_s << u" "_s << none;
    QTest::newRow("an empty query") << u"3M 网卡"_s << u""_s << none;
    QTest::newRow("other punctuation matches itself") << u"（促销）T恤"_s << u"（cx）"_s
                                                      << natural;
    QTest::newRow("full-width letters are not folded") << u"Ｔ恤"_s << u"tx"_s << none;
    QTest::newRow("non-ASCII case is not folded") << u"Ä杯"_s << u"äb"_s << none;
    QTest::newRow("empty name") << u""_s << u"a"_s << none;
}

// Also runs each pair through ReadsAs, so that the tier rule cannot lose a match the plain rule
// finds. Queries that ReadingQuery reduces to nothing are exempt, as they have no tier.
void TestPinyinReadings::readingTier() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(ReadingTier, tier);
    QCOMPARE(text::ReadingTierOf(name, query), tier);
    // Whatever today's rule finds keeps a tier.
    if (text::ReadsAs(name, query) && !text::ReadingQuery(query).empty())
        QVERIFY(text::ReadingTierOf(name, query) != ReadingTier::None);
}

void TestPinyinReadings::everyGb2312HanziHasItsKeyReadingFirst() {
    // The key table marks the GB2312 hanzi; each has readings, the first one the key's, so the
    // second rule always reads a name at least the way its key spells it.
    int hanzi = 0;
    // The whole range lies within 16 bits, so the cast to char16_t below loses nothing.
    for (char32_t ch = 0x4E00; ch <= 0x9FFF; ++ch) {
        const std::optional<char> initial = text::PinyinInitialOf(char16_t(ch));
        if (!initial) continue;
        ++hanzi;
        const QStringList readings = readingsOf(ch);
        // Has to come before first(), which must not be called on an empty list; a failed QVERIFY2
        // leaves the function.
        QVERIFY2(!readings.isEmpty(), qPrintable(QString::number(ch, 16)));
        const char first = readings.first().at(0).toLatin1();
        // PinyinInitialOf returns '\0', not a letter, for a hanzi whose reading starts with a
        // vowel: ai for 爱 becomes '\0', while wang for 网 stays w.
        const bool vowel = first == 'a' || first == 'e' || first == 'o';
        QCOMPARE(vowel ? '\0' : first, *initial);
    }
    // Without the count, the loop would also pass if the key table were empty.
    QCOMPARE(hanzi, 6763);
}

// The lists are compared in order, so a row fixes which reading comes first as well as which are
// present.
void TestPinyinReadings::readingsAreCommonOnesOnly_data() {
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QStringList>("readings");

    QTest::newRow("行") << u"行"_s << QStringList{u"xing"_s, u"hang"_s};
    QTest::newRow("长") << u"长"_s << QStringList{u"chang"_s, u"zhang"_s};
    QTest::newRow("重") << u"重"_s << QStringList{u"zhong"_s, u"chong"_s};
    QTest::newRow("乐") << u"乐"_s << QStringList{u"le"_s, u"yue"_s};
    QTest::newRow("的") << u"的"_s << QStringList{u"de"_s, u"di"_s};
    QTest::newRow("卡, without the rare qia") << u"卡"_s << QStringList{u"ka"_s};
    QTest::newRow("绿, without the rare lu") << u"绿"_s << QStringList{u"lv"_s};
    // One reading in two spellings, which is why both zhanlve and zhanlue match 战略 above.
    QTest::newRow("略") << u"略"_s << QStringList{u"lve"_s, u"lue"_s};
    QTest::newRow("not a hanzi") << u"a"_s << QStringList{};
}

void TestPinyinReadings::readingsAreCommonOnesOnly() {
    QFETCH(QString, ch);
    QFETCH(QStringList, readings);
    // Takes a single UTF-16 unit, so a row's character must not need a surrogate pair.
    QCOMPARE(readingsOf(ch.at(0).unicode()), readings);
}

// The longest syllables, such as zhuang, have six letters. ü is spelled v, which keeps every
// syllable within a to z.
void TestPinyinReadings::syllablesArePlainPinyin() {
    const auto syllables = PinyinSyllables();
    QVERIFY(syllables.size() > 400);
    QVERIFY(std::is_sorted(syllables.begin(), syllables.end()));
    for (const std::string_view s : syllables) {
        QVERIFY(!s.empty() && s.size() <= 6);
        QVERIFY(std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    }
}

// Runs without an application object, since nothing here needs an event loop. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_APPLESS_MAIN(TestPinyinReadings)
#include "test_pinyin_readings.moc"
