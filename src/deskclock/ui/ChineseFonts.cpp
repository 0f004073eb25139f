#include "deskclock/ui/ChineseFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "deskclock/ClockLook.h"

namespace deskclock {

void SubstituteChineseFonts() {
    // The initialiser of a function-local static runs on the first call only, so later calls
    // change nothing.
    static const bool done = [] {
        // Qt tries these in order; the sans face at the end still gives Chinese glyphs where no
        // serif one is installed.
        const QStringList serif = {
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
            QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
        const QStringList sans = {
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")};
        const char* const serifNames[] = {
            "宋体",        "新宋体",   "宋体-PUA", "华文中宋", "华文宋体", "华文仿宋",
            "华文楷体",    "华文行楷", "华文新魏", "华文隶书", "隶书",     "楷体_GB2312",
            "仿宋_GB2312", "方正舒体", "方正姚体", "SimSun",   "NSimSun"};
        const char* const sansNames[] = {"黑体",     "微软雅黑", "幼圆",   "华文细黑",
                                         "华文琥珀", "华文彩云", "SimHei", "Microsoft YaHei"};
        // A name that already has substitutes keeps them, since insertSubstitutions would append
        // to its list.
        for (const char* name : serifNames)
            if (QFont::substitutes(QString::fromUtf8(name)).isEmpty())
                QFont::insertSubstitutions(QString::fromUtf8(name), serif);
        for (const char* name : sansNames)
            if (QFont::substitutes(QString::fromUtf8(name)).isEmpty())
                QFont::insertSubstitutions(QString::fromUtf8(name), sans);
        return true;
    }();
    Q_UNUSED(done);
}

QStringList FontChoices() {
    QStringList choices = FontNames();
    const auto add = [&choices](const QStringList& families) {
        // Checking against the growing list keeps a family at its first place, however many later
        // calls return it.
        for (const QString& f : families)
            if (!QFontDatabase::isPrivateFamily(f) && !choices.contains(f)) choices << f;
    };
    add(QFontDatabase::families(QFontDatabase::SimplifiedChinese));
    add(QFontDatabase::families(QFontDatabase::TraditionalChinese));
    add(QFontDatabase::families());
    return choices;
}

}  // namespace deskclock
