// The alarm page offscreen over a real database: adding with its checks in order, the list, the
// description balloon, deleting, the ring chooser and the chime switches.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include "AlarmHarness.h"
#include "alarms/AlarmTexts.h"
#include "platform/SoundAssets.h"
#include "support/MessageLog.h"

using alarms::AlarmEntry;
using platform::SilentSound;
using testsupport::AlarmHarness;
using testsupport::at;
using testsupport::MessageLog;

// Drives the alarm page with clicks, key presses and input events, then compares what the widgets
// show with what the 闹钟 table and the settings hold. Each test makes its MessageLog before its
// AlarmHarness, so messages raised while the program starts are caught too. Rows and settings that
// should exist at start go in before open(), because starting the feature loads them; after that,
// Page finds the widgets by name and acts on them as a user would. The two declarations here let
// alarms, and lists of them, travel as columns of test data.
Q_DECLARE_METATYPE(AlarmEntry)
Q_DECLARE_METATYPE(QList<AlarmEntry>)

namespace {

// The page and its units, found by their unit names.
struct Page {
    // Only keeps the reference. The lookups read h.page at the moment of the call, so the harness
    // has to be started before a widget is asked for, and has to outlive this object.
    explicit Page(AlarmHarness& h) : h(h) {}
    // Searches the page's whole object tree for a name and a type. Subclasses match as well, which
    // is why click() can ask for a QAbstractButton and get a push button.
    template <typename T>
    T* unit(const char16_t* name) const {
        T* found = h.page->findChild<T*>(QString::fromUtf16(name));
        // Ends the run instead of returning null, so callers can use the result unchecked. QVERIFY
        // cannot serve here, because it returns without a value and this function has to return a
        // pointer.
        if (!found) qFatal("no unit %s", qPrintable(QString::fromUtf16(name)));
        return found;
    }
    QComboBox* type() const { return unit<QComboBox>(u"组合框提醒类型"); }
    QLineEdit* content() const { return unit<QLineEdit>(u"编辑框提醒内容"); }
    QTreeWidget* list() const { return unit<QTreeWidget>(u"超级列表框闹钟"); }
    // The balloon has to be somewhere below the page in the object tree to be found this way; the
    // harness finds its own balloons among the top-level windows instead.
    alarms::BalloonTip* balloon() const {
        return unit<alarms::BalloonTip>(u"气球提示框超级列表框");
    }

    // Chinese through an input method's commit, as a user's typing arrives.
    void type(QWidget* box, const QString& text) const {
        box->setFocus();
        // A commit string with no composition text before it inserts the whole text in one step,
        // so a length limit meets it as one long insertion rather than key by key.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        // sendEvent delivers at once, so the text is in the box when this returns and no event
        // loop has to run in between.
        QApplication::sendEvent(box, &commit);
    }
    // Takes the time as three parts with leading zeros: "08:30:00" gives "08", "30" and "00". The
    // boxes list two-digit texts, so "8" would not name the entry "08".
    void setTime(const QString& hms) const {
        const QStringList parts = hms.split(u':');
        unit<QComboBox>(u"组合框时")->setCurrentText(parts[0]);
        unit<QComboBox>(u"组合框分")->setCurrentText(parts[1]);
        unit<QComboBox>(u"组合框秒")->setCurrentText(parts[2]);
    }
    void click(const char16_t* button) const {
        QTest::mouseClick(unit<QAbstractButton>(button), Qt::LeftButton);
    }
    // Adds through the page: kind index, content, time, and for a monthly alarm its day box.
    void add(int kind, const QString& text, const QString& time, const QString& day = {},
             bool dayOfMonth = true) const {
        // Chosen before anything is typed, because a change of kind moves the focus to the content
        // box and switches the date page that holds the day boxes used below.
        type()->setCurrentIndex(kind);
        content()->clear();
        // An empty text leaves the box cleared, which is how a test reaches the check for missing
        // content.
        if (!text.isEmpty()) type(content(), text);
        setTime(time);
        // The day and its form matter for a monthly alarm only. For the other kinds both arguments
        // are ignored, so a table-driven test can pass a day with every row.
        if (kind == 2) {
            unit<QRadioButton>(dayOfMonth ? u"单选框每月" : u"单选框月底前")->click();
            auto* box = unit<QLineEdit>(dayOfMonth ? u"编辑框每月日" : u"编辑框月底前天");
            // Key clicks add to what the box holds, so a day left by an earlier call would
            // otherwise run into the new one. With an empty day the box stays empty.
            box->clear();
            if (!day.isEmpty()) QTest::keyClicks(box, day);
        }
        click(u"按钮添加闹钟设置");
    }
    // Gives the rows from top to bottom as "content|type", so one comparison covers the texts, the
    // number of rows and their order.
    QStringList listed() const {
        QStringList rows;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            rows << list()->topLevelItem(i)->text(0) + u'|' + list()->topLevelItem(i)->text(1);
        return rows;
    }
    void select(const QString& content) const {
        // Matches the text the list shows, not the stored one. For an alarm whose text was cut for
        // display, the cut text has to be passed.
        const QList<QTreeWidgetItem*> found = list()->findItems(content, Qt::MatchExactly, 0);
        if (found.isEmpty()) qFatal("not listed");
        // Makes the row current without a mouse event, unlike clickRow(), so deleting can be
        // tested apart from the click that opens the description.
        list()->setCurrentItem(found.first());
    }
    // A left click on the row of `content`; returns where the pointer was on the screen.
    QPoint clickRow(const QString& content) const {
        const QList<QTreeWidgetItem*> found = list()->findItems(content, Qt::MatchExactly, 0);
        // The row has to be in the list already. visualItemRect() answers in the viewport's
        // coordinates, so the click has to go to the viewport and not to the list around it.
        const QPoint pos = list()->visualItemRect(found.first()).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, pos);
        // Turned into screen coordinates so that a test can compare it with the balloon's anchor.
        return list()->viewport()->mapToGlobal(pos);
    }

    alarms::AlarmPage& page() const { return *h.page; }

    AlarmHarness& h;
};

