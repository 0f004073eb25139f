#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace settings {

// The hot-key choices of the settings page and the codes stored for them: the modifier as the
// sum of 1 = Ctrl, 2 = Shift, 4 = Alt, the key as its Windows virtual-key code (192 = ~,
// 112..123 = F1..F12).

// The modifier list: "无", "Ctrl", "Alt".
QStringList ModifierItems();
// The key list for a modifier text: "~", "1", "Q", "A", "F1".."F12"; Alt offers no "~" and no
// "F4".
QStringList KeyItems(const QString& modifierText);

// Code text for a list text ("无" or nothing chosen → "0"); nothing for a text not in the list.
std::optional<QString> ModifierCodeFor(const QString& text);
// Code text for a key text ("~" or nothing chosen → "192"); nothing for a text not in the list.
std::optional<QString> KeyCodeFor(const QString& text);

// The list texts for stored codes, for showing a saved choice; nothing for codes the lists do
// not offer.
std::optional<QString> ModifierTextFor(int code);
std::optional<QString> KeyTextFor(int code);

}  // namespace settings
