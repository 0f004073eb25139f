#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "deskclock/ui/ClockFeature.h"
#include "deskclock/ui/ClockWindow.h"
#include "deskclock/ui/ColourPicker.h"
#include "deskclock/ui/EffectLabel.h"
#include "support/FeatureFixture.h"
#include "support/HttpServer.h"
#include "support/MessageLog.h"
#include "support/SntpServer.h"
#include "support/Wine.h"

using namespace Qt::StringLiterals;
using deskclock::ClockWindow;
using deskclock::EffectLabel;
using deskclock::TextEffect;
using deskclock::TimeServer;
using testsupport::HttpServer;
using testsupport::SntpServer;
using Status = platform::ClockSetResult::Status;

namespace {

// The open clock window, if there is one.
ClockWindow* openClock() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<ClockWindow*>(w); c && c->isVisible()) return c;
    return nullptr;
}

HttpServer::Response withDate(const QByteArray& date) {
    HttpServer::Response r = HttpServer::Response::html("ok");
    r.headers.push_back({"Date", date});
    return r;
}

QVariant stored(db::Database& db, const QString& column) {
    db::RecordSet rs = db.OpenRecordSet(u"select "_s + column + u" from 显示时间"_s);
    return rs.IsEof() ? QVariant() : rs.ReadColumn(0);
}

