/*
 * Translates between what the clock's settings store or the user picks and what is drawn: effects,
 * parts, fonts, bold, sizes and colours. The functions keep no state beyond lists and defaults
 * built on first use. Unknown names give no value, while unusable numbers fall back to something
 * drawable.
 */
#include "deskclock/ClockLook.h"

#include <algorithm>
#include <limits>

#include "db/Database.h"
#include "db/Settings.h"

namespace deskclock {

// The position is the stored number and the TextEffect value, so reordering the names would change
// what saved settings mean.
const QStringList& EffectNames() {
    static const QStringList names = {QStringLiteral("通常"), QStringLiteral("凹入"),
                                      QStringLiteral("凸出"), QStringLiteral("阴影")};
    return names;
}

std::optional<TextEffect> EffectFromName(const QString& name) {
    const qsizetype i = EffectNames().indexOf(name);
    if (i < 0) return std::nullopt;
    return static_cast<TextEffect>(i);
}

// The range check comes before the cast: -1 or 4 gives Plain.
TextEffect EffectFromNumber(qint64 number) {
    if (number < 0 || number >= EffectNames().size()) return TextEffect::Plain;
    return static_cast<TextEffect>(number);
}

std::optional<LookPart> PartFromSelector(const QString& text, const PartSelector& selector) {
    if (text == QStringView(selector.time)) return LookPart::Time;
    if (text == QStringView(selector.other)) return LookPart::Other;
    return std::nullopt;
}

const QStringList& FontNames() {
    static const QStringList names = {
        QStringLiteral("幼圆"),        QStringLiteral("新宋体"),   QStringLiteral("微软雅黑"),
        QStringLiteral("宋体-PUA"),    QStringLiteral("宋体"),     QStringLiteral("隶书"),
        QStringLiteral("楷体_GB2312"), QStringLiteral("华文中宋"), QStringLiteral("华文行楷"),
        QStringLiteral("华文新魏"),    QStringLiteral("华文细黑"), QStringLiteral("华文宋体"),
        QStringLiteral("华文隶书"),    QStringLiteral("华文楷体"), QStringLiteral("华文琥珀"),
        QStringLiteral("华文仿宋"),    QStringLiteral("华文彩云"), QStringLiteral("黑体"),
        QStringLiteral("仿宋_GB2312"), QStringLiteral("方正姚体"), QStringLiteral("方正舒体"),
    };
    return names;
}

bool BoldFromChoice(const QString& choice) { return choice == QStringView(kBoldYes); }

int SizeFromText(const QString& text) {
    const qint64 n = db::leadingNumber(text);
    // Clamped before narrowing, so that 3000000000 becomes the largest int and does not wrap to a
    // negative size.
    return static_cast<int>(
        std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int DrawnPointSize(int heldSize, LookPart part) {
    // A held 0 draws at 24 for the time and 9 for the other lines, from the template look; a held
    // 500 draws at 200.
    if (heldSize <= 0) {
        static const db::ClockSettings::Look fresh = db::ClockSettings::templateLook();
        return part == LookPart::Time ? fresh.timeSize : fresh.otherSize;
    }
    return std::min(heldSize, kLargestPointSize);
}

// 0x00FF6262 gives red 98, green 98, blue 255.
QColor ColourFromStored(quint32 value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

quint32 StoredColour(const QColor& colour) {
    // Converted first because a colour may be held in another model, such as HSV. Alpha is dropped
    // and the high byte stays 0.
    const QColor c = colour.toRgb();
    return static_cast<quint32>(c.red()) | static_cast<quint32>(c.green()) << 8 |
           static_cast<quint32>(c.blue()) << 16;
}

}  // namespace deskclock
