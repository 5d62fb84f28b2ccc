/*
 * Keeps the desktop's scale in one atomic and derives from it the pixel sizes of frames, lines,
 * text and controls. Apply has to come first: until then the scale is 1, and FontSize and
 * LineWidth, which it calls itself, already need the new value.
 */
#include "Look.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "DesktopScale.h"
#include "ScaledBoxes.h"

namespace {

// Written on the display thread before any other thread makes a view.
std::atomic<float> sScale{1};

}  // namespace

void Look::Apply()
{
	// Xft itself reads its dpi this way.
	sScale = ScaleFrom(XGetDefault(fl_display, "Xft", "dpi"), std::getenv("GDK_SCALE"),
		std::getenv("GDK_DPI_SCALE"));
	Fl::background(kPanelGrey, kPanelGrey, kPanelGrey);
	FL_NORMAL_SIZE = FontSize();
	Fl::visible_focus(1);
	ScaledBoxes::Apply(LineWidth());
}

float Look::Scale()
{
	return sScale;
}

int Look::Pixels(float units)
{
	return int(std::lround(units * Scale()));
}

float Look::Units(int pixels)
{
	return float(pixels) / Scale();
}

int Look::PixelWidth(const BRect& frame)
{
	// `right` is inclusive, hence the 1. Rounding both edges, not the width, leaves no gap: at
	// scale 1.5, units 0 to 4 take 8 pixels and units 5 to 9 take 7, 15 together.
	return Pixels(frame.right + 1) - Pixels(frame.left);
}

int Look::PixelHeight(const BRect& frame)
{
	return Pixels(frame.bottom + 1) - Pixels(frame.top);
}

int Look::LineWidth()
{
	return std::max(1, Pixels(1));
}

Fl_Fontsize Look::FontSize()
{
	return std::max(1, Pixels(kFontSize));
}

int Look::ControlHeight()
{
	fl_font(kFont, FontSize());
	return fl_height() + Pixels(6);
}

int Look::ButtonHeight()
{
	return ControlHeight() + Pixels(4);
}

std::string Look::LiteralLabel(const char* text)
{
	std::string label;
	for (const char* p = text != nullptr ? text : ""; *p != '\0'; p++) {
		if (*p == '&' || *p == '@')
			label += *p;
		label += *p;
	}
	return label;
}
