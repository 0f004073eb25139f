#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <QHash>
#include <QSet>
#include <QtTest>
#include <memory>

#include "text/PinyinKey.h"

using namespace Qt::StringLiterals;
using text::MakePinyinKey;
using text::PinyinInitialOf;

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

struct Gb2312Hanzi {
    int code;  // lead byte << 8 | trail byte
    char16_t ch;
};

// Every two-byte code of the hanzi rows, decoded by ICU's GBK converter (a superset of GB2312);
// codes that decode to anything but a unified ideograph (the unassigned 0xD7FA..0xD7FE come out
// as private-use characters) are not hanzi.
std::vector<Gb2312Hanzi> DecodeGb2312Hanzi() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> gbk(ucnv_open("GBK", &status));
    if (U_FAILURE(status)) return {};
    std::vector<Gb2312Hanzi> hanzi;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            UChar out[4];
            status = U_ZERO_ERROR;
            ucnv_resetToUnicode(gbk.get());
            const int32_t length = ucnv_toUChars(gbk.get(), out, 4, bytes, 2, &status);
            if (U_FAILURE(status) || length != 1) continue;
            if (!u_hasBinaryProperty(out[0], UCHAR_UNIFIED_IDEOGRAPH)) continue;
            hanzi.push_back({lead << 8 | trail, char16_t(out[0])});
        }
    }
    return hanzi;
}

QByteArray Where(const Gb2312Hanzi& h) {
    return (QString::number(h.code, 16) + u' ' + QChar(h.ch)).toUtf8();
}

}  // namespace

class TestPinyin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makesKey_data();
    void makesKey();
    void keyByCharactersIsTheFormerKey();
    void coversEveryGb2312Hanzi();
    void levelOneFollowsGb2312PinyinOrder();
};

void TestPinyin::makesKey_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("digits, letters and hanzi") << u"3M网卡100兆"_s << u"3Mwk100z"_s;
    QTest::newRow("zh initial") << u"中国"_s << u"zg"_s;
    QTest::newRow("zh ch sh give z c s") << u"纸茶书"_s << u"zcs"_s;
    QTest::newRow("product word readings") << u"咖啡纤维茄子咳嗽"_s << u"kfxwqzks"_s;
    QTest::newRow("vowel initial stays") << u"爱心"_s << u"爱x"_s;
    QTest::newRow("all vowel initials") << u"啊爱安昂奥鹅恩二欧哦"_s << u"啊爱安昂奥鹅恩二欧哦"_s;
    QTest::newRow("y and w spellings") << u"一五衣袜"_s << u"ywyw"_s;
    QTest::newRow("full-width brackets") << u"（促销）T恤"_s << u"(cx)Tx"_s;
    QTest::newRow("full-width punctuation")
        << u"特价！买二送一，包邮；限量？"_s << u"tj!m二sy,by;xl?"_s;
    QTest::newRow("full-width letters and digits") << u"ＡＢＣａｂｃ０１９"_s << u"ABCabc019"_s;
    QTest::newRow("full-width symbols")
        << u"＃＄％＆＊＋－／＜＝＞＠［＼］＾＿｀｛｜｝～"_s << u"#$%&*+-/<=>@[\\]^_`{|}~"_s;
    QTest::newRow("ideographic space") << u"韩版　女装"_s << u"hb nz"_s;
    QTest::newRow("ascii keeps case and spaces")
        << u"iPhone 15 Pro-Max (256GB)"_s << u"iPhone 15 Pro-Max (256GB)"_s;
    QTest::newRow("empty") << QString() << QString();
    // A polyphonic character takes the reading of its word, and one outside any word the
    // reading most typed in simplified Chinese.
    QTest::newRow("长 chang") << u"长袖长裤"_s << u"cxck"_s;
    QTest::newRow("行 hang in 银行") << u"银行卡套"_s << u"yhkt"_s;
    QTest::newRow("行 xing in 行李箱") << u"行李箱"_s << u"xlx"_s;
    QTest::newRow("重 zhong") << u"重量"_s << u"zl"_s;
    QTest::newRow("重 chong in 重庆") << u"重庆火锅"_s << u"cqhg"_s;
    QTest::newRow("曾 ceng") << u"曾经"_s << u"cj"_s;
    QTest::newRow("a reading only the word has") << u"蛤蜊"_s << u"gl"_s;
    QTest::newRow("a word's vowel reading") << u"阿胶糕"_s << u"阿jg"_s;
    QTest::newRow("words end at a blank") << u"银行 行李箱"_s << u"yh xlx"_s;
    QTest::newRow("a polyphonic character alone") << u"行"_s << u"x"_s;
    // Symbols of other blocks are not full-width ASCII forms and stay.
    QTest::newRow("CJK brackets and full stop") << u"【包邮】。、"_s << u"【by】。、"_s;
    QTest::newRow("full-width yen sign") << u"￥99元"_s << u"￥99y"_s;
    QTest::newRow("hanzi outside GB2312") << u"中國臺灣"_s << u"z國臺灣"_s;
    QTest::newRow("extension A hanzi") << u"䶮网"_s << u"䶮w"_s;
    QTest::newRow("emoji") << u"🔥爆款👗连衣裙"_s << u"🔥bk👗lyq"_s;
    QTest::newRow("supplementary hanzi") << u"𠀀网𪚥"_s << u"𠀀w𪚥"_s;
    QTest::newRow("lone surrogate")
        << (u"网"_s + QChar(0xD83D) + u"卡"_s) << (u"w"_s + QChar(0xD83D) + u"k"_s);

    // 10,000 characters, 12,000 UTF-16 units.
    QString longName;
    QString longKey;
    for (int i = 0; i < 2000; ++i) {
        longName += u"网卡Ａ爱😀"_s;
        longKey += u"wkA爱😀"_s;
    }
    QTest::newRow("long name") << longName << longKey;
}

