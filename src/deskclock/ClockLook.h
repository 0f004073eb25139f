#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

// The values the clock's look is made of, and the names the 显示时间 page gives them.
namespace deskclock {

// The numbers are the ones stored in 效果时间 and 效果其他.
enum class TextEffect { Plain = 0, Sunken = 1, Raised = 2, Shadowed = 3 };

// 通常, 凹入, 凸出, 阴影: the effect list, in the order of the numbers.
const QStringList& EffectNames();
// By exact text; any other text is no effect.
std::optional<TextEffect> EffectFromName(const QString& name);
// A stored number; one that names no effect draws plainly.
TextEffect EffectFromNumber(qint64 number);

// The two parts of the clock that are styled apart: the time, and the week-and-lunar lines.
enum class LookPart { Time, Other };

// The two items of a part selector, which name the part the row's value acts on.
struct PartSelector {
    const char16_t* time;
    const char16_t* other;
};
inline constexpr PartSelector kBackgroundSelector{u"时间部分背景", u"星期及农历背景"};
inline constexpr PartSelector kColourSelector{u"时间部分颜色", u"星期及农历颜色"};
inline constexpr PartSelector kFontSelector{u"时间部分字体", u"星期及农历字体"};

// The part a selector's text names, by exact text; a text that is neither item names none.
std::optional<LookPart> PartFromSelector(const QString& text, const PartSelector& selector);

// The font list of the page, and the name it shows first.
const QStringList& FontNames();
inline constexpr char16_t kFirstFontName[] = u"宋体";

// The bold list: exactly 是 is bold.
inline constexpr char16_t kBoldYes[] = u"是";
inline constexpr char16_t kBoldNo[] = u"否";
bool BoldFromChoice(const QString& choice);

// The size typed into the size box: its leading number truncated toward zero ("30.7" → 30,
// "3" → 3), 0 for a text without one.
int SizeFromText(const QString& text);
// The point size a held size is drawn at: a size of 0 or less (the box emptied, or no number in
// it) draws at the part's size in a new database; sizes beyond kLargestPointSize draw at it.
inline constexpr int kLargestPointSize = 200;
int DrawnPointSize(int heldSize, LookPart part);

// Windows colour values (0x00BBGGRR, red in the low byte) as stored, and back. The high byte of
// a stored value carries no colour.
QColor ColourFromStored(quint32 value);
quint32 StoredColour(const QColor& colour);

}  // namespace deskclock
