/*
 * Replaces FLTK's standard raised and sunken boxes with ones whose edges are several pixels thick.
 * Apply stores the thickness and registers the drawing functions; FLTK then calls them, and each
 * box draws its frame and fills what the frame leaves. The insets passed to Fill and the sizes
 * given to set_boxtype both come from lines per side times thickness, so they have to change
 * together.
 */
#include "ScaledBoxes.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <string>

namespace {

int sThickness = 1;

// fl_frame2 draws one line per letter, in groups of four (bottom, right, top, left),
// each group inside the one before: a thicker edge repeats each group.
void Frame(const char* pattern, int x, int y, int w, int h)
{
	std::string thick;
	// The pattern's length must be a multiple of four, or this step would jump past its end. With
	// a thickness of 2, "HHWW" becomes "HHWWHHWW": two full rings, the second one pixel further
	// in.
	for (const char* group = pattern; *group != '\0'; group += 4) {
		for (int i = 0; i < sThickness; i++)
			thick.append(group, 4);
	}
	fl_frame2(thick.c_str(), x, y, w, h);
}

void Fill(int inset, int x, int y, int w, int h, Fl_Color colour)
{
	fl_color(Fl::draw_box_active() ? colour : fl_inactive(colour));
	fl_rectf(x + inset, y + inset, w - 2 * inset, h - 2 * inset);
}

void UpFrame(int x, int y, int w, int h, Fl_Color)
{
	Frame("AAWWMMTT", x, y, w, h);
}
void DownFrame(int x, int y, int w, int h, Fl_Color)
{
	Frame("WWMMPPAA", x, y, w, h);
}
void ThinUpFrame(int x, int y, int w, int h, Fl_Color)
{
	Frame("HHWW", x, y, w, h);
}
void ThinDownFrame(int x, int y, int w, int h, Fl_Color)
{
	Frame("WWHH", x, y, w, h);
}

void UpBox(int x, int y, int w, int h, Fl_Color colour)
{
	UpFrame(x, y, w, h, colour);
	Fill(2 * sThickness, x, y, w, h, colour);
}

void DownBox(int x, int y, int w, int h, Fl_Color colour)
{
	DownFrame(x, y, w, h, colour);
	Fill(2 * sThickness, x, y, w, h, colour);
}

void ThinUpBox(int x, int y, int w, int h, Fl_Color colour)
{
	ThinUpFrame(x, y, w, h, colour);
	Fill(sThickness, x, y, w, h, colour);
}

void ThinDownBox(int x, int y, int w, int h, Fl_Color colour)
{
	ThinDownFrame(x, y, w, h, colour);
	Fill(sThickness, x, y, w, h, colour);
}

}  // namespace

void ScaledBoxes::Apply(int thickness)
{
	if (thickness <= 1 || thickness == sThickness)
		return;
	sThickness = thickness;
	// Offsets count one side and sizes both: at thickness 3 a two-line edge insets the content by
	// 6 and takes 12 from its width.
	auto edge = [thickness](int lines) { return static_cast<uchar>(lines * thickness); };
	Fl::set_boxtype(FL_UP_BOX, UpBox, edge(2), edge(2), edge(4), edge(4));
	Fl::set_boxtype(FL_UP_FRAME, UpFrame, edge(2), edge(2), edge(4), edge(4));
	Fl::set_boxtype(FL_DOWN_BOX, DownBox, edge(2), edge(2), edge(4), edge(4));
	Fl::set_boxtype(FL_DOWN_FRAME, DownFrame, edge(2), edge(2), edge(4), edge(4));
	Fl::set_boxtype(FL_THIN_UP_BOX, ThinUpBox, edge(1), edge(1), edge(2), edge(2));
	Fl::set_boxtype(FL_THIN_UP_FRAME, ThinUpFrame, edge(1), edge(1), edge(2), edge(2));
	Fl::set_boxtype(FL_THIN_DOWN_BOX, ThinDownBox, edge(1), edge(1), edge(2), edge(2));
	Fl::set_boxtype(FL_THIN_DOWN_FRAME, ThinDownFrame, edge(1), edge(1), edge(2), edge(2));
}
