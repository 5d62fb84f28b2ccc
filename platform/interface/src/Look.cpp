/*
 * Sets FLTK's default grey, font size and focus outline, derives control heights from the font,
 * and doubles label markup characters.
 */
#include "Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

void Look::Apply()
{
	Fl::background(kPanelGrey, kPanelGrey, kPanelGrey);
	FL_NORMAL_SIZE = kFontSize;
	Fl::visible_focus(1);
}

int Look::ControlHeight()
{
	fl_font(kFont, kFontSize);
	return fl_height() + 6;
}

int Look::ButtonHeight()
{
	return ControlHeight() + 4;
}

std::string Look::LiteralLabel(const char* text)
{
	std::string label;
	for (const char* p = text != nullptr ? text : ""; *p != '\0'; p++) {
		// "A&B" becomes "A&&B", which FLTK draws as "A&B".
		if (*p == '&' || *p == '@')
			label += *p;
		label += *p;
	}
	return label;
}
