/*
 * Opens a real clock window on a database made from the template and checks what it shows, where
 * it stands, how it draws and what it writes back. The fixture is built anew for each test and
 * carries the database and the fake clock, so time moves only when a test moves it. A test that
 * needs another row changes it first and makes the window afterwards, because the window takes its
 * look, place and lock from the row as it opens. Stored values are read back through the fixture's
 * own connection, and drawing is judged by grabbing the window and comparing brightness pixel by
 * pixel.
 */
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <climits>

#include "deskclock/ui/ClockWindow.h"
#include "deskclock/ui/EffectLabel.h"
#include "platform/PositionKeeper.h"
#include "platform/ui/WindowPlacement.h"
#include "support/FeatureFixture.h"
#include "support/MessageLog.h"

using namespace Qt::StringLiterals;
using deskclock::ClockWindow;
using deskclock::EffectLabel;
using deskclock::LookPart;
using deskclock::TextEffect;

namespace {

// The row as another connection reads it.
QVariant stored(db::Database& db, const QString& column) {
    // The column name is joined into the statement because a placeholder can stand only for a
    // value, not for a name. The callers pass fixed names.
    db::RecordSet rs = db.OpenRecordSet(u"select "_s + column + u" from 显示时间"_s);
    // Without a row the result is an invalid QVariant, which reads as an empty string or 0 and so
    // matches none of the values the tests expect.
    return rs.IsEof() ? QVariant() : rs.ReadColumn(0);
}

// A mouse event at `global` on the screen, as the window system delivers it while the window
// moves under the pointer.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint global,
               Qt::MouseButtons held) {
    // The local position is worked out from the screen position at the moment of sending. With the
    // window at 20, 30 the screen point 30, 40 is 10, 10 inside it; once the window has followed
    // the pointer, the same screen point has another local position.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held,
                  Qt::NoModifier);
    // The handler has run to its end when this returns, so a test can check the window at once.
    // The event stays on the stack because sendEvent does not take it over.
    QCoreApplication::sendEvent(w, &e);
}

// The weights add up to 1, so the result runs from 0 to 255 and a grey keeps its own value: 0x62
// gives 98, while full yellow gives about 226.
double luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// How many pixels of `image` stand clearly apart from `background`.
int contrastingPixels(const QImage& image, const QColor& background) {
    const double bg = luma(background.rgb());
    int n = 0;
    // Only a difference of more than 60 counts, which leaves out the faint edges of smoothed
    // letters. On the grey of 98 a pixel must be darker than 38 or lighter than 158.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(luma(image.pixel(x, y)) - bg) > 60) ++n;
    return n;
}

// The pixels of `image` that stand clearly apart from `background`.
QList<QPoint> inkOf(const QImage& image, const QColor& background) {
    const double bg = luma(background.rgb());
    // The same limit as in contrastingPixels, but the places are kept. They count from the corner
    // of the grabbed image, so two lists can be compared only when both images were grabbed from
    // the same rectangle.
    QList<QPoint> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(luma(image.pixel(x, y)) - bg) > 60) ink << QPoint(x, y);
    return ink;
}

