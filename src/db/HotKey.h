#pragma once

#include <QString>

namespace db {

// A global hot key as the settings store it: the modifiers as the sum of 1 = Ctrl, 2 = Shift,
// 4 = Alt, the key as its Windows virtual-key code.
struct HotKey {
    int modifiers = 0;
    int key = 192;  // the key marked ~, which every start registers

    // "~", "Ctrl+Q", "Alt+1": how the key is named to the user.
    QString name() const;
    bool isStandard() const { return *this == HotKey{}; }
    bool operator==(const HotKey&) const = default;
};

}  // namespace db
