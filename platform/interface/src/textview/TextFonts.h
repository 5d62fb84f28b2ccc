// The fonts of text views: the desktop's fixed-pitch font and, for each character it
// lacks, a font of the machine that has it, both found through fontconfig. FLTK 1.3
// draws every string with one Xft font and has no fallback of its own, so the view
// draws the characters of fallback fonts one by one. With the display lock held.
#pragma once

#include <FL/Enumerations.H>

namespace TextFonts {

// The font fontconfig gives for "monospace" when it is fixed-pitch, else FLTK's Courier.
Fl_Font Fixed();
// The fixed font when it has the character; else the first font fontconfig offers that
// has it; else the fixed font, which draws its missing-glyph mark.
Fl_Font For(char32_t character);

}  // namespace TextFonts
