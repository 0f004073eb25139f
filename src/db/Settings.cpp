/*
 * Keeps two one-row settings tables in memory, driven by the column lists below, which give each
 * column's name, SQL declaration and starting value. A SettingsRow starts from those starting
 * values, load() lays the stored row over them, and getters then read memory only, converting the
 * value on each call. Setters go through write(), which updates the database first, then memory,
 * and emits changed() for each column. The general and clock classes add typed conversions on top.
 */
#include "db/Settings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "db/Database.h"

namespace db {

namespace {

using K = SettingKind;
// This default of 0 differs from the template value 1 of most general flags, so a new row has to
// be given its values explicitly.
const char kFlag[] = "INTEGER NOT NULL DEFAULT 0";
const char kText[] = "TEXT";

// The two columns marked as added later declare DEFAULT 1, equal to their template value: SQLite
// fills existing rows from the default when a NOT NULL column is added, so an older file then
// starts with the same choice as a new one.
const std::array<SettingColumn, 14> kGeneral{{
    {u"是否选择商品名称", K::Flag, kFlag, 1},
    {u"是否提醒", K::Flag, kFlag, 1},
    {u"是否声音", K::Flag, kFlag, 1},
    {u"网店名称", K::Text, kText, QVariant()},
    {u"窗口横坐标", K::Text, kText, QStringLiteral("220")},
    {u"窗口竖坐标", K::Text, kText, QStringLiteral("223")},
    {u"铃声路径", K::Text, kText, QVariant()},
    {u"是否最前", K::Flag, kFlag, 1},
    {u"自动隐藏", K::Flag, kFlag, 1},
    {u"闹铃信息框", K::Flag, kFlag, 1},
    {u"功能键", K::Text, kText, QStringLiteral("0")},
    {u"主热键", K::Text, kText, QStringLiteral("192")},
    {u"拼音智能匹配", K::Flag, "INTEGER NOT NULL DEFAULT 1", 1, true},
    {u"波浪键热键", K::Flag, "INTEGER NOT NULL DEFAULT 1", 1, true},
}};

// Most numbers here are decimal texts, and only two columns are declared INTEGER; readers go
// through numberOf(), which takes either form.
const std::array<SettingColumn, 17> kClock{{
    {u"是否启动", K::Flag, kFlag, 0},
    {u"当前横向位置", K::Integer, "INTEGER", 300},
    {u"当前竖向位置", K::Text, kText, QStringLiteral("0")},
    {u"随意移动", K::TextFlag, kText, QStringLiteral("真")},
    {u"背景时间", K::Text, kText, QStringLiteral("6447714")},
    {u"背景其他", K::Text, kText, QStringLiteral("12632256")},
    {u"颜色时间", K::Text, kText, QStringLiteral("15527148")},
    {u"颜色其他", K::Text, kText, QStringLiteral("16736866")},
    {u"字体时间", K::Text, kText, QStringLiteral("华文中宋")},
    {u"字体其他", K::Text, kText, QStringLiteral("新宋体")},
    {u"效果时间", K::Text, kText, QStringLiteral("3")},
    {u"效果其他", K::Text, kText, QStringLiteral("0")},
    {u"加粗时间", K::TextFlag, kText, QStringLiteral("真")},
    {u"加粗其他", K::TextFlag, kText, QStringLiteral("假")},
    {u"大小时间", K::Text, kText, QStringLiteral("24")},
    {u"大小其他", K::Text, kText, QStringLiteral("9")},
    // The user's own time server; empty: the built-in ones.
    {u"时间服务器", K::Text, kText, QVariant(), true},
}};

// Takes the value in whatever type it arrives, since SQLite columns do not force one. A real
// number is cut toward zero (12.9 gives 12, -12.9 gives -12); other types, a null included, are
// read through their text.
qint64 numberOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return v.toLongLong();
        case QMetaType::Double:
            return static_cast<qint64>(std::trunc(v.toDouble()));
        default:
            return leadingNumber(v.toString());
    }
}

}  // namespace

std::span<const SettingColumn> generalSettingColumns() { return kGeneral; }
std::span<const SettingColumn> clockSettingColumns() { return kClock; }

