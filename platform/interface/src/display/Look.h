// How kit views look: font, colours, the heights controls take from their font, and
// the desktop's scale.
//
// The program's frames are in units; the kit draws a unit as Scale() pixels (two at
// 192 dpi, DesktopScale.h), text and lines alike. Every view turns its frame
// into pixels with Pixels and PixelWidth/PixelHeight, and its font size with FontSize().
#pragma once

#include <string>

#include <FL/Enumerations.H>

#include "Rect.h"

namespace Look {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 12;  // in units: FontSize() gives pixels
constexpr unsigned char kPanelGrey = 216;

// Reads the desktop's scale and sets FLTK's defaults; on the display thread, once the
// display is open and before any widget is drawn.
void Apply();
float Scale();
// A coordinate or length in units, in pixels.
int Pixels(float units);
// A length in pixels, in units.
float Units(int pixels);
// The pixels an inclusive frame covers; neighbouring frames stay edge to edge.
int PixelWidth(const BRect& frame);
int PixelHeight(const BRect& frame);
// Width of a drawn line: one pixel per unit, at least one.
int LineWidth();
// kFontSize in pixels.
Fl_Fontsize FontSize();
// Height of a one-line control (text field, menu field) for the kit font, in pixels.
int ControlHeight();
// Height of a push button for the kit font, in pixels.
int ButtonHeight();
// Text as FLTK labels would show it literally ('&' and '@' are markup there).
std::string LiteralLabel(const char* text);

}  // namespace Look