void TestPinyin::makesKey() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    const QString made = MakePinyinKey(name);
    QCOMPARE(made, key);
    QVERIFY(made.size() <= name.size());
}

void TestPinyin::keyByCharactersIsTheFormerKey() {
    // What earlier versions stored: each hanzi by its one reading, blanks left out.
    QCOMPARE(text::PinyinKeyForNameByCharacters(u"银行 卡套"_s), u"yxkt"_s);
    QCOMPARE(text::PinyinKeyForName(u"银行 卡套"_s), u"yhkt"_s);
    QCOMPARE(text::PinyinKeyForNameByCharacters(u"（促销）Ｔ恤　3M 网卡"_s), u"(cx)Tx3Mwk"_s);
    QCOMPARE(text::PinyinKeyForNameByCharacters(QString()), QString());
}

void TestPinyin::coversEveryGb2312Hanzi() {
    const std::vector<Gb2312Hanzi> hanzi = DecodeGb2312Hanzi();
    QCOMPARE(int(hanzi.size()), 6763);

    // The hanzi of the radical-ordered second level whose reading starts with a vowel; the first
    // level's are checked against its pinyin order below.
    const QString levelTwoVowelInitial =
        u"噩丨佴讴诶谔谙垩坳埯苊莪萼蒽拗捱揞摁吖呃嗷嗄嗯嗳嗌噢岙犴庵廒怄愕迩遨屙婀媪嫒骜珥瑷桉獒轭瓯暧腌腭砹铒铵锇锕锷锿鸸鹌鹗耦聱颚螯霭鏊鲕鳄鳌鏖黯"_s;
    const QByteArray initials = "bpmfdtnlgkhjqxrzcsyw";

    QSet<char16_t> inGb2312;
    for (const Gb2312Hanzi& h : hanzi) {
        inGb2312.insert(h.ch);
        const std::optional<char> initial = PinyinInitialOf(h.ch);
        const QByteArray where = Where(h);
        QVERIFY2(initial.has_value(), where.constData());
        if (*initial == '\0') {
            QVERIFY2(h.code < 0xD800 || levelTwoVowelInitial.contains(QChar(h.ch)),
                     where.constData());
            QCOMPARE(MakePinyinKey(QString(QChar(h.ch))), QString(QChar(h.ch)));
        } else {
            QVERIFY2(initials.contains(*initial), where.constData());
            QCOMPARE(MakePinyinKey(QString(QChar(h.ch))), QString(QChar(*initial)));
        }
    }
    for (QChar ch : levelTwoVowelInitial) QVERIFY(PinyinInitialOf(ch.unicode()) == '\0');

    // No other BMP character has an entry.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (inGb2312.contains(char16_t(c))) continue;
        QVERIFY2(!PinyinInitialOf(char16_t(c)).has_value(), QByteArray::number(c, 16).constData());
    }
}

// GB2312 orders its first level (0xB0A1..0xD7F9) by pinyin, so the letter of every one of those
// 3,755 hanzi follows from its position, independently of the reading table. The exceptions are
// polyphonic characters that GB2312 files under a reading other than the one most typed.
void TestPinyin::levelOneFollowsGb2312PinyinOrder() {
    const QString sectionStarts = u"啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝"_s;
    const QByteArray sectionLetters = "abcdefghjklmnopqrstwxyz";
    const QHash<char16_t, char> filedUnderAnotherReading = {
        {u'耙', 'p'}, {u'辟', 'p'}, {u'匙', 's'}, {u'幢', 'z'}, {u'弹', 't'},
        {u'翟', 'z'}, {u'调', 't'}, {u'囤', 't'}, {u'脯', 'p'}, {u'蛤', 'h'},
        {u'槛', 'k'}, {u'咀', 'z'}, {u'咯', 'l'}, {u'曝', 'b'}, {u'挝', 'z'},
        {u'畜', 'c'}, {u'曾', 'c'}, {u'栅', 's'}, {u'粘', 'n'},
    };

    int section = -1;
    for (const Gb2312Hanzi& h : DecodeGb2312Hanzi()) {
        if (h.code >= 0xD800) break;
        if (section + 1 < sectionStarts.size() && sectionStarts[section + 1] == QChar(h.ch))
            ++section;
        QVERIFY(section >= 0);
        char expected = sectionLetters[section];
        if (expected == 'a' || expected == 'e' || expected == 'o') expected = '\0';
        expected = filedUnderAnotherReading.value(h.ch, expected);
        QVERIFY2(PinyinInitialOf(h.ch) == expected, Where(h).constData());
    }
    QCOMPARE(section, sectionStarts.size() - 1);
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
