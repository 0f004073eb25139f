#pragma once

#include <QStringList>

namespace deskclock {

// The clock's font list names the fonts of a Chinese Windows system. Where they are missing
// (Linux), each is drawn with an installed CJK font of its kind, Song-style names with a serif
// (Ming) face and Hei-style names with a sans face, rather than with a Latin font whose
// digits are twice as wide. Once per process; a font that is installed is used as it is.
void SubstituteChineseFonts();

// What the font list offers: the names the clock has always offered (FontNames), then the
// fonts installed on this system, those that write Chinese first, each name once.
QStringList FontChoices();

}  // namespace deskclock
