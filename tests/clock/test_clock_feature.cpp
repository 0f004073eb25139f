#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "clock/ui/ClockFeature.h"
#include "clock/ui/ClockWindow.h"
#include "clock/ui/ColourPicker.h"
#include "clock/ui/EffectLabel.h"
#include "support/FeatureFixture.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"

using namespace Qt::StringLiterals;
using deskclock::ClockWindow;
using deskclock::EffectLabel;
using deskclock::TextEffect;
using testsupport::HttpServer;
using Status = platform::ClockSetResult::Status;

namespace {

// The open clock window, if there is one.
ClockWindow* openClock() {
    // Only a visible window counts, so one that is closed but not yet destroyed reads as no clock.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<ClockWindow*>(w); c && c->isVisible()) return c;
    return nullptr;
}

// Reads the database itself, so a value the page or the settings object merely holds in memory
// does not pass for a stored one. An empty table gives an invalid QVariant. The column name
// becomes part of the SQL text, so pass only names written in this file.
QVariant stored(db::Database& db, const QString& column) {
    db::RecordSet rs = db.OpenRecordSet(u"select "_s + column + u" from 显示时间"_s);
    return rs.IsEof() ? QVariant() : rs.ReadColumn(0);
}

// Picks `text` in a drop-down list as the keyboard does, which reports it chosen.
void choose(QComboBox* box, const QString& text) {
    // findText gives -1 for a text that is not in the list. QVERIFY2 then marks the test as failed
    // but returns only from this helper, and the calling test runs on.
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    // With the target already current, the two loops below would send no key and nothing would be
    // reported. The neighbour is the next entry, or the one before it at the end of the list:
    // entry 0 of 2 goes Down to 1 and Up to 0. The neighbour is reported too, just before the
    // target.
    if (box->currentIndex() == target) {
        // Chosen again: away and back, as a user picks it from the list once more.
        QTest::keyClick(box, target + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
    }
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), text);
}

// The thirteen controls that are usable only while a clock is open: the save button, the six part
// selectors and the six value controls. A control added to that group belongs here too, or the two
// checks below will miss it.
const QStringList kLookControls = {u"按钮保存显示"_s,   u"组合框1"_s,        u"组合框2"_s,
                                   u"组合框3"_s,        u"组合框4"_s,        u"组合框5"_s,
                                   u"组合框6"_s,        u"组合框字体类型"_s, u"颜色选择器背景"_s,
                                   u"颜色选择器字体"_s, u"组合框字体效果"_s, u"组合框字体加粗"_s,
                                   u"编辑框字体大小"_s};

}  // namespace

