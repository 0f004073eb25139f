#pragma once

#include <QString>

namespace db {

// A global hot key as the settings store it: the modifiers as the sum of 1 = Ctrl, 2 = Shift,
// 4 = Alt, the key as its Windows virtual-key code.
struct HotKey {
    int modifiers = 0;
    int key = 192;  // the key marked ~, which every start registers unless the user turned it off

    // Why a key cannot serve as a global hot key.
    enum class Misuse {
        None,
        // A letter, a digit or Space without Ctrl or Alt: grabbed for the whole desktop, it could
        // no longer be typed in any program, this one's search box included.
        BlocksTyping,
        // Alt+F4 closes the window in front.
        ClosesWindows,
    };

    // "~", "Ctrl+Q", "Alt+1", "F2": how the key is named to the user.
    QString name() const;
    Misuse misuse() const;
    // Why, in a sentence for the user; empty for a key that can serve.
    QString misuseReason() const;
    bool isStandard() const { return *this == HotKey{}; }
    bool operator==(const HotKey&) const = default;
};

}  // namespace db
