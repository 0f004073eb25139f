#include "db/HotKey.h"

namespace db {

namespace {
constexpr int kCtrl = 1, kShift = 2, kAlt = 4;
constexpr int kSpace = 0x20, kF1 = 0x70, kF4 = 0x73, kF12 = 0x7B;

bool isLetterOrDigit(int key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }
}  // namespace

QString HotKey::name() const {
    QString name;
    if (modifiers & kCtrl) name += QStringLiteral("Ctrl+");
    if (modifiers & kShift) name += QStringLiteral("Shift+");
    if (modifiers & kAlt) name += QStringLiteral("Alt+");
    if (key == 192)
        name += QStringLiteral("~");
    else if (isLetterOrDigit(key))
        name += QChar(key);
    else if (key >= kF1 && key <= kF12)
        name += u'F' + QString::number(key - kF1 + 1);
    else if (key == kSpace)
        name += QStringLiteral("空格");
    else
        name += QString::number(key);
    return name;
}

HotKey::Misuse HotKey::misuse() const {
    // Shift alone still types the key (a capital letter, a sign).
    if (!(modifiers & (kCtrl | kAlt)) && (isLetterOrDigit(key) || key == kSpace))
        return Misuse::BlocksTyping;
    if (modifiers == kAlt && key == kF4) return Misuse::ClosesWindows;
    return Misuse::None;
}

QString HotKey::misuseReason() const {
    switch (misuse()) {
        case Misuse::BlocksTyping:
            return QStringLiteral("不带 Ctrl 或 Alt 的字母、数字和空格键会挡住所有程序（包括本软件的"
                                  "查找框）中这个键的输入，请加上 Ctrl 或 Alt，或者选择 F1～F12");
        case Misuse::ClosesWindows:
            return QStringLiteral("Alt+F4 是关闭窗口的按键，请换一个组合键");
        case Misuse::None:
            break;
    }
    return {};
}

}  // namespace db