// Picks `text` in a drop-down list as the keyboard does, which reports it chosen.
void choose(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    if (box->currentIndex() == target) {
        // Chosen again: away and back, as a user picks it from the list once more.
        QTest::keyClick(box, target + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
    }
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), text);
}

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
    std::unique_ptr<testsupport::FeatureFixture> fx_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<feature::Feature> feature_;
    QWidget* page_ = nullptr;
    HttpServer server_;
    SntpServer sntp_;

    // The built-in servers of these tests: the local web server alone.
    deskclock::NetworkTimeOptions localTime(int timeoutMs = 5000) const {
        deskclock::NetworkTimeOptions net;
        net.servers = {TimeServer::web(server_.baseUrl() + u"/time"_s)};
        net.sntpTimeoutMs = net.webTimeoutMs = timeoutMs;
        return net;
    }
    void make() { make(localTime()); }
    // `beforeLoad` runs between the page's making and the loading of the stored state, where
    // the main window reads the settings rows.
    void make(deskclock::NetworkTimeOptions net, const std::function<void()>& beforeLoad = {}) {
        // Never a real server in a test.
        for (const TimeServer& s : net.servers)
            if (s.host != u"127.0.0.1" && QUrl(s.url).host() != u"127.0.0.1")
                qFatal("a test asks a server outside this machine");
        feature_ = deskclock::createFeature(fx_->context(), net);
        host_ = std::make_unique<QWidget>();
        page_ = feature_->createPage(host_.get());
        if (beforeLoad) beforeLoad();
        feature_->loadState();
    }
    // The feature made again over the same database, as at the next start of the program: the
    // pages are made before the settings are read.
    void restart() {
        feature_.reset();
        host_.reset();
        QCoreApplication::processEvents();
        make(localTime(), [this] { fx_->clockSettings->load(); });
    }
    template <typename T>
    T* unit(const QString& name) {
        T* w = page_->findChild<T*>(name);
        if (!w) qFatal("no unit %s", qPrintable(name));
        return w;
    }
    static EffectLabel* line(ClockWindow* w, const char16_t* name) {
        return w->findChild<EffectLabel*>(QString::fromUtf16(name));
    }
    bool lookControlsEnabled() {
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
        QVERIFY(fx_->clockSettings->setStartWithProgram(true));
        make();
        QVERIFY(openClock());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.listen());
        QVERIFY(sntp_.listen());
    }
    void init() {
        fx_ = std::make_unique<testsupport::FeatureFixture>();
        fx_->clock().time = QDateTime(QDate(2099, 10, 1), QTime(8, 30, 10));
        server_.clearRoutes();
        server_.clearRequests();
        sntp_.clearRequests();
        sntp_.setHandler({});
    }
    void cleanup() {
        feature_.reset();
        host_.reset();
        QCoreApplication::processEvents();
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
        // The names the clock has always offered, then the fonts of this system, those that
        // write Chinese first; each name in its own font.
        auto* fonts = unit<QComboBox>(u"组合框字体类型"_s);
        QStringList fontItems;
        for (int i = 0; i < fonts->count(); ++i) {
            fontItems << fonts->itemText(i);
            QCOMPARE(fonts->itemData(i, Qt::FontRole).value<QFont>().families(),
                     QStringList{fonts->itemText(i)});
        }
        const QStringList stored = {u"幼圆"_s,     u"新宋体"_s,   u"微软雅黑"_s,    u"宋体-PUA"_s,
                                    u"宋体"_s,     u"隶书"_s,     u"楷体_GB2312"_s, u"华文中宋"_s,
                                    u"华文行楷"_s, u"华文新魏"_s, u"华文细黑"_s,    u"华文宋体"_s,
                                    u"华文隶书"_s, u"华文楷体"_s, u"华文琥珀"_s,    u"华文仿宋"_s,
                                    u"华文彩云"_s, u"黑体"_s,     u"仿宋_GB2312"_s, u"方正姚体"_s,
                                    u"方正舒体"_s};
        QCOMPARE(fontItems.mid(0, stored.size()), stored);
        QCOMPARE(QSet<QString>(fontItems.begin(), fontItems.end()).size(), fontItems.size());
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        int lastChinese = -1, firstOther = int(fontItems.size());
        for (int i = int(stored.size()); i < fontItems.size(); ++i) {
            if (chinese.contains(fontItems[i]))
                lastChinese = i;
            else
                firstOther = std::min(firstOther, i);
        }
        QVERIFY(lastChinese < firstOther || chinese.isEmpty());
        for (const QString& f : QFontDatabase::families())
            if (!QFontDatabase::isPrivateFamily(f)) QVERIFY2(fontItems.contains(f), qPrintable(f));
        // With no clock open, the values show the stored look of the time part.
        QCOMPARE(fonts->currentText(), u"华文中宋"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体效果"_s)->currentText(), u"阴影"_s);
        QStringList effects;
        for (int i = 0; i < unit<QComboBox>(u"组合框字体效果"_s)->count(); ++i)
            effects << unit<QComboBox>(u"组合框字体效果"_s)->itemText(i);
        QCOMPARE(effects, (QStringList{u"通常"_s, u"凹入"_s, u"凸出"_s, u"阴影"_s}));
        QCOMPARE(unit<QComboBox>(u"组合框字体加粗"_s)->currentText(), u"是"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体加粗"_s)->itemText(1), u"否"_s);
        QCOMPARE(unit<QLineEdit>(u"编辑框字体大小"_s)->text(), u"24"_s);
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
        for (const QString& n :
             {u"标签系统日期"_s, u"标签系统时间"_s, u"标签网络日期"_s, u"标签网络时间"_s})
            QVERIFY(unit<QLabel>(n));
        QVERIFY(page_->findChild<QTimer*>(u"时钟时间校正"_s));
    }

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
        QVERIFY(fx_->connection.ExecuteSql(
            u"create trigger refuse before update on 显示时间 begin select raise(abort, 'no'); end"_s));
        testsupport::MessageLog log;
        unit<QCheckBox>(u"选择框是否随软件启动"_s)->click();
        QVERIFY(openClock());  // the clock shows all the same
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.shown()[0].text.startsWith(u"“是否随软件启动”没有保存"_s));
    }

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
        openClock()->close();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        QVERIFY(!unit<QCheckBox>(u"选择框是否随软件启动"_s)->isChecked());
        QCOMPARE(stored(fx_->connection, u"是否启动"_s).toInt(), 1);
    }

    void softwareSettingsShowsThisPage() {
        startClock();
        openClock()->findChild<QAction*>(u"软件设置"_s)->trigger();
        QCOMPARE(fx_->shell.shownPages.size(), 1);
        QCOMPARE(fx_->shell.shownPages[0].page, feature::Page::ClockSettings);
        QCOMPARE(fx_->shell.shownPages[0].reason, feature::ShowReason::Program);
    }

    void shownFillsTheSystemTimeAndTheTimerKeepsItCurrent() {
        make();
        fx_->clock().time = QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
        feature_->shown(feature::ShowReason::Program);
        QCOMPARE(unit<QLabel>(u"标签系统日期"_s)->text(), u"2099年12月31日"_s);
        QCOMPARE(unit<QLabel>(u"标签系统时间"_s)->text(), u"23:59:59"_s);
        // Past midnight, the next tick shows the new day as well as the new time.
        fx_->clock().time = QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0, 900));
        auto* timer = page_->findChild<QTimer*>(u"时钟时间校正"_s);
        QSignalSpy tick(timer, &QTimer::timeout);
        QVERIFY(tick.wait(60000));
        QCOMPARE(unit<QLabel>(u"标签系统时间"_s)->text(), u"00:00:00"_s);
        QCOMPARE(unit<QLabel>(u"标签系统日期"_s)->text(), u"2100年01月01日"_s);
        QCOMPARE(timer->interval(), 100);
    }

    void valuesGoLiveToThePartTheSelectorNames() {
        startClock();
        ClockWindow* w = openClock();
        const QColor timeBackground = *line(w, u"标签时间")->fill();
        choose(unit<QComboBox>(u"组合框1"_s), u"星期及农历背景"_s);
        unit<deskclock::ColourPicker>(u"颜色选择器背景"_s)->chooseColour(Qt::red);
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
        choose(unit<QComboBox>(u"组合框字体加粗"_s), u"是"_s);
        QVERIFY(line(w, u"透明标签星期")->isBold());
        choose(unit<QComboBox>(u"组合框5"_s), u"时间部分字体"_s);
        choose(unit<QComboBox>(u"组合框字体加粗"_s), u"否"_s);
        QVERIFY(!line(w, u"标签时间")->isBold());
        QVERIFY(line(w, u"透明标签农历")->isBold());
        // Nothing of it is stored.
        db::ClockSettings row(fx_->connection);
        QVERIFY(row.load());
        QCOMPARE(row.look(), db::ClockSettings::templateLook());
    }

    void theSizeIsAppliedAsEachCharacterIsTyped() {
        startClock();
        ClockWindow* w = openClock();
        auto* size = unit<QLineEdit>(u"编辑框字体大小"_s);
        QList<int> sizes;
        connect(size, &QLineEdit::textChanged, this,
                [&] { sizes << line(w, u"标签时间")->heldSize(); });
        size->selectAll();
        QTest::keyClicks(size, u"30.7"_s);
        QCOMPARE(sizes, (QList<int>{3, 30, 30, 30}));
        QCOMPARE(line(w, u"标签时间")->font().pointSize(), 30);
        QCOMPARE(line(w, u"透明标签星期")->heldSize(), 9);
        choose(unit<QComboBox>(u"组合框6"_s), u"星期及农历字体"_s);
        size->selectAll();
        QTest::keyClick(size, Qt::Key_Backspace);
        QCOMPARE(line(w, u"透明标签星期")->heldSize(), 0);
        QCOMPARE(line(w, u"透明标签星期")->font().pointSize(), 9);  // drawn as a new database's
        QTest::keyClicks(size, u"12"_s);
        QCOMPARE(line(w, u"透明标签农历")->heldSize(), 12);
        QCOMPARE(line(w, u"标签时间")->heldSize(), 30);
    }

    void saveWritesTheTwelveColumnsAsTheWindowHoldsThem() {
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
        restart();
        QCOMPARE(openClock()->look(), saved);
        QCOMPARE(openClock()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    }

    void aFailedSaveIsNotReportedAsSaved() {
        startClock();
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
        feature_->aboutToExit();
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 210);
        QCOMPARE(stored(fx_->connection, u"当前竖向位置"_s).toString(), u"70"_s);
    }

    void fetchShowsTheNetworkTimeAndTheOffset() {
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Thu, 01 Oct 2099 00:30:15 GMT"});
            return r;
        }());
        make();
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        QVERIFY(!fetch->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(unit<QLabel>(u"标签网络日期"_s)->text(), u"2099年10月01日"_s);
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), u"08:30:15"_s);
        // 08:30:10 here against 08:30:15.5 there.
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(),
                 u"本机时间慢 6 秒（网站 127.0.0.1，只精确到秒）"_s);
        QVERIFY(fx_->clockSetter().moves.isEmpty());
        QCOMPARE(server_.requests().size(), 1);
    }

    void aFailedFetchShowsNoTimeAndSaysWhy_data() {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QString>("why");
        const QString lead = u"未能获取网络时间：网站 127.0.0.1"_s;
        QTest::newRow("never answers") << true << QByteArray() << lead + u" 1 秒内没有回答"_s;
        QTest::newRow("no Date") << false << QByteArray() << lead + u" 的回答里没有日期"_s;
        QTest::newRow("garbage") << false << QByteArray("Xyz, 99 Foo 20x9 aa:bb:cc GMT")
                                 << lead + u" 给出的日期无法识别"_s;
        QTest::newRow("small letters") << false << QByteArray("Thu, 01 oct 2099 00:30:15 GMT")
                                       << lead + u" 给出的日期无法识别"_s;
        QTest::newRow("far future")
            << false << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT")
            << lead + u" 给出的时间（10000年01月01日 07:59:59）不可信，没有采用"_s;
    }
    void aFailedFetchShowsNoTimeAndSaysWhy() {
        QFETCH(bool, hang);
        QFETCH(QByteArray, date);
        QFETCH(QString, why);
        // First a time that came, so that the failure has something to take away.
        server_.route("/time", withDate("Thu, 01 Oct 2099 00:30:15 GMT"));
        make(localTime(300));
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), u"08:30:15"_s);

        HttpServer::Response r =
            hang ? HttpServer::Response::never() : HttpServer::Response::html("ok");
        if (!date.isEmpty()) r.headers.push_back({"Date", date});
        server_.route("/time", r);
        fetch->click();
        // The page answers while the request waits.
        QVERIFY(!unit<QPushButton>(u"按钮同步网络时间"_s)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        // No time at all, never 100年01月01日 08:00:00; and why.
        QCOMPARE(unit<QLabel>(u"标签网络日期"_s)->text(), QString());
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), QString());
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), why);
    }

    // The user's own time server: entered on the page, stored in 显示时间, asked by SNTP.
    void theUsersTimeServerIsAskedAndKept() {
        sntp_.setHandler([this](const SntpServer::Request& r) {
            const qint64 now = fx_->clock().time.toMSecsSinceEpoch();
            return std::optional(SntpServer::answer(r, now + 734, now + 734));
        });
        make();
        auto* entry = unit<QLineEdit>(u"编辑框时间服务器"_s);
        QCOMPARE(entry->text(), QString());
        QVERIFY(!entry->placeholderText().isEmpty());
        entry->setText(sntp_.hostAndPort());
        testsupport::MessageLog log;
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(
            unit<QLabel>(u"标签时间差"_s)->text(),
            u"本机时间慢 0.734 秒（时间服务器 "_s + sntp_.hostAndPort() + u"，往返 0.000 秒）"_s);
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), u"08:30:10"_s);
        QCOMPARE(sntp_.requests().size(), 1);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(log.shown().isEmpty());
        // Entered and used, it is kept.
        QCOMPARE(stored(fx_->connection, u"时间服务器"_s).toString(), sntp_.hostAndPort());
        restart();
        QCOMPARE(unit<QLineEdit>(u"编辑框时间服务器"_s)->text(), sntp_.hostAndPort());
        // And asked again.
        unit<QPushButton>(u"按钮获取网络时间"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(unit<QPushButton>(u"按钮获取网络时间"_s)->isEnabled(), 60000);
        QCOMPARE(sntp_.requests().size(), 2);
        QCOMPARE(stored(fx_->connection, u"时间服务器"_s).toString(), sntp_.hostAndPort());
        // A web address instead, saved with its button; emptied, the built-in servers again.
        server_.route("/own", withDate("Thu, 01 Oct 2099 00:30:15 GMT"));
        unit<QLineEdit>(u"编辑框时间服务器"_s)->setText(server_.baseUrl() + u"/own"_s);
        unit<QPushButton>(u"按钮保存服务器"_s)->click();
        QCOMPARE(log.texts().last(), u"时间服务器已保存："_s + server_.baseUrl() + u"/own"_s);
        unit<QPushButton>(u"按钮获取网络时间"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(unit<QPushButton>(u"按钮获取网络时间"_s)->isEnabled(), 60000);
        QCOMPARE(server_.requestedPaths(), QList<QByteArray>{"/own"});
        unit<QLineEdit>(u"编辑框时间服务器"_s)->clear();
        QTest::keyClick(unit<QLineEdit>(u"编辑框时间服务器"_s), Qt::Key_Return);
        QCOMPARE(log.texts().last(), u"已改回使用内置的时间服务器。"_s);
        QCOMPARE(stored(fx_->connection, u"时间服务器"_s).toString(), QString());
    }

    // The main window makes its pages before it reads the settings rows: the stored server is
    // what the page shows and asks, and a fetch keeps it.
    void theStoredServerIsAskedAfterAStart() {
        sntp_.setHandler([this](const SntpServer::Request& r) {
            const qint64 now = fx_->clock().time.toMSecsSinceEpoch();
            return std::optional(SntpServer::answer(r, now - 20, now - 20));
        });
        QVERIFY(fx_->connection.ExecuteSql(u"update 显示时间 set 时间服务器=?"_s,
                                           {sntp_.hostAndPort()}));
        make(localTime(), [this] { QVERIFY(fx_->clockSettings->load()); });
        QCOMPARE(unit<QLineEdit>(u"编辑框时间服务器"_s)->text(), sntp_.hostAndPort());
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        fetch->click();
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QCOMPARE(sntp_.requests().size(), 1);
        QVERIFY(unit<QLabel>(u"标签时间差"_s)->text().startsWith(u"本机时间快 0.020 秒"_s));
        QCOMPARE(stored(fx_->connection, u"时间服务器"_s).toString(), sntp_.hostAndPort());
    }

    void aServerThatCannotBeIsRefused_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("why");
        QTest::newRow("two dots") << u"ntp..example.cn"_s
                                  << u"“ntp..example.cn”不是服务器的名称或地址"_s;
        QTest::newRow("a space") << u"ntp example"_s << u"“ntp example”不是服务器的名称或地址"_s;
        QTest::newRow("port 0") << u"ntp.example.cn:0"_s << u"端口应为 1 到 65535 之间的数字"_s;
        QTest::newRow("port 99999")
            << u"ntp.example.cn:99999"_s << u"端口应为 1 到 65535 之间的数字"_s;
        QTest::newRow("port +1") << u"ntp.example.cn:+1"_s << u"端口应为 1 到 65535 之间的数字"_s;
        QTest::newRow("ftp") << u"ftp://example.cn/"_s << u"网址只能以 http:// 或 https:// 开头"_s;
        QTest::newRow("no host") << u"http://"_s << u"网址里没有网站的名称"_s;
        QTest::newRow("a user") << u"https://me:secret@example.cn/"_s << u"网址里没有网站的名称"_s;
        QTest::newRow("open bracket") << u"[::1"_s << u"地址的方括号没有配对"_s;
        QTest::newRow("not IPv6") << u"[example.cn]:123"_s << u"方括号里应是 IPv6 地址"_s;
    }
    void aServerThatCannotBeIsRefused() {
        QFETCH(QString, entry);
        QFETCH(QString, why);
        make();
        testsupport::MessageLog log;
        unit<QLineEdit>(u"编辑框时间服务器"_s)->setText(entry);
        unit<QPushButton>(u"按钮保存服务器"_s)->click();
        QCOMPARE(log.texts(), QStringList{u"时间服务器没有保存："_s + why + u'。'});
        QCOMPARE(stored(fx_->connection, u"时间服务器"_s).toString(), QString());
        // Nor is it asked: the fetch stops at the same reason.
        unit<QPushButton>(u"按钮获取网络时间"_s)->click();
        QCOMPARE(log.shown().size(), 2);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(unit<QPushButton>(u"按钮获取网络时间"_s)->isEnabled());
        // The entry stays for the user to mend.
        QCOMPARE(unit<QLineEdit>(u"编辑框时间服务器"_s)->text(), entry);
    }

    void serverEntriesThatAreRight_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << u" ntp.example.cn "_s << u"ntp.example.cn"_s;
        QTest::newRow("name and port") << u"ntp.example.cn:1230"_s << u"ntp.example.cn:1230"_s;
        QTest::newRow("IPv4") << u"192.168.1.2"_s << u"192.168.1.2"_s;
        QTest::newRow("IPv6") << u"2001:db8::1"_s << u"2001:db8::1"_s;
        QTest::newRow("IPv6 and port") << u"[2001:db8::1]:1230"_s << u"[2001:db8::1]:1230"_s;
        QTest::newRow("Chinese name") << u"时间.中国"_s << u"时间.中国"_s;
        QTest::newRow("web") << u"HTTPS://www.example.cn/time?x=1"_s << u"www.example.cn"_s;
    }
    void serverEntriesThatAreRight() {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QString why = u"x"_s;
        const std::optional<TimeServer> s = deskclock::ParseTimeServer(entry, &why);
        QVERIFY2(s, qPrintable(why));
        QCOMPARE(why, QString());
        QCOMPARE(s->name(), name);
        QCOMPARE(deskclock::ServersToAsk(entry, {}), QList<TimeServer>{*s});
        QCOMPARE(deskclock::ServersToAsk(QString(), deskclock::BuiltInTimeServers()),
                 deskclock::BuiltInTimeServers());
    }

    // The page in the main window's room for it, with the longest texts it can be given: its
    // rows keep their sizes, nothing overlaps or is cut, and the buttons stay where a click
    // found them.
    void theLongestTextsMoveAndCutNothing() {
        fx_->services.clockSetter.reset();
        QVERIFY(fx_->clockSettings->setStartWithProgram(true));
        server_.route("/time", HttpServer::Response::never());
        deskclock::NetworkTimeOptions net = localTime(300);
        net.servers = {TimeServer::sntp(u"127.0.0.1"_s, sntp_.port()),
                       TimeServer::sntp(u"127.0.0.1"_s, sntp_.port()),
                       TimeServer::sntp(u"127.0.0.1"_s, sntp_.port()), net.servers[0]};
        make(net);
        // The main window's page area (its design: 267 × 390 less the frame and the band).
        host_->setFixedSize(265, 310);
        page_->setGeometry(host_->rect());
        host_->show();
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_.get()));
        feature_->shown(feature::ShowReason::Navigation);
        QCoreApplication::processEvents();
        auto* fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        const QRect fetchAt(fetch->mapTo(host_.get(), QPoint()), fetch->size());
        const QRect syncAt(sync->mapTo(host_.get(), QPoint()), sync->size());
        QWidget* viewport = page_->findChild<QScrollArea*>()->viewport();
        const auto check = [&](const QString& what) {
            QCoreApplication::processEvents();
            QVERIFY2(page_->findChild<QScrollArea*>()->verticalScrollBar()->value() == 0,
                     qPrintable(what));

            QCOMPARE(QRect(fetch->mapTo(host_.get(), QPoint()), fetch->size()), fetchAt);
            QCOMPARE(QRect(sync->mapTo(host_.get(), QPoint()), sync->size()), syncAt);
            // Seen without scrolling: the buttons, and the first two lines of the message. Under
            // Wine this page is drawn offscreen in Fusion's style and a stand-in font (Noto Sans
            // CJK, 17-pixel lines), whose rows are taller than the program's own on Wine's Windows
            // platform: there it shows two lines of the message, here room is left for the first.
            for (QWidget* w : std::initializer_list<QWidget*>{fetch, sync})
                QVERIFY2(viewport->rect().contains(QRect(w->mapTo(viewport, QPoint()), w->size())),
                         qPrintable(what));
            auto* why = unit<QLabel>(u"标签时间差"_s);
            const int linesSeen = testsupport::underWine() ? 1 : 2;
            QVERIFY2(
                why->mapTo(viewport, QPoint(0, linesSeen * why->fontMetrics().lineSpacing())).y() <=
                    viewport->height(),
                qPrintable(what));
            QList<QWidget*> units;
            for (QWidget* w : page_->findChildren<QWidget*>()) {
                const bool layoutUnit = qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w) ||
                                        qobject_cast<QPushButton*>(w) ||
                                        qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w);
                if (layoutUnit && w->isVisibleTo(page_) && w->parentWidget() &&
                    qobject_cast<QGroupBox*>(w->parentWidget()))
                    units << w;
            }
            QVERIFY(units.size() >= 30);
            for (QWidget* w : units) {
                const QString name = what + u": "_s + w->objectName();
                // Never squeezed below what it needs: a label as high as its wrapped text.
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
                if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap())
                    QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(name));
                if (auto* box = qobject_cast<QComboBox*>(w);
                    box && !box->objectName().startsWith(u"组合框字"))
                    QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(name));
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(name));
                // Nothing reaches beyond the page's right edge, where nothing scrolls.
                const QRect inView(w->mapTo(viewport, QPoint()), w->size());
                QVERIFY2(inView.left() >= 0 && inView.right() < viewport->width(),
                         qPrintable(name));
                for (QWidget* o : units) {
                    if (o == w || o->parentWidget() != w->parentWidget()) continue;
                    QVERIFY2(!w->geometry().intersects(o->geometry()),
                             qPrintable(name + u" / "_s + o->objectName()));
                }
            }
            // The groups one below the other.
            QVERIFY(unit<QGroupBox>(u"分组框显示日期时间窗口"_s)->geometry().bottom() <
                    unit<QGroupBox>(u"分组框网络时间"_s)->geometry().top());
        };
        check(u"at first"_s);
        // The longest: every server fails, and the reason of the last names the web server.
        // As the mouse does: the button takes the focus, and keeps the page where it is when it
        // is disabled while the request waits.
        fetch->setFocus();
        QTest::mouseClick(fetch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        QVERIFY(unit<QLabel>(u"标签时间差"_s)->text().contains(u"另外 3 个服务器"_s));
        check(u"no server"_s);
        // Again, with the long text in place; the focus is back where the user left it.
        QTest::mouseClick(fetch, Qt::LeftButton);
        QVERIFY(!fetch->isEnabled());
        check(u"asking again"_s);
        QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled(), 60000);
        check(u"no server again"_s);
        QVERIFY(fetch->hasFocus());
        // The longest the clock setter can give.
        testsupport::MessageLog log;
        server_.route("/time", withDate("Thu, 01 Oct 2099 00:30:15 GMT"));
        auto setter = std::make_unique<testsupport::FakeClockSetter>();
        setter->answer = {Status::AutomaticSync, u"Automatic time synchronization is enabled"_s};
        fx_->services.clockSetter = std::move(setter);
        restart();
        host_->setFixedSize(265, 310);
        page_->setGeometry(host_->rect());
        host_->show();
        host_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host_.get()));
        feature_->shown(feature::ShowReason::Navigation);
        fetch = unit<QPushButton>(u"按钮获取网络时间"_s);
        sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        viewport = page_->findChild<QScrollArea*>()->viewport();
        QCoreApplication::processEvents();
        sync->setFocus();
        QTest::mouseClick(sync, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        QVERIFY(unit<QLabel>(u"标签时间差"_s)->text().startsWith(u"系统已开启自动同步时间"_s));
        // The system's English stays in the log.
        QVERIFY(!unit<QLabel>(u"标签时间差"_s)->text().contains(u"Automatic"_s));
        QVERIFY(!log.texts().join(u' ').contains(u"Automatic"_s));
        check(u"automatic sync"_s);
        // The page scrolls to its last row, the time server.
        auto* scroller = page_->findChild<QScrollArea*>();
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        auto* entry = unit<QLineEdit>(u"编辑框时间服务器"_s);
        const QRect seen(entry->mapTo(host_.get(), QPoint()), entry->size());
        QVERIFY(host_->rect().contains(seen));
    }

    void aMoveOfMoreThanAnHourIsAskedFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(platform::Answer::No);
        QTest::newRow("yes") << int(platform::Answer::Yes);
    }
    void aMoveOfMoreThanAnHourIsAskedFirst() {
        QFETCH(int, answer);
        // Three hours ahead of this computer's 08:30:10.
        server_.route("/time", withDate("Thu, 01 Oct 2099 03:30:15 GMT"));
        make();
        testsupport::MessageLog log;
        log.answerNext(static_cast<platform::Answer>(answer));
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        QCOMPARE(log.shown().size(), 1);
        const platform::MessageRecord& q = log.shown()[0];
        QCOMPARE(q.buttons, platform::Buttons::YesNo);
        QCOMPARE(q.defaultAnswer, platform::Answer::No);
        QCOMPARE(q.text,
                 u"网络时间与本机时间相差 3 小时 0 分：\n本机时间：2099年10月01日 08:30:10\n"
                 u"网络时间：2099年10月01日 11:30:15\n\n要把本机时间改为网络时间吗？"_s);
        if (answer == int(platform::Answer::No)) {
            QVERIFY(fx_->clockSetter().moves.isEmpty());
            QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"本机时间没有修改。"_s);
        } else {
            QCOMPARE(fx_->clockSetter().moves.size(), 1);
            QVERIFY(fx_->clockSetter().moves[0] > 3 * 3600 * 1000);
            QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"本机时间已按网络时间校正。"_s);
        }
    }

    // The look controls show the look of the clock as it is, for the part each selector names.
    void theControlsShowTheClocksLook() {
        QVERIFY(fx_->connection.ExecuteSql(
            u"update 显示时间 set 大小时间='60', 字体其他='Noto Sans Mono', 效果其他='1',"
            u" 加粗时间='假', 背景其他='255'"_s));
        fx_->clockSettings->load();
        startClock();
        auto* size = unit<QLineEdit>(u"编辑框字体大小"_s);
        QCOMPARE(size->text(), u"60"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体加粗"_s)->currentText(), u"否"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体类型"_s)->currentText(), u"华文中宋"_s);
        choose(unit<QComboBox>(u"组合框6"_s), u"星期及农历字体"_s);
        QCOMPARE(size->text(), u"9"_s);
        QCOMPARE(line(openClock(), u"标签时间")->heldSize(), 60);  // the selector alone
        choose(unit<QComboBox>(u"组合框3"_s), u"星期及农历字体"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体类型"_s)->currentText(), u"Noto Sans Mono"_s);
        choose(unit<QComboBox>(u"组合框4"_s), u"星期及农历字体"_s);
        QCOMPARE(unit<QComboBox>(u"组合框字体效果"_s)->currentText(), u"凹入"_s);
        choose(unit<QComboBox>(u"组合框1"_s), u"星期及农历背景"_s);
        QCOMPARE(unit<deskclock::ColourPicker>(u"颜色选择器背景"_s)->colour(), QColor(255, 0, 0));
        // A change made on the page is what the page shows when it comes back to the part.
        size->selectAll();
        QTest::keyClicks(size, u"14"_s);
        choose(unit<QComboBox>(u"组合框6"_s), u"时间部分字体"_s);
        QCOMPARE(size->text(), u"60"_s);
        choose(unit<QComboBox>(u"组合框6"_s), u"星期及农历字体"_s);
        QCOMPARE(size->text(), u"14"_s);
    }

    // Closing the clock with a look tried out and not saved asks; the answer is kept.
    void closingWithAnUnsavedLookAsks_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<int>("answer");
        QTest::newRow("menu, save") << true << int(platform::Answer::Yes);
        QTest::newRow("menu, do not save") << true << int(platform::Answer::No);
        QTest::newRow("check box, save") << false << int(platform::Answer::Yes);
    }
    void closingWithAnUnsavedLookAsks() {
        QFETCH(bool, byMenu);
        QFETCH(int, answer);
        startClock();
        testsupport::MessageLog log;
        // Nothing changed: no question.
        openClock()->findChild<QAction*>(u"关闭时钟"_s)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(log.shown().isEmpty());
        unit<QCheckBox>(u"选择框是否随软件启动"_s)->click();
        QVERIFY(openClock());
        auto* size = unit<QLineEdit>(u"编辑框字体大小"_s);
        size->selectAll();
        QTest::keyClicks(size, u"40"_s);
        log.answerNext(static_cast<platform::Answer>(answer));
        if (byMenu)
            openClock()->findChild<QAction*>(u"关闭时钟"_s)->trigger();
        else
            unit<QCheckBox>(u"选择框是否随软件启动"_s)->click();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        QCOMPARE(log.shown().size(), 1);
        QCOMPARE(log.shown()[0].text, u"时钟的外观已经修改，还没有保存。\n要保存吗？"_s);
        QCOMPARE(log.shown()[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(log.shown()[0].defaultAnswer, platform::Answer::Yes);
        const bool saved = answer == int(platform::Answer::Yes);
        QCOMPARE(stored(fx_->connection, u"大小时间"_s).toString(), saved ? u"40"_s : u"24"_s);
        // Saved on the page, it asks no more.
        if (!byMenu) return;
        unit<QCheckBox>(u"选择框是否随软件启动"_s)->click();
        size->selectAll();
        QTest::keyClicks(size, u"30"_s);
        unit<QPushButton>(u"按钮保存显示"_s)->click();
        log.clear();
        openClock()->findChild<QAction*>(u"关闭时钟"_s)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(log.shown().isEmpty());
    }

    void syncMovesTheClockByTheMeasuredOffset() {
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Thu, 01 Oct 2099 00:30:15 GMT"});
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
        QVERIFY2(move >= 5500 && move < 6500, qPrintable(QString::number(move)));
        QCOMPARE(unit<QLabel>(u"标签时间差"_s)->text(), u"本机时间已按网络时间校正。"_s);
        QVERIFY(log.shown().isEmpty());
        // The network labels are the fetch button's.
        QCOMPARE(unit<QLabel>(u"标签网络时间"_s)->text(), QString());
    }

    void aSyncThatFailsSaysWhy_data() {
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
            r.headers.push_back({"Date", "Thu, 01 Oct 2099 00:30:15 GMT"});
            return r;
        }());
        fx_->clockSetter().answer = {static_cast<Status>(status), {}};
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
        QVERIFY(fx_->clockSetter().moves.isEmpty());
        QCOMPARE(log.texts(),
                 QStringList{
                     u"未能获取网络时间：网站 127.0.0.1 的回答里没有日期。本机时间没有修改。"_s});
    }

    void withoutASetterTheUserIsTold() {
        server_.route("/time", [] {
            HttpServer::Response r = HttpServer::Response::html("ok");
            r.headers.push_back({"Date", "Thu, 01 Oct 2099 00:30:15 GMT"});
            return r;
        }());
        fx_->services.clockSetter.reset();
        make();
        testsupport::MessageLog log;
        auto* sync = unit<QPushButton>(u"按钮同步网络时间"_s);
        sync->click();
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 60000);
        QCOMPARE(log.texts(), QStringList{u"无法使用系统的时间服务，本机时间没有修改。"_s});
    }

    void thePageOutlivesTheFeature() {
        startClock();
        feature_.reset();
        QCoreApplication::processEvents();
        QVERIFY(!openClock());
        // The page stays with the main window, with nothing left to act on.
        QVERIFY(lookControlsDisabled());
        unit<QPushButton>(u"按钮保存显示"_s)->click();
        QVERIFY(!unit<QPushButton>(u"按钮获取网络时间"_s)->isEnabled());
    }
};

QTEST_MAIN(TestClockFeature)
#include "test_clock_feature.moc"