// Keeps a reference to the database and a span over the columns, so both must outlive this object;
// the lists above are static.
SettingsRow::SettingsRow(Database& db, const char16_t* table,
                         std::span<const SettingColumn> columns, QObject* parent)
    : QObject(parent), db_(db), table_(QString::fromUtf16(table)), columns_(columns) {
    // One value per column in the same order: value() and write() use a column's position in
    // columns_ as its index here.
    for (const SettingColumn& c : columns_) values_.push_back(c.templateValue);
}

// Reads the first row only and emits no changed(). A failure returns before the loop, so the
// values held until then stay as they are.
bool SettingsRow::load() {
    RecordSet rs = db_.OpenRecordSet(QStringLiteral("select * from ") + table_);
    if (!rs.ok() || rs.IsEof()) return false;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // Looked up by name because "select *" gives the columns in the file's own order, which
        // need not be that of the list.
        const QVariant v = rs.ReadColumn(QString::fromUtf16(columns_[i].name));
        // A NULL text reads as the empty text; a column the file lacks keeps the template's.
        if (v.isValid()) values_[i] = v;
    }
    return true;
}

// Compares the characters, not the pointers, as equal literals need not share an address. The
// result points into columns_, which lets callers turn it into an index.
const SettingColumn* SettingsRow::find(const char16_t* column) const {
    const QStringView name(column);
    for (const SettingColumn& c : columns_)
        if (name == QStringView(c.name)) return &c;
    return nullptr;
}

QVariant SettingsRow::value(const char16_t* column) const {
    const SettingColumn* c = find(column);
    Q_ASSERT(c);
    // The pointer difference is the index: 是否提醒 is the second general column, so it reads
    // values_[1]. Without the assert, an unknown name yields an invalid QVariant, which reads as
    // 0, false or empty text.
    return c ? values_[static_cast<size_t>(c - columns_.data())] : QVariant();
}

// Any nonzero leading number counts as on, so a stored 2 or the text "1" does too.
bool SettingsRow::flag(const char16_t* column) const { return numberOf(value(column)) != 0; }
QString SettingsRow::text(const char16_t* column) const { return value(column).toString(); }
qint64 SettingsRow::number(const char16_t* column) const { return numberOf(value(column)); }
bool SettingsRow::textFlag(const char16_t* column) const {
    return value(column).toString() == QStringLiteral("真");
}

// Builds, for example, "update 设置 set 功能键=?,主热键=?". There is no where clause because the table has
// one row. Values are bound but column names are joined into the SQL, so names must come from the
// column lists, and `values` must not be empty.
bool SettingsRow::write(const std::vector<std::pair<const char16_t*, QVariant>>& values) {
    QString sql = QStringLiteral("update ") + table_ + QStringLiteral(" set ");
    QVariantList params;
    for (size_t i = 0; i < values.size(); ++i) {
        Q_ASSERT(find(values[i].first));
        if (i) sql += u',';
        sql += QString::fromUtf16(values[i].first) + QStringLiteral("=?");
        params << values[i].second;
    }
    bool ok = db_.ExecuteSql(sql, params);
    if (!ok)
        lastError_ = db_.isOpen() ? db_.lastError() : QStringLiteral("数据库未打开");
    else if (db_.changes() == 0)  // an update that matched no row stored nothing either
        lastError_ = QStringLiteral("设置记录不存在");
    else
        lastError_.clear();
    // An update that matched no row ran without an error, so `ok` is still true here; the message
    // set above turns it into a failure.
    ok = ok && lastError_.isEmpty();
    // The choice holds for this run either way, as the user made it; only the next start would
    // not know it, which the caller says.
    for (const auto& [column, v] : values) {
        // Columns are stored and announced one by one: a slot called directly for the first of a
        // pair still reads the old value of the second.
        if (const SettingColumn* c = find(column)) {
            values_[static_cast<size_t>(c - columns_.data())] = v;
            Q_EMIT changed(QString::fromUtf16(column));
        }
    }
    return ok;
}

GeneralSettings::GeneralSettings(Database& db, QObject* parent)
    : SettingsRow(db, kGeneralSettingsTable, generalSettingColumns(), parent) {}

// toInt() wants the whole text to be a number, unlike number(): "12a" gives no hot key here, where
// number() would read 12.
std::optional<HotKey> GeneralSettings::savedHotKey() const {
    bool modOk = false, keyOk = false;
    const int modifiers = text(u"功能键").toInt(&modOk);
    const int key = text(u"主热键").toInt(&keyOk);
    if (!modOk || !keyOk) return std::nullopt;
    return HotKey{modifiers, key};
}

