#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <optional>
#include <span>
#include <vector>

#include "db/HotKey.h"

namespace db {

class Database;

// How a settings column keeps its value.
enum class SettingKind {
    Flag,      // INTEGER 1 / 0
    Text,      // TEXT
    Integer,   // INTEGER
    TextFlag,  // TEXT '真' / '假'; true only when exactly '真'
};

// One column of a one-row settings table: its name, how it is declared, and the value a new
// database holds. Getters fall back to that value while the row cannot be read, so each default
// is written down once, here.
struct SettingColumn {
    const char16_t* name;
    SettingKind kind;
    const char* declaration;  // SQL type and constraints
    QVariant templateValue;   // null: NULL
    // Files made before the column existed lack it: it is added when such a file is next opened
    // for writing, and the schema check does not ask for it (the template value holds meanwhile).
    bool addedLater = false;
};

// The columns of 设置 and of 显示时间, in table order.
std::span<const SettingColumn> generalSettingColumns();
std::span<const SettingColumn> clockSettingColumns();

inline constexpr char16_t kGeneralSettingsTable[] = u"设置";
inline constexpr char16_t kClockSettingsTable[] = u"显示时间";

// A one-row settings table read once and kept in memory; every setter binds its value, writes
// the row at once and says whether the write worked. A value whose write failed still holds for
// this run (as a check box the user ticked does), and the caller tells the user it was not saved.
class SettingsRow : public QObject {
    Q_OBJECT
public:
    SettingsRow(Database& db, const char16_t* table, std::span<const SettingColumn> columns,
                QObject* parent = nullptr);

    // Reads the row. False when it cannot be read; the values are then the template's.
    bool load();
    // Why the last write failed (the database's words), empty after one that worked.
    QString lastError() const { return lastError_; }

Q_SIGNALS:
    // A value changed through this object (`column` is its name), stored or not.
    void changed(const QString& column);

protected:
    QVariant value(const char16_t* column) const;
    bool flag(const char16_t* column) const;
    QString text(const char16_t* column) const;
    // The leading decimal number of the stored text or number, 0 when there is none.
    qint64 number(const char16_t* column) const;
    bool textFlag(const char16_t* column) const;

    // Writes the columns in one statement.
    bool write(const std::vector<std::pair<const char16_t*, QVariant>>& values);
    bool writeFlag(const char16_t* column, bool on) { return write({{column, on ? 1 : 0}}); }
    bool writeTextFlag(const char16_t* column, bool on) {
        return write({{column, on ? QStringLiteral("真") : QStringLiteral("假")}});
    }

private:
    const SettingColumn* find(const char16_t* column) const;

    Database& db_;
    QString table_;
    std::span<const SettingColumn> columns_;
    std::vector<QVariant> values_;  // by column, as stored
    QString lastError_;
};

// The row of 设置: the user's general choices.
class GeneralSettings : public SettingsRow {
    Q_OBJECT
public:
    explicit GeneralSettings(Database& db, QObject* parent = nullptr);

    bool copyProductName() const { return flag(u"是否选择商品名称"); }
    bool setCopyProductName(bool on) { return writeFlag(u"是否选择商品名称", on); }
    bool chime() const { return flag(u"是否提醒"); }
    bool setChime(bool on) { return writeFlag(u"是否提醒", on); }
    bool chimeSound() const { return flag(u"是否声音"); }
    bool setChimeSound(bool on) { return writeFlag(u"是否声音", on); }
    QString shopName() const { return text(u"网店名称"); }
    bool setShopName(const QString& name) { return write({{u"网店名称", name}}); }
    // The main window's stored place, as stored (decimal texts).
    QString windowLeft() const { return text(u"窗口横坐标"); }
    QString windowTop() const { return text(u"窗口竖坐标"); }
    bool setWindowPosition(const QString& left, const QString& top) {
        return write({{u"窗口横坐标", left}, {u"窗口竖坐标", top}});
    }
    QString ringFilePath() const { return text(u"铃声路径"); }
    bool setRingFilePath(const QString& path) { return write({{u"铃声路径", path}}); }
    bool alwaysOnTop() const { return flag(u"是否最前"); }
    bool setAlwaysOnTop(bool on) { return writeFlag(u"是否最前", on); }
    bool autoHide() const { return flag(u"自动隐藏"); }
    bool setAutoHide(bool on) { return writeFlag(u"自动隐藏", on); }
    bool alarmMessageBox() const { return flag(u"闹铃信息框"); }
    bool setAlarmMessageBox(bool on) { return writeFlag(u"闹铃信息框", on); }
    // Whether the key marked ~ shows and hides the window, beside the chosen key. On unless the
    // user's work needs that key in other programs.
    bool tildeHotKey() const { return flag(u"波浪键热键"); }
    bool setTildeHotKey(bool on) { return writeFlag(u"波浪键热键", on); }
    // The key chosen with 保存热键; nothing when the stored codes are not numbers.
    std::optional<HotKey> savedHotKey() const;
    bool setSavedHotKey(HotKey key);
    // Search by every common reading of a hanzi and by full pinyin, after the key's rows.
    bool smartPinyin() const { return flag(u"拼音智能匹配"); }
    bool setSmartPinyin(bool on) { return writeFlag(u"拼音智能匹配", on); }
};

// The row of 显示时间: the desktop clock's place and look, and where its network time comes
// from.
class ClockSettings : public SettingsRow {
    Q_OBJECT
public:
    explicit ClockSettings(Database& db, QObject* parent = nullptr);

    struct Look {
        quint32 timeBackground = 0, otherBackground = 0;  // 0x00BBGGRR
        quint32 timeColour = 0, otherColour = 0;
        QString timeFont, otherFont;
        int timeEffect = 0, otherEffect = 0;  // 0 通常, 1 凹入, 2 凸出, 3 阴影
        bool timeBold = false, otherBold = false;
        int timeSize = 0, otherSize = 0;
        bool operator==(const Look&) const = default;
    };

    bool startWithProgram() const { return flag(u"是否启动"); }
    bool setStartWithProgram(bool on) { return writeFlag(u"是否启动", on); }
    // The stored place, each number truncated toward zero (12.9 → 12, a text that is not a
    // number → 0).
    QPoint position() const;
    bool setPosition(QPoint topLeft);
    bool draggable() const { return textFlag(u"随意移动"); }
    bool setDraggable(bool on) { return writeTextFlag(u"随意移动", on); }
    Look look() const;
    // The look a new database holds.
    static Look templateLook();
    // All twelve columns of the look, in one statement.
    bool setLook(const Look& look);
    // The user's own network-time server as entered (a time server or a web address); empty
    // for the built-in servers.
    QString timeServer() const { return text(u"时间服务器"); }
    bool setTimeServer(const QString& entry) { return write({{u"时间服务器", entry}}); }
};

}  // namespace db
