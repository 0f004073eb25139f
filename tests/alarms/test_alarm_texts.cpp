// The pure texts of the alarms: the balloon markup, the tray text cut to its limit, and the
// byte counts of the Chinese code page they rest on.
#include <QtTest>

#include "alarms/AlarmTexts.h"
#include "alarms/BalloonMarkup.h"

using alarms::BalloonMarkupToHtml;
using alarms::FitTrayText;

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, whose rows then feed it one by one. QFETCH looks columns up by name and type, so a
// renamed column must change in both slots.
class AlarmTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void balloonMarkup_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("html");
        // The b and the second font are never closed in the markup, so their closing tags are
        // expected at the end. The leading space becomes &nbsp; and each \r\n a single <br>.
        QTest::newRow("the chime")
            << QStringLiteral(
                   " *****整点报时****\r\n\r\n<font color=blue>现在时间：</font><b><font "
                   "color=red>10:00:00")
            << QString()
            << QStringLiteral(
                   "&nbsp;*****整点报时****<br><br><font color=\"blue\">现在时间："
                   "</font><b><font color=\"red\">10:00:00</b></font>");
        // The plain text lands inside the font the markup left open. Its own <b> and & come out
        // escaped, so a description can't add formatting.
        QTest::newRow("a description in red")
            << QStringLiteral("<font color=red>") << QStringLiteral("甲<b>乙</b>&丙\r\n丁")
            << QStringLiteral("<font color=\"red\">甲&lt;b&gt;乙&lt;/b&gt;&amp;丙<br>丁</font>");
        QTest::newRow("a colour as a number, upper case tags")
            << QStringLiteral("<FONT COLOR=\"#00ff00\">绿</FONT>") << QString()
            << QStringLiteral("<font color=\"#00ff00\">绿</font>");
        // A closing tag with nothing open is dropped, while an unknown tag or an unaccepted colour
        // value is shown as escaped text.
        QTest::newRow("what is no tag stays text")
            << QStringLiteral("a<i>b</font><font color=javascript:x()>c") << QString()
            << QStringLiteral("a&lt;i&gt;b&lt;font&nbsp;color=javascript:x()&gt;c");
        QTest::newRow("line breaks of every kind")
            << QStringLiteral("一\n二\r三\r\n四") << QString()
            << QStringLiteral("一<br>二<br>三<br>四");
    }
    void balloonMarkup() {
        QFETCH(QString, markup);
        QFETCH(QString, plain);
        QFETCH(QString, html);
        QCOMPARE(BalloonMarkupToHtml(markup, plain), html);
    }

    // ASCII counts one byte, a Chinese character two and the emoji four. LastGbkBytes stops at the
    // first character from the end that doesn't fit: with 3 bytes for x😀 the result is empty,
    // though x alone would fit.
    void gbkBytes() {
        QCOMPARE(alarms::GbkLength(u"08:00:00"), 8);
        QCOMPARE(alarms::GbkLength(u"进货a"), 5);
        QCOMPARE(alarms::GbkLength(u"😀"), 4);
        QCOMPARE(alarms::LastGbkBytes(u"15", 4), QStringLiteral("15"));
        QCOMPARE(alarms::LastGbkBytes(u"第十五", 4), QStringLiteral("十五"));
        QCOMPARE(alarms::LastGbkBytes(u"a十五", 4), QStringLiteral("十五"));
        QCOMPARE(alarms::LastGbkBytes(u"a十五", 5), QStringLiteral("a十五"));
        QCOMPARE(alarms::LastGbkBytes(u"1第五", 3), QStringLiteral("五"));  // never half of 第
        QCOMPARE(alarms::LastGbkBytes(u"x😀", 3), QStringLiteral(""));
    }

    // The newest lines stay; a line alone too long keeps its beginning, whole characters only.
    void trayTextLimit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << QStringLiteral("每天提醒：甲\r\n每天提醒：乙") << 255
                              << QStringLiteral("每天提醒：甲\r\n每天提醒：乙");
        QTest::newRow("exactly") << QStringLiteral("甲乙\r\nab") << 8
                                 << QStringLiteral("甲乙\r\nab");
        // All three lines take 4+2+4+2+4 = 16 bytes, as each \r\n counts two. Without the oldest
        // line and its break, exactly 10 remain.
        QTest::newRow("oldest go")
            << QStringLiteral("一一\r\n二二\r\n三三") << 10 << QStringLiteral("二二\r\n三三");
        QTest::newRow("the newest alone")
            << QStringLiteral("一一\r\n二二二二二") << 10 << QStringLiteral("二二二二二");
        // Six characters need 12 bytes; four take 8, and a fifth would make 10, over the limit of
        // 9.
        QTest::newRow("the newest cut")
            << QStringLiteral("一\r\n二二二二二二") << 9 << QStringLiteral("二二二二");
        QTest::newRow("never half a character")
            << QStringLiteral("a😀😀") << 6 << QStringLiteral("a😀");
    }
    void trayTextLimit() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, fitted);
        QCOMPARE(FitTrayText(text, limit), fitted);
        // Checks the limit apart from the expected text, so a row with a wrong expectation can't
        // let an overlong result pass.
        QVERIFY(alarms::GbkLength(FitTrayText(text, limit)) <= limit);
    }

    // A stored text as windows show it: one line, at most the limit, the cut marked.
    void shownContent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const int n = alarms::kContentLimit;
        QTest::newRow("short") << QStringLiteral("进货") << QStringLiteral("进货");
        QTest::newRow("the limit") << QString(n, u'货') << QString(n, u'货');
        // The ellipsis comes on top of the limit, so a cut text is n + 1 long.
        QTest::newRow("one more") << QString(n + 1, u'货') << QString(n, u'货') + u'…';
        QTest::newRow("megabytes") << QString(5 << 20, u'货') << QString(n, u'货') + u'…';
        // \r and \n are replaced separately, hence two spaces after 一.
        QTest::newRow("lines") << QStringLiteral("一\r\n二\n三\t四")
                               << QStringLiteral("一  二 三 四");
        // The emoji is a surrogate pair in positions n and n + 1. A cut at n would split it, so
        // the whole pair goes.
        QTest::newRow("never half a character")
            << QString(n - 1, u'a') + QStringLiteral("😀b") << QString(n - 1, u'a') + u'…';
    }
    void shownContent() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(alarms::ShownContent(text), shown);
    }
};

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(AlarmTextsTest)
#include "test_alarm_texts.moc"