// The clock as the main window hosts it: made from a fixture's context, its page in a plain
// parent, its window found among the top-level windows.
class TestClockFeature : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last: feature_ is made from this fixture's context.
    std::unique_ptr<testsupport::FeatureFixture> fx_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<feature::Feature> feature_;
    // Belongs to host_, not to feature_. It stays valid after feature_.reset(), but not after
    // host_.reset(), until make() sets it again.
    QWidget* page_ = nullptr;
    HttpServer server_;

    // Builds the feature, its page and its state in that order; if the stored choice is on, the
    // clock window is open when this returns. Only the default address is replaced by the local
    // server's, so a test that passes its own address keeps it.
    void make(deskclock::NetworkTimeOptions net = {}) {
        if (net.url == QString::fromLatin1(deskclock::kTimeSourceUrl))
            net.url = server_.baseUrl() + u"/time"_s;  // never the real server in a test
        feature_ = deskclock::createFeature(fx_->context(), net);
        host_ = std::make_unique<QWidget>();
        page_ = feature_->createPage(host_.get());
        feature_->loadState();
    }
    // The feature made again over the same database, as at the next start of the program.
    void restart() {
        // The old feature and page go first and leftover events are handled, so openClock() cannot
        // find the old window afterwards. load() reads the row again, because the settings object
        // outlives the feature and would otherwise offer its values from memory.
        feature_.reset();
        host_.reset();
        QCoreApplication::processEvents();
        fx_->clockSettings->load();
        make();
    }
    template <typename T>
    T* unit(const QString& name) {
        // A missing unit ends the whole run with its name, so callers can use the result without a
        // null check.
        T* w = page_->findChild<T*>(name);
        if (!w) qFatal("no unit %s", qPrintable(name));
        return w;
    }
    static EffectLabel* line(ClockWindow* w, const char16_t* name) {
        return w->findChild<EffectLabel*>(QString::fromUtf16(name));
    }
    bool lookControlsEnabled() {
        // Not the opposite of lookControlsDisabled(): if only some of the controls were switched,
        // both would return false, and a test that asks either one would fail.
        for (const QString& n : kLookControls)
            if (!unit<QWidget>(n)->isEnabled()) return false;
        return true;
    }
    bool lookControlsDisabled() {
        for (const QString& n : kLookControls)
            if (unit<QWidget>(n)->isEnabled()) return false;
        return true;
    }
    void startClock() {
        // The choice is stored before the feature is made, because the feature acts on it while
        // starting.
        QVERIFY(fx_->clockSettings->setStartWithProgram(true));
        make();
        QVERIFY(openClock());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.listen()); }
    void init() {
        fx_ = std::make_unique<testsupport::FeatureFixture>();
        // Five seconds before the Date header the network tests serve: 00:30:15 GMT is shown as
        // 08:30:15, eight hours on.
        fx_->clock().time = QDateTime(QDate(2011, 10, 1), QTime(8, 30, 10));
        server_.clearRoutes();
        server_.clearRequests();
    }
    void cleanup() {
        feature_.reset();
        host_.reset();
        QCoreApplication::processEvents();
        // openClock() searches the whole application, so a window that outlived its feature would
        // be taken for the next test's clock.
        QVERIFY(!openClock());
        fx_.reset();
    }

    void isTheClockSettingsPageColouredAsSettings() {
        make();
        QCOMPARE(feature_->page(), std::optional(feature::Page::ClockSettings));
        QCOMPARE(feature_->colouredAs(), std::optional(feature::Page::Settings));
        QVERIFY(!feature_->navigation());
    }

    void everyUnitWithItsTexts() {
        make();
        QCOMPARE(unit<QCheckBox>(u"选择框是否随软件启动"_s)->text(), u"是否随软件启动"_s);
        QCOMPARE(unit<QPushButton>(u"按钮保存显示"_s)->text(), u"保存设置"_s);
        // The entry for the time part comes first and is current at the start, so a value changed
        // before any selector is touched goes to the time part.
        const struct {
            const char16_t* name;
            QStringList items;
        } selectors[] = {
            {u"组合框1", {u"时间部分背景"_s, u"星期及农历背景"_s}},
            {u"组合框2", {u"时间部分颜色"_s, u"星期及农历颜色"_s}},
            {u"组合框3", {u"时间部分字体"_s, u"星期及农历字体"_s}},
            {u"组合框4", {u"时间部分字体"_s, u"星期及农历字体"_s}},
            {u"组合框5", {u"时间部分字体"_s, u"星期及农历字体"_s}},
            {u"组合框6", {u"时间部分字体"_s, u"星期及农历字体"_s}},
        };
        for (const auto& s : selectors) {
            auto* box = unit<QComboBox>(QString::fromUtf16(s.name));
            QStringList items;
            for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
            QCOMPARE(items, s.items);
            QCOMPARE(box->currentText(), s.items[0]);
        }
        auto* fonts = unit<QComboBox>(u"组合框字体类型"_s);
        QStringList fontItems;
        for (int i = 0; i < fonts->count(); ++i) fontItems << fonts->itemText(i);
        QCOMPARE(fontItems,
                 (QStringList{u"幼圆"_s,     u"新宋体"_s,   u"微软雅黑"_s,    u"宋体-PUA"_s,
                              u"宋体"_s,     u"隶书"_s,     u"楷体_GB2312"_s, u"华文中宋"_s,
                              u"华文行楷"_s, u"华文新魏"_s, u"华文细黑"_s,    u"华文宋体"_s,
                              u"华文隶书"_s, u"华文楷体"_s, u"华文琥珀"_s,    u"华文仿宋"_s,
                              u"华文彩云"_s, u"黑体"_s,     u"仿宋_GB2312"_s, u"方正姚体"_s,
                              u"方正舒体"_s}));
        QCOMPARE(fonts->currentText(), u"宋体"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体效果"_s)->currentText(), u"阴影"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体效果"_s)->count(), 4);
        QCOMPARE(unit<QComboBox>(u"组合框字体加粗"_s)->currentText(), u"是"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体加粗"_s)->itemText(1), u"否"_s);
        // The box's own starting text, not the stored size: the time part's size in the row is 24,
        // as the saving test below shows.
        QCOMPARE(unit<QLineEdit>(u"编辑框字体大小"_s)->text(), u"26"_s);
        QVERIFY(unit<deskclock::ColourPicker>(u"颜色选择器背景"_s));
        QVERIFY(unit<deskclock::ColourPicker>(u"颜色选择器字体"_s));
        for (const auto& [name, caption] : {std::pair{u"标签背景颜色"_s, u"背景颜色："_s},
                                            {u"标签字体颜色"_s, u"字体颜色："_s},
                                            {u"标签字体类型"_s, u"字体类型："_s},
                                            {u"标签字体效果"_s, u"字体效果："_s},
                                            {u"标签字体加粗"_s, u"字体加粗："_s},
                                            {u"标签字体大小"_s, u"字体大小："_s},
                                            {u"标签当前系统时间"_s, u"当前系统时间："_s},
                                            {u"标签当前网络时间"_s, u"当前网络时间："_s}})
            QCOMPARE(unit<QLabel>(name)->text(), caption);
        QCOMPARE(unit<QPushButton>(u"按钮获取网络时间"_s)->text(), u"获取网络时间"_s);
        QCOMPARE(unit<QPushButton>(u"按钮同步网络时间"_s)->text(), u"同步网络时间"_s);
        // Only their presence is checked. The system labels are filled when the page is shown, the
        // network ones by a fetch.
        for (const QString& n :
             {u"标签系统日期"_s, u"标签系统时间"_s, u"标签网络日期"_s, u"标签网络时间"_s})
            QVERIFY(unit<QLabel>(n));
        QVERIFY(page_->findChild<QTimer*>(u"时钟时间校正"_s));
    }

    // Both halves run over the same database: first with the choice as a new database has it,
    // which is off, then with it switched on.
    void startUpOpensTheClockOnlyWhenItIsOn() {
        make();
        QVERIFY(!openClock());
        QVERIFY(!unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
        QVERIFY(lookControlsDisabled());
        feature_.reset();
        host_.reset();
        startClock();
        QVERIFY(unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
        QVERIFY(lookControlsEnabled());
        QCOMPARE(openClock()->windowTitle(), u"澜舟时钟"_s);
    }

    // A click on the box is stored straight away, without the save button, in both directions.
    void theCheckBoxOpensAndClosesTheClockAndStoresTheChoice() {
        make();
        auto* box = unit<QCheckBox>(u"选择框是否随软件启动"_s);
        box->click();
        QVERIFY(openClock());
        QVERIFY(lookControlsEnabled());
        QCOMPARE(stored(fx_->connection, u"是否启动"_s).toInt(), 1);
        box->click();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        QVERIFY(lookControlsDisabled());
        QCOMPARE(stored(fx_->connection, u"是否启动"_s).toInt(), 0);
    }

    void aChoiceThatIsNotStoredIsTold() {
        make();
        // The trigger makes SQLite refuse every update of the table, so the write fails while
        // reading still works.
        QVERIFY(fx_->connection.ExecuteSql(
            u"create trigger refuse before update on 显示时间 begin select raise(abort, 'no'); end"_s));
        testsupport::MessageLog log;
        unit<QCheckBox>(u"选择框是否随软件启动"_s)->click();
        QVERIFY(openClock());  // the clock shows all the same
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.shown()[0].text.startsWith(u"“是否随软件启动”没有保存"_s));
    }

    // Closing the window is not the same as unticking the box: unticking stores 0, while closing
    // leaves the stored 1, and that is what restart() reads to open the clock again.
    void closedByTheMenuItComesBackAtTheNextStart() {
        startClock();
        openClock()->findChild<QAction*>(u"关闭时钟"_s)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        // Only the box's display is cleared: 是否启动 stays as it was.
        QVERIFY(!unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
        QVERIFY(lookControlsDisabled());
        QCOMPARE(stored(fx_->connection, u"是否启动"_s).toInt(), 1);
        restart();
        QVERIFY(openClock());
        QVERIFY(unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
    }

    void closedByTheWindowManagerLikewise() {
        startClock();
        // close() delivers the same close event as the button in the window's frame, so this
        // covers the way out that bypasses the menu action.
        openClock()->close();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        QVERIFY(!unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
        QCOMPARE(stored(fx_->connection, u"是否启动"_s).toInt(), 1);
    }

    // The clock window does not show the page itself but asks the shell, which the fixture
    // replaces with one that records the request.
    void softwareSettingsShowsThisPage() {
        startClock();
        openClock()->findChild<QAction*>(u"软件设置"_s)->trigger();
        QCOMPARE(fx_->shell.shownPages.size(), 1);
        QCOMPARE(fx_->shell.shownPages[0].page, feature::Page::ClockSettings);
        QCOMPARE(fx_->shell.shownPages[0].reason, feature::ShowReason::Program);
    }

    void shownFillsTheSystemTimeAndTheTimerKeepsItCurrent() {
        make();
        fx_->clock().time = QDateTime(QDate(2011, 12, 31), QTime(23, 59, 59));
        feature_->shown(feature::ShowReason::Program);
        QCOMPARE(unit<QLabel>(u"标签系统日期"_s)->text(), u"2011年12月31日"_s);
        QCOMPARE(unit<QLabel>(u"标签系统时间"_s)->text(), u"23:59:59"_s);
        // Past midnight, the next tick shows the new day as well as the new time.
        fx_->clock().time = QDateTime(QDate(2012, 1, 1), QTime(0, 0, 0, 900));
        auto* timer = page_->findChild<QTimer*>(u"时钟时间校正"_s);
        // wait() returns once the timer's signal has been dealt with, so the page's labels are
        // already up to date on the next line. The 60 seconds are only an upper limit for slow
        // machines.
        QSignalSpy tick(timer, &QTimer::timeout);
        QVERIFY(tick.wait(60000));
        // The time was set to 900 ms past midnight: fractions are cut off, not rounded up to
        // 00:00:01.
        QCOMPARE(unit<QLabel>(u"标签系统时间"_s)->text(), u"00:00:00"_s);
        QCOMPARE(unit<QLabel>(u"标签系统日期"_s)->text(), u"2012年01月01日"_s);
        QCOMPARE(timer->interval(), 100);
    }

    // Each selector steers one property only, and the test leaves them on different parts to show
    // it: with 组合框3 on the weekday and lunar part, an effect still goes to the time part, because
    // 组合框4 has not been moved.
    void valuesGoLiveToThePartTheSelectorNames() {
        startClock();
        ClockWindow* w = openClock();
        // A copy taken before the change, to show that colouring the other part leaves this one
        // alone.
        const QColor timeBackground = *line(w, u"标签时间")->fill();
        choose(unit<QComboBox>(u"组合框1"_s), u"星期及农历背景"_s);
        unit<deskclock::ColourPicker>(u"颜色选择器背景"_s)->chooseColour(Qt::red);
        // The two backgrounds live in different places: the other part's is the window's own
        // palette colour, the time part's is the fill of its label.
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::red));
        QCOMPARE(*line(w, u"标签时间")->fill(), timeBackground);
        choose(unit<QComboBox>(u"组合框1"_s), u"时间部分背景"_s);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::red));  // a selector alone
        unit<deskclock::ColourPicker>(u"颜色选择器背景"_s)->chooseColour(Qt::blue);
        QCOMPARE(*line(w, u"标签时间")->fill(), QColor(Qt::blue));

        choose(unit<QComboBox>(u"组合框2"_s), u"星期及农历颜色"_s);
        unit<deskclock::ColourPicker>(u"颜色选择器字体"_s)->chooseColour(Qt::green);
        QCOMPARE(line(w, u"透明标签星期")->textColour(), QColor(Qt::green));
        QCOMPARE(line(w, u"透明标签农历")->textColour(), QColor(Qt::green));
        QVERIFY(line(w, u"标签时间")->textColour() != QColor(Qt::green));

        choose(unit<QComboBox>(u"组合框字体类型"_s), u"黑体"_s);
        QCOMPARE(line(w, u"标签时间")->fontName(), u"黑体"_s);
        QCOMPARE(line(w, u"透明标签星期")->fontName(), u"新宋体"_s);
        choose(unit<QComboBox>(u"组合框3"_s), u"星期及农历字体"_s);
        choose(unit<QComboBox>(u"组合框字体类型"_s), u"隶书"_s);
        QCOMPARE(line(w, u"透明标签星期")->fontName(), u"隶书"_s);
        QCOMPARE(line(w, u"透明标签农历")->fontName(), u"隶书"_s);
        QCOMPARE(line(w, u"标签时间")->fontName(), u"黑体"_s);

        choose(unit<QComboBox>(u"组合框字体效果"_s), u"凸出"_s);
        QCOMPARE(line(w, u"标签时间")->effect(), TextEffect::Raised);
        choose(unit<QComboBox>(u"组合框4"_s), u"星期及农历字体"_s);
        choose(unit<QComboBox>(u"组合框字体效果"_s), u"凹入"_s);
        QCOMPARE(line(w, u"透明标签农历")->effect(), TextEffect::Sunken);
        QCOMPARE(line(w, u"标签时间")->effect(), TextEffect::Raised);

        choose(unit<QComboBox>(u"组合框5"_s), u"星期及农历字体"_s);
        // If 是 is already showing, choose() goes to 否 and back, so the value is reported and
        // applied to the newly selected part.
        choose(unit<QComboBox>(u"组合框字体加粗"_s), u"是"_s);
        QVERIFY(line(w, u"透明标签星期")->isBold());
        choose(unit<QComboBox>(u"组合框5"_s), u"时间部分字体"_s);
        choose(unit<QComboBox>(u"组合框字体加粗"_s), u"否"_s);
        QVERIFY(!line(w, u"标签时间")->isBold());
        QVERIFY(line(w, u"透明标签农历")->isBold());
        // Nothing of it is stored.
        db::ClockSettings row(fx_->connection);
        // A second settings object reads the row afresh, so the comparison is with the database
        // and not with what the fixture's own object holds.
        QVERIFY(row.load());
        QCOMPARE(row.look(), db::ClockSettings::templateLook());
    }

    void theSizeIsAppliedAsEachCharacterIsTyped() {
        startClock();
        ClockWindow* w = openClock();
        auto* size = unit<QLineEdit>(u"编辑框字体大小"_s);
        QList<int> sizes;
        // Qt calls slots in the order they were connected. The page connected first, so the size
        // read here is the one it has just applied for this character.
        connect(size, &QLineEdit::textChanged, this,
                [&] { sizes << line(w, u"标签时间")->heldSize(); });
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to the 26 already there.
        size->selectAll();
        QTest::keyClicks(size, u"30.7"_s);
        // One value for each key: "3" gives 3, "30" gives 30, and "30." and "30.7" stay at 30,
        // because only the leading whole number counts.
        QCOMPARE(sizes, (QList<int>{3, 30, 30, 30}));
        QCOMPARE(line(w, u"标签时间")->font().pointSize(), 30);
        QCOMPARE(line(w, u"透明标签星期")->heldSize(), 9);
        choose(unit<QComboBox>(u"组合框6"_s), u"星期及农历字体"_s);
        size->selectAll();
        QTest::keyClick(size, Qt::Key_Backspace);
        // An empty box is held as 0, which is no drawable size, so the held size and the size of
        // the font in use differ here.
        QCOMPARE(line(w, u"透明标签星期")->heldSize(), 0);
        QCOMPARE(line(w, u"透明标签星期")->font().pointSize(), 9);  // drawn as a new database's
        QTest::keyClicks(size, u"12"_s);
        QCOMPARE(line(w, u"透明标签农历")->heldSize(), 12);
        QCOMPARE(line(w, u"标签时间")->heldSize(), 30);
    }

    void saveWritesTheTwelveColumnsAsTheWindowHoldsThem() {
        // Quotes, a semicolon and comment dashes in a font name must come back unchanged. Put into
        // the SQL text instead of being bound, such a name would break the statement.
        const QString odd = u"O'Brien, \"宋\"; drop table 设置; --"_s;
        QVERIFY(fx_->connection.ExecuteSql(u"update 显示时间 set 字体时间=?"_s, {odd}));
        startClock();
        ClockWindow* w = openClock();
        choose(unit<QComboBox>(u"组合框1"_s), u"星期及农历背景"_s);
        unit<deskclock::ColourPicker>(u"颜色选择器背景"_s)->chooseColour(QColor(0x12, 0x34, 0x56));
        choose(unit<QComboBox>(u"组合框4"_s), u"星期及农历字体"_s);
        choose(unit<QComboBox>(u"组合框字体效果"_s), u"凸出"_s);
        // The controls now read otherwise; only the window's look counts.
        choose(unit<QComboBox>(u"组合框1"_s), u"时间部分背景"_s);
        // Values changed behind the page's back are written over: all twelve are saved.
        QVERIFY(fx_->connection.ExecuteSql(
            u"update 显示时间 set 背景时间='x', 背景其他='x', 颜色时间='x', 颜色其他='x',"
            u" 字体时间='x', 字体其他='x', 效果时间='x', 效果其他='x', 加粗时间='x',"
            u" 加粗其他='x', 大小时间='x', 大小其他='x'"_s));
        testsupport::MessageLog log;
        unit<QPushButton>(u"按钮保存显示"_s)->click();
        QCOMPARE(log.texts(), QStringList{u"保存当前设置成功！"_s});
        QCOMPARE(log.shown()[0].icon, platform::Icon::Information);
        // Only 背景其他 and 效果其他 were changed through the page; the other ten are what the window
        // loaded at its start. Colours are stored with blue in the high byte: red 0x12, green
        // 0x34, blue 0x56 become 0x563412, which is 5649426.
        const struct {
            const char16_t* column;
            QString value;
        } expected[] = {
            {u"背景时间", u"6447714"_s},  {u"背景其他", u"5649426"_s},  // 0x563412
            {u"颜色时间", u"15527148"_s}, {u"颜色其他", u"16736866"_s}, {u"字体时间", odd},
            {u"字体其他", u"新宋体"_s},   {u"效果时间", u"3"_s},        {u"效果其他", u"2"_s},
            {u"加粗时间", u"真"_s},       {u"加粗其他", u"假"_s},       {u"大小时间", u"24"_s},
            {u"大小其他", u"9"_s},
        };
        for (const auto& e : expected)
            QCOMPARE(stored(fx_->connection, QString::fromUtf16(e.column)).toString(), e.value);
        QCOMPARE(w->look().otherEffect, 2);
        // The next opening shows what was saved.
        const db::ClockSettings::Look saved = w->look();
        // The look was copied first because restart() destroys the window that w points to.
        restart();
        QCOMPARE(openClock()->look(), saved);
        QCOMPARE(openClock()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    }

    void aFailedSaveIsNotReportedAsSaved() {
        startClock();
        // Set up after startClock(), which has to update this same row itself.
        QVERIFY(fx_->connection.ExecuteSql(
            u"create trigger refuse before update on 显示时间 begin select raise(abort, 'no'); end"_s));
        testsupport::MessageLog log;
        unit<QPushButton>(u"按钮保存显示"_s)->click();
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(!log.texts().contains(u"保存当前设置成功！"_s));
        QVERIFY(log.shown()[0].text.startsWith(u"保存当前设置失败"_s));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
    }

    void aPendingPlaceIsStoredAtExit() {
        startClock();
        openClock()->move(210, 70);
        QCoreApplication::processEvents();
        // The new place is written at this call even if nothing has stored it since the move, so a
        // clock moved just before the program ends reopens where it was left.
        feature_->aboutToExit();
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 210);
        QCOMPARE(stored(fx_->connection, u"当前竖向位置"_s).toString(), u"70"_s);
    }

    void fetchShowsTheNetworkTimeAndTheOffset() {
        // The Date header has whole seconds only, so the middle of its second is assumed. That
        // puts the local time 5.5 s behind, and the label shows it as 6.
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Sat, 01 Oct 2011 00:30:15 GMT"});
            return r;
        }());
        make();
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        QVERIFY(!fetch->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(unit<QLabel>(u"标签网络日期"_s)->text(), u"2011年10月01日"_s);
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), u"08:30:15"_s);
        // 08:30:10 here against 08:30:15.5 there.
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"本机时间慢 6 秒"_s);
        // Fetching only displays the difference; moving the system's clock is left to the other
        // button.
        QVERIFY(fx_->clockSetter().moves.isEmpty());
        QCOMPARE(server_.requests().size(), 1);
    }

    void aFetchThatFailsShowsTheFailureForms_data() {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("why");
        // The limit of 300 ms used below is told as 1 second, never as 0.
        QTest::newRow("never answers") << true << QByteArray() << u"00:00:00"_s
                                       << u"未能获取网络时间：网络时间服务器 1 秒内没有回答"_s;
        QTest::newRow("no Date") << false << QByteArray() << u"00:00:00"_s
                                 << u"未能获取网络时间：服务器的回答里没有日期"_s;
        // Month names are matched with their case, so "oct" is not a date. The time label then
        // reads 08:00:00, not the 00:00:00 of an answer without any date.
        QTest::newRow("small letters")
            << false << QByteArray("Sat, 01 oct 2011 00:30:15 GMT") << u"08:00:00"_s
            << u"未能获取网络时间：服务器给出的日期无法识别"_s;
    }
    void aFetchThatFailsShowsTheFailureForms() {
        QFETCH(bool, hang);
        QFETCH(QByteArray, date);
        QFETCH(QString, time);
        QFETCH(QString, why);
        HttpServer::Response r =
            hang ? HttpServer::Response::never() : HttpServer::Response::html("ok");
        if (!date.isEmpty()) r.headers.push_back({"Date", date});
        server_.route("/time", r);
        // An address of its own is not the default one, so make() leaves it and the short limit as
        // given.
        make({server_.baseUrl() + u"/time"_s, 300});
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        // The page answers while the request waits.
        QVERIFY(!unit<QPushButton>(u"按钮同步网络时间"_s)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(unit<QLabel>(u"标签网络日期"_s)->text(), u"100年01月01日"_s);
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), time);
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), why);
    }

    // The setter is given a shift in milliseconds, not a time of day, so time spent on the way
    // does not make the value stale.
    void syncMovesTheClockByTheMeasuredOffset() {
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Sat, 01 Oct 2011 00:30:15 GMT"});
            return r;
        }());
        make();
        testsupport::MessageLog log;
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        QCOMPARE(fx_->clockSetter().moves.size(), 1);
        // 5 s to the header's second, half a second more, and half the round trip.
        const qint64 move = fx_->clockSetter().moves[0];
        // The lower bound is a round trip of no time at all. The upper one leaves almost 1000 ms
        // for half the round trip, so a server answer may take nearly 2 seconds.
        QVERIFY2(move >= 5500 && move < 6500, qPrintable(QString::number(move)));
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"本机时间已按网络时间校正。"_s);
        QVERIFY(log.shown().isEmpty());
        // The network labels are the fetch button's.
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), QString());
    }

    void aSyncThatFailsSaysWhy_data() {
        // The status travels as a plain int, which QTest can hold in a column without registering
        // the enum as a type; the test casts it back.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(Status::Refused)
                                 << u"系统没有允许修改本机时间，本机时间没有修改。"_s;
        QTest::newRow("automatic sync")
            << int(Status::AutomaticSync)
            << u"系统已开启自动同步时间，不接受手动修改，本机时间没有修改。"
               u"如要手动修改，请先在系统的日期和时间设置中关闭自动同步。"_s;
        QTest::newRow("no service")
            << int(Status::Unavailable) << u"无法使用系统的时间服务，本机时间没有修改。"_s;
    }
    void aSyncThatFailsSaysWhy() {
        QFETCH(int, status);
        QFETCH(QString, text);
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Sat, 01 Oct 2011 00:30:15 GMT"});
            return r;
        }());
        fx_->clockSetter().answer = {static_cast<Status>(status), {}};
        // The recording setter notes the move but keeps its answer until release(), so the state
        // in between can be looked at.
        fx_->clockSetter().hold = true;
        make();
        testsupport::MessageLog log;
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_COMPARE_WITH_TIMEOUT(fx_->clockSetter().moves.size(), 1, 60000);
        // While the system asks the user, neither button starts another request.
        QVERIFY(!sync->isEnabled());
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"正在校正本机时间……"_s);
        fx_->clockSetter().release();
        // The answer is handled inside release(), so no waiting is needed before these checks.
        QVERIFY(sync->isEnabled());
        QCOMPARE(log.texts(), QStringList{text});
        QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), text);
    }

    void withoutNetworkTimeTheClockIsLeftAlone() {
        server_.route("/time", HttpServer::Response::html("no date"));
        make();
        testsupport::MessageLog log;
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        // Without a measured offset the setter is not asked at all, and the one message gives both
        // the cause and the fact that the clock was not changed.
        QVERIFY(fx_->clockSetter().moves.isEmpty());
        QCOMPARE(log.texts(),
                 QStringList{u"未能获取网络时间：服务器的回答里没有日期。本机时间没有修改。"_s});
    }

    void withoutASetterTheUserIsTold() {
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Sat, 01 Oct 2011 00:30:15 GMT"});
            return r;
        }());
        // Taken away before make(), so the feature starts without a setter. The user reads the
        // same text as when the system's time service cannot be used.
        fx_->services.clockSetter.reset();
        make();
        testsupport::MessageLog log;
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        QCOMPARE(log.texts(), QStringList{u"无法使用系统的时间服务，本机时间没有修改。"_s});
    }

    // The host widget owns the page, so destroying the feature closes the clock window but leaves
    // the page and its buttons in place.
    void thePageOutlivesTheFeature() {
        startClock();
        feature_.reset();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        // The page stays with the main window, with nothing left to act on.
        QVERIFY(lookControlsDisabled());
        // QAbstractButton::click() does nothing on a disabled button, so this press must pass
        // without reaching the feature that is gone.
        unit<QPushButton>(u"按钮保存显示"_s)->click();
        QVERIFY(!unit<QPushButton>(u"按钮获取网络时间"_s)->isEnabled());
    }
};

// The class is declared in a .cpp file, so moc's output has to be included here for its slots to
// be found and run.
QTEST_MAIN(TestClockFeature)
#include "test_clock_feature.moc"
