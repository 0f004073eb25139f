#pragma once

namespace deskclock {

// The clock's font list names the fonts of a Chinese Windows system. Where they are missing
// (Linux), each is drawn with an installed CJK font of its kind, Song-style names with a serif
// (Ming) face and Hei-style names with a sans face, rather than with a Latin font whose
// digits are twice as wide. Once per process; a font that is installed is used as it is.
void SubstituteChineseFonts();

}  // namespace deskclock