QString focusName() {
    // Qt reports a focus widget only while a window of the program is active, hence the wait in
    // open(). With no focus the name is empty, which matches none of the expected boxes.
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// The first bytes of an MP3 file: the sound output's stand-in plays anything, the check before
// it reads these.
const QByteArray kMp3("ID3\4\0\0\0\0\0\0\xff\xfb\x90\x64", 14);

QList<AlarmEntry> stored(db::Database& db) {
    // Keeps the order in which ReadAlarms delivers the rows, and comparisons with a list depend on
    // it. A read that fails comes out as an empty list, just like an empty table.
    const std::optional<alarms::AlarmCache> rows = alarms::ReadAlarms(db);
    return rows ? QList<AlarmEntry>(rows->begin(), rows->end()) : QList<AlarmEntry>{};
}

}  // namespace

// The tests share only the home folder and the environment variable that points into it. Database,
// clock, settings and page belong to the harness that each test makes for itself, so the order of
// the tests does not matter to them.
class AlarmPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // Needs the 桌面 folder that initTestCase() makes, since opening a file creates no folders.
    // Empty content is allowed: zero bytes written equals a size of zero. The file is closed when
    // this returns, so the page reads it whole.
    QString writeRing(const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(QStringLiteral("桌面/") + name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
        return f.fileName();
    }

    // The page as the user finds it, its window active so that focus can be seen.
    void open(AlarmHarness& h, const QDateTime& now = at(2026, 1, 1, 8, 9, 7)) {
        // Starting loads the stored alarms and settings, so what a test wants found there has to
        // be written before this call. The default time has three different values with leading
        // zeros, so mixed-up hour, minute and second boxes would show.
        h.start(now);
        h.fx.shell.window.resize(267, 390);
        h.page->resize(265, 310);
        h.fx.shell.window.show();
        // Without an active window focusName() would give an empty text, and the focus checks
        // would fail for a reason that has nothing to do with the page.
        QVERIFY(QTest::qWaitForWindowActive(&h.fx.shell.window));
        // Start and arrival are separate steps: it is this call that reads the clock into the time
        // boxes and sets the focus, and a test can repeat it to stand for coming back to the page.
        h.feature->shown(feature::ShowReason::Navigation);
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test, so the folder and the variable are in place
    // whenever a page asks for the desktop.
    void initTestCase() {
        // The ring chooser opens at the desktop folder: one of this test's own.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("桌面")));
        // On systems that follow the XDG rules, QStandardPaths reads the desktop folder from this
        // file under XDG_CONFIG_HOME.
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + home.filePath(QStringLiteral("桌面")).toUtf8() + "\"\n");
        // Closing writes out the buffered line, so a later reader finds the whole entry.
        dirs.close();
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    }

    void enteringThePageShowsTodayTheTimeAndTheRing() {
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        QCOMPARE(focusName(), QStringLiteral("组合框提醒类型"));
        QCOMPARE(p.unit<QLabel>(u"透明标签今天日期")->text(),
                 QStringLiteral("今天:2026年01月01日"));
        QCOMPARE(p.unit<QComboBox>(u"组合框时")->currentText(), QStringLiteral("08"));
        QCOMPARE(p.unit<QComboBox>(u"组合框分")->currentText(), QStringLiteral("09"));
        QCOMPARE(p.unit<QComboBox>(u"组合框秒")->currentText(), QStringLiteral("07"));
        QCOMPARE(p.unit<QComboBox>(u"组合框时")->count(), 24);
        QCOMPARE(p.unit<QComboBox>(u"组合框秒")->itemText(59), QStringLiteral("59"));
        QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(),
                 QStringLiteral("茉莉花.mid (默认铃声)"));
        QVERIFY(p.unit<QLineEdit>(u"编辑框声音文件")->isReadOnly());
        QCOMPARE(p.type()->count(), 3);
        QCOMPARE(p.type()->itemText(2), QStringLiteral("每月提醒"));
        QCOMPARE(p.list()->headerItem()->text(0), QStringLiteral("提醒内容"));
        QCOMPARE(p.list()->headerItem()->text(1), QStringLiteral("提醒类型"));
        QCOMPARE(p.list()->columnWidth(0), 175);
        QCOMPARE(p.list()->columnWidth(1), 60);
        QVERIFY(log.shown().isEmpty());

        // Back on the page later: the clock is read again, a chosen ring shows its file name.
        const QString ring = h.fx.dir.filePath(QStringLiteral("我的铃声.mp3"));
        // Changes the setting behind the page's back. The box shows the new name only after the
        // next shown(), and only the file name, not the folder.
        QVERIFY(h.fx.settings->setRingFilePath(ring));
        h.fx.clock().time = at(2026, 3, 4, 23, 59, 58);
        // Moves the focus away first; otherwise the check below would pass even if coming back did
        // not set it.
        p.content()->setFocus();
        h.feature->shown(feature::ShowReason::Navigation);
        QCOMPARE(focusName(), QStringLiteral("组合框提醒类型"));
        QCOMPARE(p.unit<QLabel>(u"透明标签今天日期")->text(),
                 QStringLiteral("今天:2026年03月04日"));
        QCOMPARE(p.unit<QComboBox>(u"组合框时")->currentText(), QStringLiteral("23"));
        QCOMPARE(p.unit<QComboBox>(u"组合框秒")->currentText(), QStringLiteral("58"));
        QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(), QStringLiteral("我的铃声.mp3"));
    }

    void theKindChoosesTheDatePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("datePicker");
        QTest::newRow("临时提醒") << 0 << true;
        QTest::newRow("每天提醒") << 1 << false;
        QTest::newRow("每月提醒") << 2 << false;
    }
    void theKindChoosesTheDatePage() {
        QFETCH(int, kind);
        QFETCH(bool, datePicker);
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        // Starts from another kind so that choosing the wanted one is a real change: kind 2 starts
        // from 0, kind 0 from 1. Setting an index that is already current sends no change signal,
        // and nothing would be tested.
        p.type()->setCurrentIndex((kind + 1) % 3);
        // The first change has already moved the focus to the content box. Putting it back here
        // shows that the second change moves it as well.
        p.type()->setFocus();
        p.type()->setCurrentIndex(kind);
        QCOMPARE(p.unit<QStackedWidget>(u"高级选择夹提醒日期")->currentIndex(), kind);
        // The date picker is for one-time alarms alone and stays disabled under the other kinds.
        QCOMPARE(p.unit<QDateEdit>(u"日期框提醒")->isEnabled(), datePicker);
        QCOMPARE(focusName(), QStringLiteral("编辑框提醒内容"));
        if (kind == 1)
            QCOMPARE(p.unit<QLabel>(u"标签不需要设置日期")->text(),
                     QStringLiteral("不需要设置日期"));
        if (kind == 2) {
            QVERIFY(p.unit<QRadioButton>(u"单选框每月")->isChecked());
            p.unit<QRadioButton>(u"单选框月底前")->click();
            QCOMPARE(focusName(), QStringLiteral("编辑框月底前天"));
            p.unit<QRadioButton>(u"单选框每月")->click();
            QCOMPARE(focusName(), QStringLiteral("编辑框每月日"));
            // Digits only, two at most.
            auto* day = p.unit<QLineEdit>(u"编辑框每月日");
            // The letters and the space are dropped, 1 and 2 fill the box, and 3 and 4 no longer
            // fit, which leaves "12".
            QTest::keyClicks(day, QStringLiteral("a1 x234"));
            QCOMPARE(day->text(), QStringLiteral("12"));
        }
    }

    // Each kind stores its row as the list and the scheduler read it.
    void addingStoresEachKind() {
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        // Lies after the harness's clock of 1 January 2026, since a one-time alarm in the past
        // would be refused. The four times below all differ, because one time may not be used
        // twice even by different kinds.
        p.unit<QDateEdit>(u"日期框提醒")->setDate(QDate(2026, 10, 5));
        p.add(0, QStringLiteral("临时的"), QStringLiteral("08:30:00"));
        p.add(1, QStringLiteral("每天的"), QStringLiteral("08:00:00"));
        p.add(2, QStringLiteral("每月的"), QStringLiteral("09:00:00"), QStringLiteral("5"), true);
        p.add(2, QStringLiteral("月底的"), QStringLiteral("10:00:00"), QStringLiteral("03"), false);
        QVERIFY(log.shown().isEmpty());
        // The table gives the rows in the order they were added, while the list sorts them. So 月底的
        // with day "03" is listed before 每月的 with "05", although it was added later.
        const QList<AlarmEntry> rows = stored(h.fx.connection);
        QCOMPARE(rows, (QList<AlarmEntry>{
                           {QStringLiteral("临时提醒"), QStringLiteral("临时的"),
                            QStringLiteral("2026年10月05日"), QStringLiteral("08:30:00"), false},
                           {QStringLiteral("每天提醒"), QStringLiteral("每天的"), QString(),
                            QStringLiteral("08:00:00"), false},
                           {QStringLiteral("每月提醒"), QStringLiteral("每月的"),
                            QStringLiteral("05"), QStringLiteral("09:00:00"), true},
                           {QStringLiteral("每月提醒"), QStringLiteral("月底的"),
                            QStringLiteral("03"), QStringLiteral("10:00:00"), false}}));
        // Adding has to refresh the scheduler's cache too; an alarm that is only in the table
        // would be listed but would not ring until the next reload.
        QCOMPARE(
            QList<AlarmEntry>(h.scheduler().alarmCache().begin(), h.scheduler().alarmCache().end()),
            rows);
        // Listed by type, date, time.
        QCOMPARE(
            p.listed(),
            (QStringList{QStringLiteral("临时的|临时提醒"), QStringLiteral("每天的|每天提醒"),
                         QStringLiteral("月底的|每月提醒"), QStringLiteral("每月的|每月提醒")}));
    }

    // The day of a monthly alarm: 1 to 31 in either form, stored as the rules read it; N 0 to
    // 30; anything else refused with why, the box chosen for a new try, nothing stored.
    void theDayTable_data() {
        QTest::addColumn<bool>("dayOfMonth");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: refused
        // Gives 40 rows: 31 days typed plainly, and the nine below ten typed a second time with a
        // leading zero. Day 5 is tried as "5" and as "05", and both have to be stored as "05".
        for (int d = 1; d <= 31; ++d) {
            // Pads to two digits in base ten, so 5 becomes "05" and 12 stays "12".
            const QString two = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
            QTest::addRow("day %d", d) << true << QString::number(d) << two;
            if (d < 10) QTest::addRow("day %s", qPrintable(two)) << true << two << two;
        }
        // Both sides of the range: zero in either spelling, the first number past 31, and 99, the
        // largest that two digits can give.
        for (const char* bad : {"0", "00", "32", "45", "99"})
            QTest::addRow("day %s", bad) << true << QString::fromLatin1(bad) << QString();
        // Days before the month's end are stored as typed, without padding: "1" stays "1" and "03"
        // stays "03". Zero is allowed here, unlike for a day of the month.
        for (const char* n : {"0", "1", "03", "28", "30"})
            QTest::addRow("month end %s", n)
                << false << QString::fromLatin1(n) << QString::fromLatin1(n);
        // 31 is a good day of the month but one too many before its end, so the two forms need
        // separate limits.
        for (const char* bad : {"31", "45", "99"})
            QTest::addRow("month end %s", bad) << false << QString::fromLatin1(bad) << QString();
    }
    void theDayTable() {
        QFETCH(bool, dayOfMonth);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        p.add(2, QStringLiteral("进货"), QStringLiteral("08:00:00"), typed, dayOfMonth);
        const QString box =
            dayOfMonth ? QStringLiteral("编辑框每月日") : QStringLiteral("编辑框月底前天");
        if (stored.isEmpty()) {
            QCOMPARE(
                log.texts(),
                QStringList{dayOfMonth ? QStringLiteral("每月的日期请填写1到31之间的数字！")
                                       : QStringLiteral("月底前的天数请填写0到30之间的数字！")});
            QCOMPARE(focusName(), box);
            // The whole refused entry is selected, so the next key typed replaces it.
            QCOMPARE(h.page->findChild<QLineEdit*>(box)->selectedText(), typed);
            // The leading colons pick the function that reads the table; inside this test the name
            // alone means the fetched column.
            QVERIFY(::stored(h.fx.connection).isEmpty());
            return;
        }
        QVERIFY(log.shown().isEmpty());
        const QList<AlarmEntry> rows = ::stored(h.fx.connection);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].date, stored);
        QCOMPARE(rows[0].dayOfMonth, dayOfMonth);
    }

    // A one-time alarm must lie ahead: a moment already past (or this very second) is refused,
    // the box to change chosen; the next second is fine.
    void aPastOneTimeAlarmIsRefused_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("focus");  // empty: stored
        // The page is opened at 2026-01-01 08:09:07.
        QTest::newRow("yesterday, later in the day")
            << QDate(2025, 12, 31) << "23:00:00" << QStringLiteral("日期框提醒");
        // The time is a second later than the clock's, so comparing times alone would let it
        // through. The date is what has to change, and so the date box gets the focus.
        QTest::newRow("a year ago")
            << QDate(2025, 1, 1) << "08:09:08" << QStringLiteral("日期框提醒");
        // The date is today's and can stay; only a later time helps, so the focus goes to the hour
        // box.
        QTest::newRow("earlier today")
            << QDate(2026, 1, 1) << "08:00:00" << QStringLiteral("组合框时");
        // Equal counts as past, which puts the limit between this row and the next one.
        QTest::newRow("this second")
            << QDate(2026, 1, 1) << "08:09:07" << QStringLiteral("组合框时");
        QTest::newRow("the next second") << QDate(2026, 1, 1) << "08:09:08" << QString();
        // An earlier time on a later date is accepted, so date and time have to be compared as one
        // moment.
        QTest::newRow("tomorrow, earlier in the day")
            << QDate(2026, 1, 2) << "00:00:00" << QString();
    }
    void aPastOneTimeAlarmIsRefused() {
        QFETCH(QDate, date);
        QFETCH(QString, time);
        QFETCH(QString, focus);
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        // The date box itself has to accept past dates. If it moved yesterday up to today, 23:00
        // would lie ahead and the alarm would be stored.
        p.unit<QDateEdit>(u"日期框提醒")->setDate(date);
        p.add(0, QStringLiteral("进货"), time);
        if (focus.isEmpty()) {
            QVERIFY(log.shown().isEmpty());
            QCOMPARE(::stored(h.fx.connection).size(), 1);
            return;
        }
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("提醒时间已经过去了，请选择以后的日期和时间！")});
        QCOMPARE(log.shown()[0].icon, platform::Icon::Information);
        QCOMPARE(focusName(), focus);
        QVERIFY(::stored(h.fx.connection).isEmpty());
        QCOMPARE(p.content()->text(), QStringLiteral("进货"));  // nothing typed is lost
    }

    // The checks of 添加, in their order; each refusal leaves table and list as they were.
    void addingChecksInOrder_data() {
        QTest::addColumn<QList<AlarmEntry>>("existing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const AlarmEntry 进货{QStringLiteral("每天提醒"), QStringLiteral("进货"), QString(),
                              QStringLiteral("08:00:00"), false};
        const AlarmEntry 盘点{QStringLiteral("临时提醒"), QStringLiteral("盘点"),
                              QStringLiteral("2026年10月05日"), QStringLiteral("09:00:00"), false};
        const QString sameTime =
            QStringLiteral("当前时间已经被设置成提醒了，请不要在同一时间提醒两次！");
        QTest::newRow("no content")
            << QList<AlarmEntry>{} << 1 << QString() << QStringLiteral("08:00:00")
            << QStringLiteral("请先填写提醒内容！") << QStringLiteral("编辑框提醒内容");
        // The one-time alarm would be for today at 08:00, which is already past at 08:09:07. The
        // message about the used time is expected all the same, so the search for duplicates has
        // to come before the check for past moments.
        QTest::newRow("the same time, another kind")
            << QList<AlarmEntry>{进货} << 0 << QStringLiteral("别的") << QStringLiteral("08:00:00")
            << sameTime << QStringLiteral("组合框时");
        QTest::newRow("the same time, monthly")
            << QList<AlarmEntry>{进货} << 2 << QStringLiteral("别的") << QStringLiteral("08:00:00")
            << sameTime << QStringLiteral("组合框时");
        // The time is free here, so only the content can be the reason for the refusal.
        QTest::newRow("the same content at another time")
            << QList<AlarmEntry>{进货} << 1 << QStringLiteral("进货") << QStringLiteral("09:30:00")
            << QStringLiteral("提醒内容请不要重复！") << QStringLiteral("编辑框提醒内容");
        // Alarm by alarm: the first one's time comes before the second one's content.
        QTest::newRow("time of the first before content of the second")
            << QList<AlarmEntry>{盘点, 进货} << 1 << QStringLiteral("进货")
            << QStringLiteral("09:00:00") << sameTime << QStringLiteral("组合框时");
        // 盘点 matches by content and 进货 by time. 盘点 comes first, so the content is reported.
        // Checking all times first and all contents afterwards would give the other message.
        QTest::newRow("content of the first before time of the second")
            << QList<AlarmEntry>{盘点, 进货} << 1 << QStringLiteral("盘点")
            << QStringLiteral("08:00:00") << QStringLiteral("提醒内容请不要重复！")
            << QStringLiteral("编辑框提醒内容");
        // The content differs by a trailing space and the time by one second. Neither may be
        // trimmed or rounded into a match, so the alarm is stored.
        QTest::newRow("texts are compared exactly")
            << QList<AlarmEntry>{进货} << 1 << QStringLiteral("进货 ") << QStringLiteral("08:00:01")
            << QString() << QString();
    }
    void addingChecksInOrder() {
        QFETCH(QList<AlarmEntry>, existing);
        QFETCH(int, kind);
        QFETCH(QString, content);
        QFETCH(QString, time);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MessageLog log;
        AlarmHarness h;
        // Written straight into the table, before the page starts, so the alarms are loaded like
        // those of an earlier run and do not pass the checks under test.
        for (const AlarmEntry& a : existing) h.store(a);
        open(h);
        Page p(h);
        const QStringList before = p.listed();
        // The day is a valid one and only the monthly rows use it, so it cannot be the cause of a
        // refusal.
        p.add(kind, content, time, QStringLiteral("12"));
        if (message.isEmpty()) {
            QVERIFY(log.shown().isEmpty());
            QCOMPARE(stored(h.fx.connection).size(), existing.size() + 1);
            return;
        }
        QCOMPARE(log.texts(), QStringList{message});
        QCOMPARE(log.shown()[0].caption, QStringLiteral("信息："));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Information);
        QCOMPARE(focusName(), focus);
        if (message == u"提醒内容请不要重复！") QCOMPARE(p.content()->selectedText(), content);
        QCOMPARE(stored(h.fx.connection), existing);
        QCOMPARE(p.listed(), before);
    }

    void anEmptyDayIsFocusedWithoutAMessage_data() {
        QTest::addColumn<bool>("dayOfMonth");
        QTest::addColumn<QString>("box");
        QTest::newRow("每月") << true << QStringLiteral("编辑框每月日");
        QTest::newRow("月底前") << false << QStringLiteral("编辑框月底前天");
    }
    // An empty box is treated differently from a wrong number: the focus alone shows what is
    // missing, and still nothing is stored.
    void anEmptyDayIsFocusedWithoutAMessage() {
        QFETCH(bool, dayOfMonth);
        QFETCH(QString, box);
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        p.add(2, QStringLiteral("进货"), QStringLiteral("08:00:00"), QString(), dayOfMonth);
        QVERIFY(log.shown().isEmpty());
        QCOMPARE(focusName(), box);
        QVERIFY(stored(h.fx.connection).isEmpty());
        QVERIFY(p.listed().isEmpty());
    }

    void anAlarmThatCannotBeStoredIsTold() {
        MessageLog log;
        AlarmHarness h;
        // The trigger makes SQLite abort each insert into the table with a text of its own, so the
        // test can tell whether the database's reason reaches the message shown to the user.
        QVERIFY(h.fx.connection.ExecuteSql(
            QStringLiteral("create trigger 不许 before insert on 闹钟 begin select raise(abort, "
                           "'磁盘已满'); end")));
        open(h);
        Page p(h);
        p.add(1, QStringLiteral("进货"), QStringLiteral("08:00:00"));
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts()[0].startsWith(QStringLiteral("闹钟未能保存：")));
        QVERIFY(log.texts()[0].contains(QStringLiteral("磁盘已满")));
        // A row may appear in the list only once it is stored, or the page would show an alarm
        // that never rings.
        QVERIFY(p.listed().isEmpty());
        QCOMPARE(p.content()->text(), QStringLiteral("进货"));  // nothing the user typed is lost
    }

    // What a left click on an alarm shows: its description in red, 50 pixels right of the
    // pointer.
    void theDescriptionOfAClickedAlarm_data() {
        QTest::addColumn<AlarmEntry>("alarm");
        QTest::addColumn<QString>("description");
        // Holds an apostrophe, double quotes and markup at once, so each kind of row also tests
        // the lookup and the display with awkward text.
        const QString c = QStringLiteral("老王's \"货\" <b>x</b>");
        QTest::newRow("one-time")
            << AlarmEntry{QStringLiteral("临时提醒"), c, QStringLiteral("2026年10月05日"),
                          QStringLiteral("08:30:00"), false}
            << QStringLiteral("提醒内容：") + c +
                   QStringLiteral("\r\n提醒时间：2026年10月05日 08:30:00\r\n提醒类型：临时提醒");
        QTest::newRow("daily") << AlarmEntry{QStringLiteral("每天提醒"), c, QString(),
                                             QStringLiteral("08:00:00"), false}
                               << QStringLiteral("提醒内容：") + c +
                                      QStringLiteral(
                                          "\r\n提醒时间：每天08:00:00\r\n提醒类型：每天提醒");
        QTest::newRow("day of month")
            << AlarmEntry{QStringLiteral("每月提醒"), c, QStringLiteral("15"),
                          QStringLiteral("08:00:00"), true}
            << QStringLiteral("提醒内容：") + c +
                   QStringLiteral("\r\n提醒时间：每月15日08:00:00\r\n提醒类型：每月提醒");
        // The unpadded "3" appears in the description exactly as it is stored.
        QTest::newRow("month end")
            << AlarmEntry{QStringLiteral("每月提醒"), c, QStringLiteral("3"),
                          QStringLiteral("08:00:00"), false}
            << QStringLiteral("提醒内容：") + c +
                   QStringLiteral("\r\n提醒时间：每月底前3天 08:00:00\r\n提醒类型：每月提醒");
        // Counted at two bytes for a Chinese character, 第十五 has six bytes; the last four are 十五.
        // The day box takes digits only, so such a row can come only from outside the page.
        QTest::newRow("a longer day keeps its last four bytes")
            << AlarmEntry{QStringLiteral("每月提醒"), c, QStringLiteral("第十五"),
                          QStringLiteral("08:00:00"), true}
            << QStringLiteral("提醒内容：") + c +
                   QStringLiteral("\r\n提醒时间：每月十五日08:00:00\r\n提醒类型：每月提醒");
    }
    void theDescriptionOfAClickedAlarm() {
        QFETCH(AlarmEntry, alarm);
        QFETCH(QString, description);
        MessageLog log;
        AlarmHarness h;
        // Goes past the page's own checks, so rows can be described that could not be entered
        // there.
        h.store(alarm);
        open(h);
        Page p(h);
        QVERIFY(!p.balloon()->isVisible());
        const QPoint pointer = p.clickRow(alarm.content);
        QVERIFY(p.balloon()->isVisible());
        // The balloon's own text keeps the user's words unescaped. The escaping is checked further
        // down, on the label that draws them.
        QCOMPARE(p.balloon()->text(), QStringLiteral("<font color=red>") + description);
        QCOMPARE(p.balloon()->anchor(), pointer + QPoint(50, 0));
        // The user's words are shown as typed, never read as markup.
        const QString html =
            p.balloon()->findChild<QLabel*>(QStringLiteral("标签气球文字"))->text();
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")), qPrintable(html));
        QVERIFY(html.startsWith(QStringLiteral("<font color=\"red\">")));
        QVERIFY(log.shown().isEmpty());
    }

    void noBalloonWithoutSelectionOrRow() {
        MessageLog log;
        AlarmHarness h;
        h.store({QStringLiteral("每天提醒"), QStringLiteral("进货"), QString(),
                 QStringLiteral("08:00:00"), false});
        open(h);
        Page p(h);
        // A click below the rows selects nothing.
        QTest::mouseClick(p.list()->viewport(), Qt::LeftButton, {},
                          QPoint(10, p.list()->viewport()->height() - 3));
        QVERIFY(!p.balloon()->isVisible());
        // Gone from the table since the list was filled.
        QVERIFY(h.fx.connection.ExecuteSql(QStringLiteral("delete from 闹钟")));
        // The row is still in the list, which is not refilled when the table changes elsewhere.
        // The description comes from the table at the time of the click, so there is nothing to
        // show.
        p.clickRow(QStringLiteral("进货"));
        QVERIFY(!p.balloon()->isVisible());
    }

    void deleting() {
        MessageLog log;
        AlarmHarness h;
        const QString c = QStringLiteral("老王's 货");
        h.store({QStringLiteral("每天提醒"), c, QString(), QStringLiteral("08:00:00"), false});
        h.store({QStringLiteral("每天提醒"), QStringLiteral("留下"), QString(),
                 QStringLiteral("09:00:00"), false});
        open(h);
        Page p(h);
        // Nothing is selected yet, so this has to end in a warning and not in the question.
        p.click(u"按钮删除闹钟");
        QCOMPARE(log.texts(), QStringList{QStringLiteral("请先选择需要删除的提醒设置！")});
        QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
        QCOMPARE(log.shown()[0].caption, QStringLiteral("信息："));
        QCOMPARE(stored(h.fx.connection).size(), 2);
        log.clear();

        // It asks first; Enter keeps the alarm, and so does 否.
        p.select(c);
        // No answer is queued for this question, so the default one applies, as it would for
        // Enter.
        p.click(u"按钮删除闹钟");
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("确定要删除提醒“") + c + QStringLiteral("”吗？")});
        QCOMPARE(log.shown()[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(log.shown()[0].defaultAnswer, platform::Answer::No);
        QCOMPARE(log.shown()[0].caption, QStringLiteral("信息："));
        QCOMPARE(stored(h.fx.connection).size(), 2);
        // An answer has to be queued before the click, because the question is asked and settled
        // while the click is being handled.
        log.answerNext(platform::Answer::No);
        p.click(u"按钮删除闹钟");
        QCOMPARE(stored(h.fx.connection).size(), 2);
        QCOMPARE(p.listed().size(), 2);
        log.clear();

        log.answerNext(platform::Answer::Yes);
        p.click(u"按钮删除闹钟");
        // Only the question was shown; a successful deletion gives no further message.
        QCOMPARE(log.shown().size(), 1);
        QCOMPARE(p.listed(), QStringList{QStringLiteral("留下|每天提醒")});
        QCOMPARE(h.rows(c), 0);
        // The alarm has to leave the scheduler's cache as well, or it would still ring although it
        // is gone from the list.
        QCOMPARE(h.scheduler().alarmCache().size(), size_t(1));
        // No other row is left chosen for the next 删除.
        QVERIFY(p.list()->selectedItems().isEmpty());
        log.clear();
        // A second click must warn again. If the selection had slid to the neighbouring row, 留下
        // would be the next alarm up for deletion.
        p.click(u"按钮删除闹钟");
        QCOMPARE(log.texts(), QStringList{QStringLiteral("请先选择需要删除的提醒设置！")});
        QCOMPARE(h.rows(QStringLiteral("留下")), 1);
        log.clear();
        // The time is free again.
        p.add(1, QStringLiteral("新的"), QStringLiteral("08:00:00"));
        QVERIFY(log.shown().isEmpty());
        QCOMPARE(h.rows(QStringLiteral("新的")), 1);
    }

    void anApostropheIsLikeAnyOtherCharacter() {
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        // Follows one text with quotes and SQL in it through adding, the lookup on a click, the
        // duplicate check and deleting. It has to remain a plain value in all four; pasted into a
        // statement, its apostrophe would end the literal.
        const QString c = QStringLiteral("it's 老王的'货'; drop table 闹钟;--");
        p.add(1, c, QStringLiteral("08:00:00"));
        QCOMPARE(p.listed(), QStringList{c + QStringLiteral("|每天提醒")});
        p.clickRow(c);
        QCOMPARE(p.balloon()->text(),
                 QStringLiteral("<font color=red>提醒内容：") + c +
                     QStringLiteral("\r\n提醒时间：每天08:00:00\r\n提醒类型：每天提醒"));
        // Uses another time, so the duplicate content is the only thing left to refuse.
        p.add(1, c, QStringLiteral("09:00:00"));
        QCOMPARE(log.texts(), QStringList{QStringLiteral("提醒内容请不要重复！")});
        p.select(c);
        log.answerNext(platform::Answer::Yes);
        p.click(u"按钮删除闹钟");
        QVERIFY(p.listed().isEmpty());
        QCOMPARE(h.rows(c), 0);
    }

    // Each switch is stored the moment it is clicked.
    void theChimeSwitches() {
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        auto* chime = p.unit<QCheckBox>(u"选择框是否提醒");
        auto* sound = p.unit<QCheckBox>(u"选择框是否声音");
        QCOMPARE(chime->text(), QStringLiteral("是否报时"));
        QCOMPARE(sound->text(), QStringLiteral("声音提示(默认声音)"));
        QVERIFY(chime->isChecked() && sound->isChecked() && sound->isEnabled());
        chime->click();
        QVERIFY(!h.fx.settings->chime());
        QVERIFY(!sound->isEnabled());
        // Switching the chime off disables the sound switch but leaves its tick, so the user's
        // choice is back when the chime is switched on again.
        QVERIFY(sound->isChecked());
        QVERIFY(h.fx.settings->chimeSound());  // its own state stays
        // A second settings object on the same connection. What load() gives it comes from the
        // database, so it shows that a click was stored and not merely remembered in memory.
        db::GeneralSettings reread(h.fx.connection);
        QVERIFY(reread.load());
        QVERIFY(!reread.chime());
        QVERIFY(reread.chimeSound());
        // The chime goes on again first, because a disabled button ignores click() and the sound
        // switch could not be changed.
        chime->click();
        QVERIFY(sound->isEnabled());
        sound->click();
        QVERIFY(reread.load());
        QVERIFY(reread.chime());
        QVERIFY(!reread.chimeSound());
        QVERIFY(log.shown().isEmpty());

        // A switch that cannot be stored is told; it still holds for this run.
        QVERIFY(h.fx.connection.ExecuteSql(QStringLiteral(
            "create trigger 不许 before update on 设置 begin select raise(abort, '只读'); end")));
        chime->click();
        QCOMPARE(log.texts().size(), 1);
        QVERIFY(log.texts()[0].startsWith(QStringLiteral("设置未能保存")));
        // The value in memory changes although the update was refused, so the switch on the page
        // and the behaviour of this run still agree.
        QVERIFY(!h.fx.settings->chime());
    }

    void storedSwitchesAreLoaded() {
        MessageLog log;
        AlarmHarness h;
        // Set before the start, because the page takes the state of its switches from the settings
        // while it loads.
        QVERIFY(h.fx.settings->setChime(false));
        QVERIFY(h.fx.settings->setChimeSound(true));
        h.start(at(2026, 1, 1, 8, 0, 0));
        Page p(h);
        QVERIFY(!p.unit<QCheckBox>(u"选择框是否提醒")->isChecked());
        QVERIFY(p.unit<QCheckBox>(u"选择框是否声音")->isChecked());
        QVERIFY(!p.unit<QCheckBox>(u"选择框是否声音")->isEnabled());
        // The date box holds the clock's day after the start alone; shown() has not been called in
        // this test.
        QCOMPARE(p.unit<QDateEdit>(u"日期框提醒")->date(), QDate(2026, 1, 1));
    }

    // A ring file gone since it was chosen: said once at start, and the built-in ring is used.
    void aRingFileGoneIsToldAtStart() {
        MessageLog log;
        AlarmHarness h;
        const QString gone = h.fx.dir.filePath(QStringLiteral("gone.mp3"));
        // Only the path is stored and no file is made, which is the same to the program as a file
        // deleted after it was chosen.
        QVERIFY(h.fx.settings->setRingFilePath(gone));
        open(h);
        // Exactly one message, although open() both starts the feature and shows the page.
        QCOMPARE(log.texts(), QStringList{QStringLiteral("闹铃MP3文件：") + gone +
                                          QStringLiteral(" 不存在，软件将使用默认铃声！")});
        QCOMPARE(log.shown()[0].caption, QStringLiteral("信息："));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Information);
        // An empty path stands for the built-in ring. It is stored as well, so the message does
        // not come back at the next start.
        QCOMPARE(h.fx.settings->ringFilePath(), QString());
        db::GeneralSettings reread(h.fx.connection);
        QVERIFY(reread.load());
        QCOMPARE(reread.ringFilePath(), QString());
        QCOMPARE(Page(h).unit<QLineEdit>(u"编辑框声音文件")->text(),
                 QStringLiteral("茉莉花.mid (默认铃声)"));
    }

    void choosingTheRing() {
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        const QString desktop = home.filePath(QStringLiteral("桌面"));
        const QString file = writeRing(QStringLiteral("春天 的.mp3"), kMp3);

        // Cancelled: nothing changes, but every sound stops.
        p.click(u"按钮添加声音");
        // One dialog is reused: the pointer fetched here also serves after the second click on the
        // button below.
        auto* dialog = p.unit<QFileDialog>(u"通用对话框");
        QVERIFY(dialog->isVisible());
        // Windows names the desktop folder itself, and no variable moves it to the test's own.
        const QString shown =
            QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
                ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                : desktop;
        // Canonical paths resolve symbolic links, so two spellings of the same folder compare
        // equal.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(shown).canonicalPath());
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("声音文件(*.mp3 *.wav *.mid *.midi)"),
                              QStringLiteral("MP3文件(*.mp3)"), QStringLiteral("WAV文件(*.wav)"),
                              QStringLiteral("MIDI文件(*.mid *.midi)")}));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("mp3"));
        dialog->reject();
        // The count runs on through the test: 1 after cancelling, 2 after choosing, 3 after going
        // back to the built-in ring.
        QCOMPARE(h.sound().stopCount, 1);
        QVERIFY(h.sound().played.empty());
        QCOMPARE(h.fx.settings->ringFilePath(), QString());
        QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(),
                 QStringLiteral("茉莉花.mid (默认铃声)"));
        QVERIFY(!p.unit<QPushButton>(u"按钮默认声音")->isEnabled());

        // Chosen: every sound stops, it is tried out for a few seconds, and once it plays its
        // name shows and its path is stored.
        p.click(u"按钮添加声音");
        QVERIFY(dialog->isVisible());
        dialog->selectFile(file);
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's open button does
        QCOMPARE(h.sound().stopCount, 2);
        QCOMPARE(h.sound().played,
                 (std::vector<SilentSound::Request>{{SilentSound::Sound::RingFile, file}}));
        // The trial has to have a limit, here at most ten seconds; without one a long file would
        // keep playing after it was chosen.
        QVERIFY(h.sound().lastMaxMs > 0 && h.sound().lastMaxMs <= 10000);
        // The file is taken only after it has started to play, and that news comes later through
        // the event loop, so the test has to wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(p.unit<QLineEdit>(u"编辑框声音文件")->text(),
                                  QStringLiteral("春天 的.mp3"), 60000);
        QCOMPARE(QFileInfo(h.fx.settings->ringFilePath()).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        db::GeneralSettings reread(h.fx.connection);
        QVERIFY(reread.load());
        QCOMPARE(reread.ringFilePath(), h.fx.settings->ringFilePath());
        QVERIFY(log.shown().isEmpty());

        // And back to the built-in ring.
        QVERIFY(p.unit<QPushButton>(u"按钮默认声音")->isEnabled());
        p.click(u"按钮默认声音");
        QCOMPARE(h.fx.settings->ringFilePath(), QString());
        // Loads again into the same object; its values date from the last load, so without this it
        // would still give the chosen file.
        QVERIFY(reread.load());
        QCOMPARE(reread.ringFilePath(), QString());
        QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(),
                 QStringLiteral("茉莉花.mid (默认铃声)"));
        QVERIFY(!p.unit<QPushButton>(u"按钮默认声音")->isEnabled());
        QCOMPARE(h.sound().stopCount, 3);
    }

    // MIDI, WAV and MP3 files are taken once they play; a file that cannot play is refused with
    // why, at once when that shows in the file, else when the player says so, and the ring
    // stays as it was.
    void chosenRings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("playerSays");  // why the player cannot play it, if it cannot
        QTest::addColumn<QString>("refusal");     // empty: taken
        QTest::newRow("MIDI") << "茉莉.mid" << platform::defaultRingMidi() << QString()
                              << QString();
        QTest::newRow("WAV") << "叮.wav" << platform::chimeWave() << QString() << QString();
        QTest::newRow("MP3") << "歌.mp3" << kMp3 << QString() << QString();
        // The content decides and not the ending: these bytes match none of the known kinds, so
        // the file is refused before it is played.
        QTest::newRow("text named .mp3")
            << "bogus.mp3" << QByteArray("not a sound") << QString()
            << QStringLiteral(
                   "铃声文件“bogus.mp3”无法播放：这不是MP3、WAV或MIDI声音文件。\r\n"
                   "铃声没有改变。");
        QTest::newRow("empty") << "空.wav" << QByteArray() << QString()
                               << QStringLiteral(
                                      "铃声文件“空.wav”无法播放：文件是空的。\r\n"
                                      "铃声没有改变。");
        // These bytes pass the check of the file, so the refusal can come only from the player,
        // and its reason has to appear in the message.
        QTest::newRow("damaged MP3")
            << "坏.mp3" << kMp3 << QStringLiteral("文件已损坏，或格式无法播放")
            << QStringLiteral(
                   "铃声文件“坏.mp3”无法播放：文件已损坏，或格式无法播放。\r\n"
                   "铃声没有改变。");
    }
    void chosenRings() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, playerSays);
        QFETCH(QString, refusal);
        MessageLog log;
        AlarmHarness h;
        open(h);
        Page p(h);
        const QString before = writeRing(QStringLiteral("原来的.wav"), platform::chimeWave());
        // Starts with a ring of the user's own rather than the built-in one, so a refusal that
        // fell back to the default would be noticed.
        QVERIFY(h.fx.settings->setRingFilePath(before));
        const QString file = writeRing(name, bytes);
        // Has to be set before the trial starts, since the silent player looks there for files it
        // should report as unplayable.
        if (!playerSays.isEmpty()) h.sound().failing.insert(file, playerSays);
        // Enters after the dialog, at the point where a chosen path is tried, so the rows need no
        // file dialog.
        p.page().TryRingFile(file);
        if (refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(h.fx.settings->ringFilePath(), file, 60000);
            QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(), name);
            QVERIFY(log.shown().isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(log.texts(), QStringList{refusal}, 60000);
            QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
            QCOMPARE(h.fx.settings->ringFilePath(), before);
            QCOMPARE(p.unit<QLineEdit>(u"编辑框声音文件")->text(), QStringLiteral("原来的.wav"));
        }
        // Tried only when nothing in the file stops it.
        QCOMPARE(h.sound().played.size(),
                 size_t(playerSays.isEmpty() && !refusal.isEmpty() ? 0 : 1));

        // When the alarm rings, the ring then stored is what plays.
        h.store({QStringLiteral("每天提醒"), QStringLiteral("进货"), QString(),
                 QStringLiteral("08:09:10"), false});
        // The row was written past the page, so the scheduler does not know of it until its cache
        // is read again.
        h.scheduler().ReloadAlarmCache();
        // Forgets the trial playback, so the comparison below sees only what the alarm itself asks
        // for.
        h.sound().played.clear();
        h.tickAt(at(2026, 1, 1, 8, 9, 10));
        QCOMPARE(h.sound().played,
                 (std::vector<SilentSound::Request>{
                     {SilentSound::Sound::RingFile, refusal.isEmpty() ? file : before}}));
    }

    // Today's date on the page follows the clock past midnight.
    void todayFollowsMidnight() {
        MessageLog log;
        AlarmHarness h;
        // One second before the end of a month, so day and month both have to change on the next
        // tick.
        open(h, at(2026, 1, 31, 23, 59, 59));
        Page p(h);
        QCOMPARE(p.unit<QLabel>(u"透明标签今天日期")->text(),
                 QStringLiteral("今天:2026年01月31日"));
        // Only the scheduler's tick runs here. The page is not shown again, so the label has to
        // follow the tick itself.
        h.tickAt(at(2026, 2, 1, 0, 0, 0));
        QCOMPARE(p.unit<QLabel>(u"透明标签今天日期")->text(),
                 QStringLiteral("今天:2026年02月01日"));
    }

    // Alarm texts are held to a sane length where they are typed; a huge one stored by another
    // program is listed, described and deleted cut to a line, the row still found by its whole
    // text.
    void longAlarmTexts() {
        MessageLog log;
        AlarmHarness h;
        const QString huge = QString(5 * 1024 * 1024, QChar(u'货'));
        h.store({QStringLiteral("每天提醒"), huge, QString(), QStringLiteral("07:00:00"), false});
        open(h);
        Page p(h);
        // Arrives as one insertion 50 characters over the limit; the first part is kept up to the
        // limit and the rest dropped, not the whole text refused.
        p.type(p.content(), QString(alarms::kContentLimit + 50, QChar(u'长')));
        QCOMPARE(p.content()->text(), QString(alarms::kContentLimit, QChar(u'长')));

        // The limit applies to the text alone. The ellipsis comes on top, so a cut text is one
        // character longer than the limit.
        const QString shown = QString(alarms::kContentLimit, QChar(u'货')) + QStringLiteral("…");
        QCOMPARE(p.listed(), QStringList{shown + QStringLiteral("|每天提醒")});
        p.clickRow(shown);
        QVERIFY(p.balloon()->isVisible());
        // Leaves room for the cut content together with the colour tag and the lines for time and
        // type, but not for the stored text of more than five million characters.
        QVERIFY(p.balloon()->text().size() < 400);
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
            p.balloon()->frameGeometry()));
        log.answerNext(platform::Answer::Yes);
        p.click(u"按钮删除闹钟");
        QCOMPARE(log.texts(),
                 QStringList{QStringLiteral("确定要删除提醒“") + shown + QStringLiteral("”吗？")});
        QVERIFY(p.listed().isEmpty());
        // The list knows the row by its cut text, yet the table matches only the full one. The
        // table can be empty only if the deletion used the full text.
        QVERIFY(stored(h.fx.connection).isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(AlarmPageTest)
#include "test_alarm_page.moc"
