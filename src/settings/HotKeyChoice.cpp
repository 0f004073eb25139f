#include "settings/HotKeyChoice.h"

#include <array>

namespace settings {

namespace {

struct Entry {
    const char16_t* text;
    int code;
};

constexpr std::array<Entry, 3> kModifiers{{{u"无", 0}, {u"Ctrl", 1}, {u"Alt", 4}}};
// The function keys stand alone too: no program types them.
constexpr std::array<Entry, 16> kKeys{{{u"~", 192},  {u"1", 49},    {u"Q", 81},    {u"A", 65},
                                       {u"F1", 112}, {u"F2", 113},  {u"F3", 114},  {u"F4", 115},
                                       {u"F5", 116}, {u"F6", 117},  {u"F7", 118},  {u"F8", 119},
                                       {u"F9", 120}, {u"F10", 121}, {u"F11", 122}, {u"F12", 123}}};

template <size_t N>
std::optional<QString> codeFor(const std::array<Entry, N>& table, const QString& text) {
    // Nothing chosen counts as the first entry.
    if (text.isEmpty()) return QString::number(table.front().code);
    for (const Entry& e : table)
        if (text == QString::fromUtf16(e.text)) return QString::number(e.code);
    return std::nullopt;
}

template <size_t N>
std::optional<QString> textFor(const std::array<Entry, N>& table, int code) {
    for (const Entry& e : table)
        if (e.code == code) return QString::fromUtf16(e.text);
    return std::nullopt;
}

}  // namespace

QStringList ModifierItems() {
    QStringList items;
    for (const Entry& e : kModifiers) items << QString::fromUtf16(e.text);
    return items;
}

QStringList KeyItems(const QString& modifierText) {
    QStringList items;
    for (const Entry& e : kKeys) items << QString::fromUtf16(e.text);
    // Alt + ~ is no choice of the list, and Alt + F4 closes windows.
    if (modifierText == QStringLiteral("Alt")) {
        items.removeAll(QStringLiteral("~"));
        items.removeAll(QStringLiteral("F4"));
    }
    return items;
}

std::optional<QString> ModifierCodeFor(const QString& text) { return codeFor(kModifiers, text); }
std::optional<QString> KeyCodeFor(const QString& text) { return codeFor(kKeys, text); }
std::optional<QString> ModifierTextFor(int code) { return textFor(kModifiers, code); }
std::optional<QString> KeyTextFor(int code) { return textFor(kKeys, code); }

}  // namespace settings
