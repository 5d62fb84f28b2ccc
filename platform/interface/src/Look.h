// How kit views look: font, colours, the heights controls take from their font.
#pragma once

#include <string>

#include <FL/Enumerations.H>

namespace Look {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 12;
constexpr unsigned char kPanelGrey = 216;

// Sets FLTK's defaults; on the display thread, before any widget is drawn.
void Apply();
// Height of a one-line control (text field, menu field) for the kit font.
int ControlHeight();
// Height of a push button for the kit font.
int ButtonHeight();
// Text as FLTK labels would show it literally ('&' and '@' are markup there).
std::string LiteralLabel(const char* text);

}  // namespace Look
