#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

#include "db/Database.h"
#include "db/Settings.h"
#include "deskclock/ClockLook.h"
#include "platform/PositionKeeper.h"

class QAction;
class QMenu;

namespace platform {
class Clock;
}

namespace deskclock {

class EffectLabel;
class SecondTicker;

inline constexpr char16_t kClockWindowTitle[] = u"澜舟时钟";

// The desktop clock: a small frameless window with the time, the week day with the date, and
// the lunar date. It keeps its own connection to the database, from which it takes its place,
// look and lock, and to which it writes its place and lock.
class ClockWindow : public QWidget {
    Q_OBJECT
public:
    ClockWindow(const QString& databasePath, const platform::Clock& clock,
                QWidget* parent = nullptr);
    ~ClockWindow() override;

    bool databaseOpen() const { return 外部数据库.isOpen(); }

    // Reads the settings row on the window's own connection and applies it: place, colours,
    // fonts, effects, bold, sizes, lock.
    void ApplyClockSettings();
    // Writes the three texts from the clock's current time.
    void RefreshClockTexts();

    // Changes of the look, at once, stored nowhere.
    void setBackground(LookPart part, const QColor& colour);
    void setTextColour(LookPart part, const QColor& colour);
    void setFontName(LookPart part, const QString& name);
    void setEffect(LookPart part, TextEffect effect);
    void setBold(LookPart part, bool bold);
    void setFontSize(LookPart part, int size);
    // The look as the window holds it now.
    db::ClockSettings::Look look() const;
    // Whether the look differs from the one it was opened with or last saved.
    bool hasUnsavedLook() const { return look() != savedLook_; }
    void markLookSaved() { savedLook_ = look(); }

    bool draggable() const { return draggable_; }
    // Where the settings row asked the window to stand (it may stand elsewhere, to be on a
    // screen).
    QPoint wantedPosition() const { return wanted_; }
    // Writes a place the user moved the window to and that is not stored yet.
    bool storePendingPosition() { return keeper_.flush(); }

Q_SIGNALS:
    // The user chose 软件设置.
    void settingsRequested();
    // The user chose 关闭时钟, or closed the window another way.
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The label of the time, or the two lines of the week and lunar date.
    void forPart(LookPart part, const std::function<void(EffectLabel*)>& apply);
    void buildMenu();
    void setDraggable(bool on);
    void relayout();
    void applyLook(const db::ClockSettings::Look& look);

    db::Database 外部数据库;
    db::ClockSettings settings_;
    const platform::Clock& clock_;
    platform::PositionKeeper keeper_;
    EffectLabel* 标签时间;
    EffectLabel* 透明标签星期;
    EffectLabel* 透明标签农历;
    SecondTicker* 时钟;
    QMenu* 显示窗口设置;
    QAction* 移动解锁;
    QAction* 移动加锁;
    QAction* 软件设置;
    QAction* 关闭时钟;
    bool draggable_ = false;
    db::ClockSettings::Look savedLook_;
    QPoint wanted_;
    // Where the program itself last put the window, so that the move it causes is not taken for
    // one of the user's.
    std::optional<QPoint> placedAt_;
    std::optional<QPoint> dragOffset_;
};

}  // namespace deskclock