// How far the farthest pixel of `ink` lies from the nearest pixel of `text` (in whole pixels,
// across or along).
int farthestFrom(const QList<QPoint>& ink, const QList<QPoint>& text) {
    // For each ink pixel the nearest text pixel is sought, and the largest of these distances
    // wins. Ink at 5, 5 with text at 3, 4 lies max(2, 1) = 2 away. Without ink the answer is 0.
    int farthest = 0;
    for (const QPoint& p : ink) {
        // Stays at INT_MAX when there is no text pixel, so an empty drawing of the text fails a
        // limit instead of passing it.
        int nearest = INT_MAX;
        for (const QPoint& t : text)
            nearest = std::min(nearest, std::max(std::abs(p.x() - t.x()), std::abs(p.y() - t.y())));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

}  // namespace

// The clock window on a real database made from the template, under the fake clock.
class TestClockWindow : public QObject {
    Q_OBJECT
private:
    // The windows are made with this fixture's clock and database path. They are locals of the
    // tests and are gone before cleanup() drops the fixture.
    std::unique_ptr<testsupport::FeatureFixture> fx_;

    void setRow(const QString& assignments, const QVariantList& params = {}) {
        // There is no where clause, so the whole table is updated. Values that need quoting go
        // through params, in the order of the question marks.
        QVERIFY(fx_->connection.ExecuteSql(u"update 显示时间 set "_s + assignments, params));
    }
    std::unique_ptr<ClockWindow> makeWindow() {
        // The window is given the path, not the fixture's connection, so a value that stored()
        // finds has really reached the database.
        auto w = std::make_unique<ClockWindow>(fx_->dbPath, fx_->clock());
        w->show();
        return w;
    }
    static EffectLabel* label(ClockWindow& w, const char16_t* name) {
        // Gives null when no EffectLabel bears the name. The first test checks the three names
        // that the others look up here.
        return w.findChild<EffectLabel*>(QString::fromUtf16(name));
    }

private Q_SLOTS:
    void init() {
        fx_ = std::make_unique<testsupport::FeatureFixture>();
        // The 300 ms are needed: showsTheTextsOfTheClock() derives the wait until the next full
        // second from them.
        fx_->clock().time = QDateTime(QDate(2011, 10, 1), QTime(9, 5, 3, 300));
    }
    void cleanup() { fx_.reset(); }

    void isAFramelessToolWindowWithNamedLines() {
        auto w = makeWindow();
        QCOMPARE(w->windowTitle(), u"澜舟时钟"_s);
        QCOMPARE(w->objectName(), u"时钟窗口"_s);
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        // A tool window has no taskbar entry.
        QCOMPARE(w->windowType(), Qt::Tool);
        QVERIFY(w->databaseOpen());
        for (const char16_t* name : {u"标签时间", u"透明标签星期", u"透明标签农历"})
            QVERIFY2(label(*w, name), qPrintable(QString::fromUtf16(name)));
        // Lower bounds only, since wide or tall installed fonts make the window larger.
        QVERIFY(w->size().width() >= 285 && w->size().height() >= 33);
    }

    void showsTheTextsOfTheClock() {
        auto w = makeWindow();
        // Nothing has refreshed the texts yet, so opening the window must have filled them in.
        QCOMPARE(label(*w, u"标签时间")->text(), u"09:05:03"_s);
        QCOMPARE(label(*w, u"透明标签星期")->text(), u"星期六 2011年10月01日"_s);
        QCOMPARE(label(*w, u"透明标签农历")->text(), u"农 历：2011年09月05日"_s);
        // The refresh comes at the start of the next second of the clock.
        const auto* timer = w->findChild<QTimer*>(u"时钟"_s);
        QVERIFY(timer && timer->isActive());
        // The clock stands at 3.300 s, so 1000 - 300 = 700 ms remain. A fixed interval of 1000
        // would show each second 0.3 s late.
        QCOMPARE(timer->interval(), 700);

        struct Case {
            QDateTime at;
            const char16_t* time;
            const char16_t* week;
            const char16_t* lunar;
        };
        const Case cases[] = {
            {QDateTime(QDate(2010, 1, 13), QTime(23, 59, 59)), u"23:59:59",
             u"星期三 2010年01月13日", u"农 历：2009年11月29日"},
            {QDateTime(QDate(2023, 3, 21), QTime(13, 0, 0)), u"13:00:00", u"星期二 2023年03月21日",
             u"农 历：2023年02月30日"},
            {QDateTime(QDate(2011, 2, 3), QTime(0, 0, 0)), u"00:00:00", u"星期四 2011年02月03日",
             u"农 历：2011年01月01日"},
        };
        // The cases cover the last second of a day, midnight, a lunar year behind the solar one, a
        // lunar new year, and a 30th day of a second month. That last one exists in no Gregorian
        // year, so a lunar date cannot be held as a QDate.
        for (const Case& c : cases) {
            fx_->clock().time = c.at;
            // Called directly, so the test does not wait for the timer to notice that the clock
            // was moved.
            w->RefreshClockTexts();
            QCOMPARE(label(*w, u"标签时间")->text(), QString::fromUtf16(c.time));
            QCOMPARE(label(*w, u"透明标签星期")->text(), QString::fromUtf16(c.week));
            QCOMPARE(label(*w, u"透明标签农历")->text(), QString::fromUtf16(c.lunar));
        }
    }

    void readsThePlaceAsNumbersTruncated_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QPoint>("wanted");
        // Cut off, not rounded to 13.
        QTest::newRow("12.9 gives 12") << u"12.9"_s << u"40"_s << QPoint(12, 40);
        QTest::newRow("-5 stays -5") << u"-5"_s << u"-5"_s << QPoint(-5, -5);
        // Text that does not begin with a number and empty text both count as 0.
        QTest::newRow("not numbers") << u"左"_s << QString() << QPoint(0, 0);
        // Reading stops at the first character that is no digit, and a leading space is skipped.
        QTest::newRow("leading number") << u"100px"_s << u" 7"_s << QPoint(100, 7);
    }
    void readsThePlaceAsNumbersTruncated() {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QPoint, wanted);
        setRow(u"当前横向位置=?, 当前竖向位置=?"_s, {left, top});
        auto w = makeWindow();
        // This is the place as the row has it, before any correction: -5, -5 is kept here although
        // the window itself is put on the screen.
        QCOMPARE(w->wantedPosition(), wanted);
        // It opens where it was, moved only as far as it takes to lie on the screen.
        QCOMPARE(w->pos(), platform::PlaceOnScreen(wanted, w->size()));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w->geometry()));
        // Placing the window is not a move of the user's.
        QCoreApplication::processEvents();
        // The move events of the opening have been delivered by now. If they counted as a move,
        // opening the window would overwrite a row of -5 with the corrected place.
        QVERIFY(!w->findChild<platform::PositionKeeper*>()->hasPending());
    }

    void appliesTheRow() {
        // Quotes, a comma and a comment mark in one font name: it must come through the database
        // and the font code as a single piece.
        const QString odd = u"O'Brien, \"宋体\"; --"_s;
        setRow(
            u"背景时间='255', 背景其他='16711680', 颜色时间='65280', 颜色其他='8421504',"
            u" 字体时间=?, 字体其他='黑体', 效果时间='2', 效果其他='9', 加粗时间='真 ',"
            u" 加粗其他='1', 大小时间='30.7', 大小其他='', 随意移动='真'"_s,
            {odd});
        auto w = makeWindow();
        const db::ClockSettings::Look l = w->look();
        QCOMPARE(l.timeBackground, 255u);
        QCOMPARE(l.otherBackground, 16711680u);
        // The numbers keep red in the lowest byte. 16711680 is 0xFF0000, so red and green are 0
        // and blue is 255; the 255 for the time's background is pure red.
        QCOMPARE(w->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(label(*w, u"标签时间")->fill(), std::optional(QColor(255, 0, 0)));
        QCOMPARE(l.timeColour, 65280u);
        QCOMPARE(l.otherColour, 8421504u);
        // 8421504 is 0x808080, the same value of 128 in each byte.
        QCOMPARE(label(*w, u"透明标签农历")->textColour(), QColor(128, 128, 128));
        QCOMPARE(l.timeFont, odd);
        // One family, not two: the comma in the name must not split it into a list.
        QCOMPARE(label(*w, u"标签时间")->font().families(), QStringList{odd});
        QCOMPARE(l.otherFont, u"黑体"_s);
        QCOMPARE(label(*w, u"透明标签农历")->fontName(), u"黑体"_s);
        QCOMPARE(l.timeEffect, 2);
        // A number that names no effect draws plainly.
        QCOMPARE(l.otherEffect, 0);
        QCOMPARE(label(*w, u"透明标签农历")->effect(), TextEffect::Plain);
        // 真 followed by a space, and 1, are not 真.
        QVERIFY(!l.timeBold);
        QVERIFY(!label(*w, u"标签时间")->font().bold());
        QVERIFY(!l.otherBold);
        // 30.7 is cut off to 30, as the place is.
        QCOMPARE(l.timeSize, 30);
        QCOMPARE(label(*w, u"标签时间")->font().pointSize(), 30);
        // An empty size is 0, drawn at the size of a new database.
        QCOMPARE(l.otherSize, 0);
        // Only the drawing falls back to 9; the look still holds the 0 of the row.
        QCOMPARE(label(*w, u"透明标签星期")->font().pointSize(), 9);
        QVERIFY(w->draggable());
        // The time at 30 points needs more room than the design's 156 × 34.
        QVERIFY(label(*w, u"标签时间")->width() > 156);
        // right() is the last column inside the label, x + width - 1, so adding 3 leaves a gap of
        // two pixels. The template test writes the same rule as x + width + 2.
        QCOMPARE(label(*w, u"透明标签星期")->x(), label(*w, u"标签时间")->geometry().right() + 3);
    }

    void theTemplateLook() {
        auto w = makeWindow();
        QCOMPARE(w->look(), fx_->clockSettings->look());
        QVERIFY(label(*w, u"标签时间")->isBold());
        QCOMPARE(label(*w, u"标签时间")->effect(), TextEffect::Shadowed);
        QCOMPARE(label(*w, u"透明标签星期")->effect(), TextEffect::Plain);
        // The design's rectangles, where the installed fonts need no more room.
        const QRect time = label(*w, u"标签时间")->geometry();
        const QRect week = label(*w, u"透明标签星期")->geometry();
        const QRect lunar = label(*w, u"透明标签农历")->geometry();
        // The time label begins one pixel outside the window at the left and at the top.
        QCOMPARE(time.topLeft(), QPoint(-1, -1));
        QVERIFY(time.width() >= 156 && time.height() >= 34);
        QCOMPARE(week.topLeft(), QPoint(time.x() + time.width() + 2, 3));
        QVERIFY(week.width() >= 158 && week.height() >= 12);
        QCOMPARE(lunar.x(), week.x());
        // A tall week line pushes the lunar line down: 17 is its highest place, and it must begin
        // below the last row of the line above.
        QVERIFY(lunar.top() >= 17 && lunar.top() > week.bottom());
        QVERIFY(w->width() >= 285 && w->height() >= 33);
        QVERIFY(w->rect().contains(lunar.bottomLeft()));
    }

    void lockAndUnlockAreStored() {
        auto w = makeWindow();
        // The template's row is unlocked, so the lock below is a real change.
        QVERIFY(w->draggable());
        auto* lock = w->findChild<QAction*>(u"移动加锁"_s);
        auto* unlock = w->findChild<QAction*>(u"移动解锁"_s);
        lock->trigger();
        QVERIFY(!w->draggable());
        QCOMPARE(stored(fx_->connection, u"随意移动"_s).toString(), u"假"_s);
        QVERIFY(lock->isChecked());
        // Locked: a drag moves nothing.
        const QPoint before = w->pos();
        // A point 10, 10 inside the window. The same drag on an unlocked window would move it by
        // 50, 30.
        const QPoint at = before + QPoint(10, 10);
        sendMouse(w.get(), QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseMove, Qt::NoButton, at + QPoint(50, 30), Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(50, 30),
                  Qt::NoButton);
        QCOMPARE(w->pos(), before);
        unlock->trigger();
        QVERIFY(w->draggable());
        QCOMPARE(stored(fx_->connection, u"随意移动"_s).toString(), u"真"_s);
        // The next opening takes the lock from the row.
        lock->trigger();
        // With the first window gone, the next one can know of the lock only through the database.
        w.reset();
        QVERIFY(!makeWindow()->draggable());
    }

    void aFailedLockIsTold() {
        auto w = makeWindow();
        // From here on each update of the table is refused. The trigger is added after the window
        // has opened, so only the lock's own write meets it.
        QVERIFY(fx_->connection.ExecuteSql(
            u"create trigger refuse before update on 显示时间 begin select raise(abort, 'no'); end"_s));
        // Made before the action is triggered, so that it catches the message.
        testsupport::MessageLog log;
        w->findChild<QAction*>(u"移动加锁"_s)->trigger();
        QCOMPARE(log.shown().size(), 1);
        QVERIFY(log.shown()[0].text.startsWith(u"时钟的移动锁定没有保存"_s));
        QCOMPARE(log.shown()[0].icon, platform::Icon::Warning);
    }

    void aDragIsStoredWhenItEnds() {
        setRow(u"当前横向位置='20', 当前竖向位置='30'"_s);
        auto w = makeWindow();
        QCOMPARE(w->pos(), QPoint(20, 30));
        auto* keeper = w->findChild<platform::PositionKeeper*>();
        QSignalSpy writes(keeper, &platform::PositionKeeper::stored);
        const QPoint grab(30, 40);  // 10, 10 into the window
        sendMouse(w.get(), QEvent::MouseButtonPress, Qt::LeftButton, grab, Qt::LeftButton);
        // The last step is 50 across and 100 down, which takes the window from 20, 30 to 70, 130.
        for (int i = 1; i <= 50; ++i)
            sendMouse(w.get(), QEvent::MouseMove, Qt::NoButton, grab + QPoint(i, 2 * i),
                      Qt::LeftButton);
        // Lets the move events of the drag arrive, so that the checks below also cover what the
        // keeper does with them.
        QCoreApplication::processEvents();
        // Not at every pixel: nothing yet.
        QCOMPARE(w->pos(), QPoint(70, 130));
        QCOMPARE(writes.size(), 0);
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 20);
        sendMouse(w.get(), QEvent::MouseButtonRelease, Qt::LeftButton, grab + QPoint(50, 100),
                  Qt::NoButton);
        // The release writes at once; the fake clock has not moved, so no rest time can have
        // passed.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 70);
        QCOMPARE(stored(fx_->connection, u"当前竖向位置"_s).toString(), u"130"_s);
        QCoreApplication::processEvents();
        // The drag's own move events must not leave a second write waiting behind the one made at
        // the release.
        QVERIFY(!keeper->hasPending());
        // Reopened, it stands where it was left.
        w.reset();
        QCOMPARE(makeWindow()->pos(), QPoint(70, 130));
    }

    void anotherMoveIsStoredOnceTheWindowRests() {
        auto w = makeWindow();
        auto* keeper = w->findChild<platform::PositionKeeper*>();
        QSignalSpy writes(keeper, &platform::PositionKeeper::stored);
        // The window manager moving it (Alt and drag) in steps.
        for (int x = 100; x <= 140; x += 10) {
            w->move(x, 50);
            // Without this the keeper might see the five moves as one, and the test would not show
            // that each new move puts the write off.
            QCoreApplication::processEvents();
        }
        // However long the moves took, the program's clock says the window never rested.
        QVERIFY(keeper->hasPending());
        QCOMPARE(writes.size(), 0);
        // The rest is measured on the program's clock, so a slow machine cannot cause an early
        // write. Only this step lets the rest time pass.
        fx_->clock().time = fx_->clock().time.addMSecs(platform::PositionKeeper::kRestMs);
        // A real timer still has to look at the clock again. The wait ends with the signal; 60 s
        // is only the limit.
        QVERIFY(writes.wait(60000));
        QCOMPARE(writes.size(), 1);
        // Only the last place is written, none of the four before it.
        QCOMPARE(writes[0][0].toPoint(), QPoint(140, 50));
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 140);
    }

    void aPendingPlaceIsStoredWhenAsked() {
        auto w = makeWindow();
        w->move(150, 60);
        QCoreApplication::processEvents();
        // Writes at once, although the clock has not moved and the rest time is not over.
        QVERIFY(w->storePendingPosition());
        QCOMPARE(stored(fx_->connection, u"当前横向位置"_s).toLongLong(), 150);
        QCOMPARE(stored(fx_->connection, u"当前竖向位置"_s).toString(), u"60"_s);
    }

    void rightClickOpensTheMenu() {
        auto w = makeWindow();
        QSignalSpy settings(w.get(), &ClockWindow::settingsRequested);
        QSignalSpy close(w.get(), &ClockWindow::closeRequested);
        const QPoint at = w->mapToGlobal(QPoint(20, 10));
        sendMouse(w.get(), QEvent::MouseButtonPress, Qt::RightButton, at, Qt::RightButton);
        sendMouse(w.get(), QEvent::MouseButtonRelease, Qt::RightButton, at, Qt::NoButton);
        auto* menu = w->findChild<QMenu*>(u"显示窗口设置"_s);
        // The menu is open while the test goes on, so it cannot run an event loop of its own:
        // sendMouse would not return before it was closed.
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->title(), u"显示窗口设置"_s);
        QStringList items;
        for (QAction* a : menu->actions()) items << a->text();
        QCOMPARE(items, (QStringList{u"移动解锁"_s, u"移动加锁"_s, u"软件设置"_s, u"关闭时钟"_s}));
        menu->hide();
        w->findChild<QAction*>(u"软件设置"_s)->trigger();
        QCOMPARE(settings.size(), 1);
        w->findChild<QAction*>(u"关闭时钟"_s)->trigger();
        QCOMPARE(close.size(), 1);
        // Closed by the window manager: the same request; the feature closes it.
        w->close();
        // close() only sends the request again and leaves the window standing. Whoever listens to
        // the signal decides about its end.
        QCOMPARE(close.size(), 2);
        QVERIFY(w->isVisible());
    }

    void liveChangesGoToTheirPart() {
        auto w = makeWindow();
        w->setBackground(LookPart::Other, Qt::yellow);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::yellow));
        // The time label has a fill of its own and does not take over the window's new colour.
        QCOMPARE(label(*w, u"标签时间")->fill(), std::optional(QColor(0x62, 0x62, 0x62)));
        w->setTextColour(LookPart::Other, Qt::red);
        QCOMPARE(label(*w, u"透明标签星期")->textColour(), QColor(Qt::red));
        QCOMPARE(label(*w, u"透明标签农历")->textColour(), QColor(Qt::red));
        QCOMPARE(label(*w, u"标签时间")->textColour(), QColor(0xEC, 0xEC, 0xEC));
        w->setFontSize(LookPart::Time, 3);
        QCOMPARE(label(*w, u"标签时间")->font().pointSize(), 3);
        // The size of the time was changed alone; the other lines keep their 9 points.
        QCOMPARE(w->look().otherSize, 9);
        // Nothing is stored.
        db::ClockSettings row(fx_->connection);
        // A second settings object reads the row afresh, so it cannot see values that only the
        // window holds.
        QVERIFY(row.load());
        QCOMPARE(row.look(), db::ClockSettings::templateLook());
    }

    // At size 60 the edges of 凹入 and 凸出 are a thin rim on the text, not a second copy of it
    // beside the first.
    void sunkenAndRaisedAreARimAtAnySize() {
        setRow(u"大小时间='60', 效果时间='0'"_s);
        auto w = makeWindow();
        EffectLabel* time = label(*w, u"标签时间");
        const QColor bg = *time->fill();
        // The window is grabbed, not the label, so the picture holds what really lies behind the
        // text. The plain drawing is the measure for both effects.
        const QList<QPoint> plain = inkOf(w->grab(time->geometry()).toImage(), bg);
        // Enough ink to measure against; with a nearly empty picture the distances would mean
        // nothing.
        QVERIFY(plain.size() > 500);
        for (TextEffect e : {TextEffect::Sunken, TextEffect::Raised}) {
            w->setEffect(LookPart::Time, e);
            const QList<QPoint> drawn = inkOf(w->grab(time->geometry()).toImage(), bg);
            // The effect must add pixels to the plain text, or the distance below would pass with
            // nothing drawn.
            QVERIFY(drawn.size() > plain.size());
            const int farthest = farthestFrom(drawn, plain);
            QVERIFY2(farthest <= 3, qPrintable(QString::number(farthest)));
            // And the rim is not cut by the window's edges.
            const QRect seen = time->geometry().intersected(w->rect());
            const QImage window = w->grab(seen).toImage();
            // Ink in the first or last row or column would mean that the rim goes on beyond the
            // edge.
            for (const QPoint& p : inkOf(window, bg))
                QVERIFY2(p.y() > 0 && p.y() < window.height() - 1 && p.x() > 0 &&
                             p.x() < window.width() - 1,
                         qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
    }

    // With the colours of a new database, the shadow of the week and lunar lines shows: dark
    // on their light grey, apart from both the grey and the blue of the text.
    void theShadowOfTheLowerLinesShowsWithTheDefaultColours() {
        auto w = makeWindow();
        w->setEffect(LookPart::Other, TextEffect::Shadowed);
        EffectLabel* week = label(*w, u"透明标签星期");
        const QImage image = w->grab(week->geometry()).toImage();
        const double bg = luma(w->palette().color(QPalette::Window).rgb());
        const double text = luma(week->textColour().rgb());
        int shadow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double l = luma(image.pixel(x, y));
                // A shadow pixel must differ from both neighbours, by more than 60 from the ground
                // and more than 40 from the text. Otherwise the letters themselves would be
                // counted.
                if (std::abs(l - bg) > 60 && std::abs(l - text) > 40) ++shadow;
            }
        QVERIFY2(shadow > 20, qPrintable(QString::number(shadow)));
    }

    void everyEffectDrawsDifferentlyAndStaysReadable() {
        auto w = makeWindow();
        EffectLabel* time = label(*w, u"标签时间");
        EffectLabel* week = label(*w, u"透明标签星期");
        // The worst case: text the colour of what lies behind it.
        const QList<QColor> backgrounds = {Qt::black, Qt::white, QColor(0x62, 0x62, 0x62),
                                           QColor(255, 255, 0)};
        for (const QColor& bg : backgrounds) {
            QList<QImage> images;
            for (TextEffect e : {TextEffect::Plain, TextEffect::Sunken, TextEffect::Raised,
                                 TextEffect::Shadowed}) {
                // All six settings are made again in each round, so no round depends on what the
                // one before left behind.
                w->setBackground(LookPart::Time, bg);
                w->setTextColour(LookPart::Time, bg);
                w->setEffect(LookPart::Time, e);
                w->setBackground(LookPart::Other, bg);
                w->setTextColour(LookPart::Other, bg);
                w->setEffect(LookPart::Other, e);
                const QImage t = w->grab(time->geometry()).toImage();
                const QImage o = w->grab(week->geometry()).toImage();
                images << t;
                const QString what = bg.name() + u' ' + deskclock::EffectNames()[int(e)];
                if (e == TextEffect::Plain) {
                    // Text in the colour of its ground leaves nothing to see. This zero proves
                    // that the pixels counted for the other effects come from the effect alone.
                    QVERIFY2(contrastingPixels(t, bg) == 0, qPrintable(what));
                } else {
                    QVERIFY2(contrastingPixels(t, bg) > 20, qPrintable(what));
                    QVERIFY2(contrastingPixels(o, bg) > 20, qPrintable(what));
                }
            }
            // Each of the four pictures is compared with those after it, six pairs for one
            // background.
            for (int i = 0; i < images.size(); ++i)
                for (int j = i + 1; j < images.size(); ++j) QVERIFY(images[i] != images[j]);
        }
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestClockWindow)
#include "test_clock_window.moc"