// Both codes go in one statement, so a failed write cannot leave the modifiers of one key stored
// beside the code of another.
bool GeneralSettings::setSavedHotKey(HotKey key) {
    return write(
        {{u"功能键", QString::number(key.modifiers)}, {u"主热键", QString::number(key.key)}});
}

ClockSettings::ClockSettings(Database& db, QObject* parent)
    : SettingsRow(db, kClockSettingsTable, clockSettingColumns(), parent) {}

QPoint ClockSettings::position() const {
    return {static_cast<int>(number(u"当前横向位置")), static_cast<int>(number(u"当前竖向位置"))};
}

// Memory holds these as texts until the next load(), even for the INTEGER column; position() reads
// both forms alike.
bool ClockSettings::setPosition(QPoint topLeft) {
    return write({{u"当前横向位置", QString::number(topLeft.x())},
                  {u"当前竖向位置", QString::number(topLeft.y())}});
}

namespace {

// The look columns of a row, by way of the row's value and text readers.
template <typename Number, typename Text, typename Flag>
ClockSettings::Look lookOf(Number number, Text text, Flag textFlag) {
    // look() and templateLook() share this mapping by passing their own readers. setLook() is its
    // reverse, so a new field has to be added in both.
    ClockSettings::Look l;
    l.timeBackground = static_cast<quint32>(number(u"背景时间"));
    l.otherBackground = static_cast<quint32>(number(u"背景其他"));
    l.timeColour = static_cast<quint32>(number(u"颜色时间"));
    l.otherColour = static_cast<quint32>(number(u"颜色其他"));
    l.timeFont = text(u"字体时间");
    l.otherFont = text(u"字体其他");
    l.timeEffect = static_cast<int>(number(u"效果时间"));
    l.otherEffect = static_cast<int>(number(u"效果其他"));
    l.timeBold = textFlag(u"加粗时间");
    l.otherBold = textFlag(u"加粗其他");
    l.timeSize = static_cast<int>(number(u"大小时间"));
    l.otherSize = static_cast<int>(number(u"大小其他"));
    return l;
}

// Searches the static list directly, as templateLook() has no row to ask. The name must be in
// kClock: the iterator is dereferenced with only the assert before it.
const SettingColumn& clockColumn(const char16_t* name) {
    const auto it = std::find_if(kClock.begin(), kClock.end(), [name](const SettingColumn& c) {
        return QStringView(c.name) == QStringView(name);
    });
    Q_ASSERT(it != kClock.end());
    return *it;
}

}  // namespace

ClockSettings::Look ClockSettings::look() const {
    return lookOf([this](const char16_t* c) { return number(c); },
                  [this](const char16_t* c) { return text(c); },
                  [this](const char16_t* c) { return textFlag(c); });
}

// Needs no database or object, so it works before any row is loaded; it gives sizes 24 and 9, with
// only the time in bold.
ClockSettings::Look ClockSettings::templateLook() {
    return lookOf([](const char16_t* c) { return numberOf(clockColumn(c).templateValue); },
                  [](const char16_t* c) { return clockColumn(c).templateValue.toString(); },
                  [](const char16_t* c) {
                      return clockColumn(c).templateValue.toString() == QStringLiteral("真");
                  });
}

bool ClockSettings::setLook(const Look& l) {
    // Must write exactly 真 for bold, the one text that textFlag() takes as true.
    const auto flagText = [](bool on) { return on ? QStringLiteral("真") : QStringLiteral("假"); };
    return write({{u"背景时间", QString::number(l.timeBackground)},
                  {u"背景其他", QString::number(l.otherBackground)},
                  {u"颜色时间", QString::number(l.timeColour)},
                  {u"颜色其他", QString::number(l.otherColour)},
                  {u"字体时间", l.timeFont},
                  {u"字体其他", l.otherFont},
                  {u"效果时间", QString::number(l.timeEffect)},
                  {u"效果其他", QString::number(l.otherEffect)},
                  {u"加粗时间", flagText(l.timeBold)},
                  {u"加粗其他", flagText(l.otherBold)},
                  {u"大小时间", QString::number(l.timeSize)},
                  {u"大小其他", QString::number(l.otherSize)}});
}

}  // namespace db
