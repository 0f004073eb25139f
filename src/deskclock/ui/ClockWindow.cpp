#include "deskclock/ui/ClockWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

#include "deskclock/ClockTexts.h"
#include "deskclock/SecondTicker.h"
#include "deskclock/ui/ChineseFonts.h"
#include "deskclock/ui/EffectLabel.h"
#include "platform/Services.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Units.h"
#include "platform/ui/WindowPlacement.h"

namespace deskclock {

namespace {

// The design: a 285 × 33 window, the time at (-1, -1, 156, 34), the week line at
// (157, 3, 158, 12) and the lunar line at (157, 17, 157, 12). Larger fonts make room.
constexpr QSize kDesignWindow{285, 33};
constexpr QRect kDesignTime{-1, -1, 156, 34};
constexpr QRect kDesignWeek{157, 3, 158, 12};
constexpr QRect kDesignLunar{157, 17, 157, 12};

// The widest texts each line shows, so the window does not change its width every second.
const QStringList& TimeSamples() {
    static const QStringList s = {QStringLiteral("00:00:00"), QStringLiteral("88:88:88")};
    return s;
}
const QStringList& WeekSamples() {
    static const QStringList s = {QStringLiteral("星期三 2088年88月88日"),
                                  QStringLiteral("星期三 2000年00月00日")};
    return s;
}
const QStringList& LunarSamples() {
    static const QStringList s = {QStringLiteral("农 历：2088年闰88月88日"),
                                  QStringLiteral("农 历：2000年闰00月00日")};
    return s;
}

}  // namespace

ClockWindow::ClockWindow(const QString& databasePath, const platform::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      settings_(外部数据库),
      clock_(clock),
      keeper_(
          clock,
          [this](QPoint place) {
              return settings_.setPosition(place) ? platform::PositionKeeper::Write::Written
                                                  : platform::PositionKeeper::Write::Failed;
          },
          this) {
    SubstituteChineseFonts();
    setObjectName(QStringLiteral("时钟窗口"));
    setWindowTitle(QString::fromUtf16(kClockWindowTitle));
    // Coming up with the program, the clock must not take the keyboard from anyone.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    外部数据库.OpenDatabase(databasePath);

    标签时间 = platform::unit<EffectLabel>(u"标签时间", this, LookPart::Time);
    标签时间->setAlignment(Qt::AlignCenter);
    透明标签星期 = platform::unit<EffectLabel>(u"透明标签星期", this, LookPart::Other);
    透明标签农历 = platform::unit<EffectLabel>(u"透明标签农历", this, LookPart::Other);
    for (EffectLabel* line : {透明标签星期, 透明标签农历})
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The labels take no mouse: a press anywhere is the window's, for dragging and the menu.
    for (EffectLabel* l : {标签时间, 透明标签星期, 透明标签农历})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    buildMenu();

    时钟 = new SecondTicker(clock_, QStringLiteral("时钟"), this);
    connect(时钟, &SecondTicker::tick, this, &ClockWindow::RefreshClockTexts);

    RefreshClockTexts();
    ApplyClockSettings();
    RefreshClockTexts();
    时钟->start();
}

// A place the user left the window at is not lost because the window goes first.
ClockWindow::~ClockWindow() { keeper_.flush(); }

void ClockWindow::buildMenu() {
    显示窗口设置 = platform::unit<QMenu>(u"显示窗口设置", this, QStringLiteral("显示窗口设置"));
    移动解锁 = platform::unit<QAction>(u"移动解锁", this, QStringLiteral("移动解锁"));
    移动加锁 = platform::unit<QAction>(u"移动加锁", this, QStringLiteral("移动加锁"));
    软件设置 = platform::unit<QAction>(u"软件设置", this, QStringLiteral("软件设置"));
    关闭时钟 = platform::unit<QAction>(u"关闭时钟", this, QStringLiteral("关闭时钟"));
    // The item in force carries the check mark.
    auto* lock = new QActionGroup(this);
    for (QAction* a : {移动解锁, 移动加锁}) {
        a->setCheckable(true);
        lock->addAction(a);
    }
    显示窗口设置->addActions({移动解锁, 移动加锁, 软件设置, 关闭时钟});

    const auto storeLock = [this](bool on) {
        setDraggable(on);
        if (!settings_.setDraggable(on)) {
            platform::MessageBox::show(
                QStringLiteral("时钟的移动锁定没有保存，下次启动时仍是原来的状态：") +
                    settings_.lastError(),
                platform::MessageBox::defaultCaption(), platform::Icon::Warning);
        }
    };
    connect(移动解锁, &QAction::triggered, this, [storeLock] { storeLock(true); });
    connect(移动加锁, &QAction::triggered, this, [storeLock] { storeLock(false); });
    connect(软件设置, &QAction::triggered, this, &ClockWindow::settingsRequested);
    connect(关闭时钟, &QAction::triggered, this, [this] {
        keeper_.flush();
        Q_EMIT closeRequested();
    });
}

void ClockWindow::setDraggable(bool on) {
    draggable_ = on;
    (on ? 移动解锁 : 移动加锁)->setChecked(true);
    if (!on) dragOffset_.reset();
}

void ClockWindow::ApplyClockSettings() {
    // A row that cannot be read leaves the values of a new database.
    settings_.load();
    applyLook(settings_.look());
    markLookSaved();
    setDraggable(settings_.draggable());
    wanted_ = settings_.position();
    const QPoint place = platform::PlaceOnScreen(wanted_, size());
    placedAt_ = place;
    move(place);
}

void ClockWindow::applyLook(const db::ClockSettings::Look& l) {
    标签时间->setFill(ColourFromStored(l.timeBackground));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColourFromStored(l.otherBackground));
    setPalette(pal);
    标签时间->setTextColour(ColourFromStored(l.timeColour));
    标签时间->setFontName(l.timeFont);
    标签时间->setEffect(EffectFromNumber(l.timeEffect));
    标签时间->setBold(l.timeBold);
    标签时间->setHeldSize(l.timeSize);
    // Both lines always look alike: each value goes to the week line, then to the lunar line.
    for (EffectLabel* line : {透明标签星期, 透明标签农历}) {
        line->setTextColour(ColourFromStored(l.otherColour));
        line->setFontName(l.otherFont);
        line->setEffect(EffectFromNumber(l.otherEffect));
        line->setBold(l.otherBold);
        line->setHeldSize(l.otherSize);
    }
    relayout();
}

db::ClockSettings::Look ClockWindow::look() const {
    db::ClockSettings::Look l;
    l.timeBackground = StoredColour(标签时间->fill().value_or(palette().color(QPalette::Window)));
    l.otherBackground = StoredColour(palette().color(QPalette::Window));
    l.timeColour = StoredColour(标签时间->textColour());
    l.otherColour = StoredColour(透明标签星期->textColour());
    l.timeFont = 标签时间->fontName();
    l.otherFont = 透明标签星期->fontName();
    l.timeEffect = static_cast<int>(标签时间->effect());
    l.otherEffect = static_cast<int>(透明标签星期->effect());
    l.timeBold = 标签时间->isBold();
    l.otherBold = 透明标签星期->isBold();
    l.timeSize = 标签时间->heldSize();
    l.otherSize = 透明标签星期->heldSize();
    return l;
}

void ClockWindow::setBackground(LookPart part, const QColor& colour) {
    if (part == LookPart::Time) {
        标签时间->setFill(colour);
        return;
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
}

void ClockWindow::setTextColour(LookPart part, const QColor& colour) {
    if (part == LookPart::Time) {
        标签时间->setTextColour(colour);
        return;
    }
    for (EffectLabel* line : {透明标签星期, 透明标签农历}) line->setTextColour(colour);
}

void ClockWindow::forPart(LookPart part, const std::function<void(EffectLabel*)>& apply) {
    // The week and the lunar lines always look alike.
    if (part == LookPart::Time) {
        apply(标签时间);
    } else {
        for (EffectLabel* line : {透明标签星期, 透明标签农历}) apply(line);
    }
}

void ClockWindow::setFontName(LookPart part, const QString& name) {
    forPart(part, [&](EffectLabel* label) { label->setFontName(name); });
    relayout();
}

void ClockWindow::setEffect(LookPart part, TextEffect effect) {
    forPart(part, [&](EffectLabel* label) { label->setEffect(effect); });
    relayout();
}

void ClockWindow::setBold(LookPart part, bool bold) {
    forPart(part, [&](EffectLabel* label) { label->setBold(bold); });
    relayout();
}

void ClockWindow::setFontSize(LookPart part, int size) {
    forPart(part, [&](EffectLabel* label) { label->setHeldSize(size); });
    relayout();
}

void ClockWindow::RefreshClockTexts() {
    const ClockTexts t = MakeClockTexts(clock_.now());
    标签时间->setText(t.time);
    透明标签星期->setText(t.weekAndDate);
    透明标签农历->setText(t.lunar);
    relayout();
}

void ClockWindow::relayout() {
    // The design's rectangles, grown where a font needs more room; the top left stays put.
    // The time's rectangle starts a pixel beyond the window's top and left edges, as in the
    // design: two pixels more each way keep the rim of an effect off the edges.
    const QSize timeRoom = 标签时间->roomFor(TimeSamples()) + QSize(4, 4);
    const QRect time(kDesignTime.topLeft(), kDesignTime.size().expandedTo(timeRoom));
    const int left = time.x() + time.width() + 2;
    const QSize weekRoom = 透明标签星期->roomFor(WeekSamples());
    const QSize lunarRoom = 透明标签农历->roomFor(LunarSamples());
    const int lineHeight = std::max({kDesignWeek.height(), weekRoom.height(), lunarRoom.height()});
    const QRect week(left, kDesignWeek.top(), std::max(kDesignWeek.width(), weekRoom.width()),
                     lineHeight);
    const QRect lunar(left, std::max(kDesignLunar.top(), week.bottom() + 1),
                      std::max(kDesignLunar.width(), lunarRoom.width()), lineHeight);
    透明标签星期->setGeometry(week);
    透明标签农历->setGeometry(lunar);
    // The design window cuts the lines' rectangles where their text ends; the window is as wide
    // as the longest text needs.
    const int width =
        std::max(kDesignWindow.width(), left + std::max(weekRoom.width(), lunarRoom.width()));
    const int height = std::max({kDesignWindow.height(), time.bottom() + 1, lunar.bottom() + 2});
    // The time's own background reaches from the top of the window to its bottom, as in the
    // design (one pixel beyond each edge).
    标签时间->setGeometry(QRect(time.topLeft(), QSize(time.width(), height + 1)));
    if (size() != QSize(width, height)) setFixedSize(width, height);
}

void ClockWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && draggable_)
        dragOffset_ = event->globalPosition().toPoint() - pos();
    event->accept();
}

void ClockWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
}

void ClockWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragOffset_) {
        dragOffset_.reset();
        // The drag is over: the window rests where it is.
        keeper_.moved(pos());
        keeper_.flush();
    } else if (event->button() == Qt::RightButton) {
        显示窗口设置->popup(event->globalPosition().toPoint());
    }
    event->accept();
}

void ClockWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (placedAt_ && event->pos() == *placedAt_ && !dragOffset_) return;
    placedAt_.reset();
    // A drag, or the window manager's own move (Alt and drag): stored once the window rests.
    if (isVisible()) keeper_.moved(event->pos());
}

void ClockWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window manager: the same as 关闭时钟, which the feature carries out.
    event->ignore();
    keeper_.flush();
    Q_EMIT closeRequested();
}

}  // namespace deskclock
