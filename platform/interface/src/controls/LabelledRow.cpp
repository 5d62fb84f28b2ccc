/*
 * Lays out a label and a control side by side in one group, which stays open between the
 * constructor and End() to take the control.
 */
#include "LabelledRow.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>

#include <algorithm>

#include "Look.h"

LabelledRow::LabelledRow(int x, int y, int width, int height, const char* label)
	: fX(x), fWidth(width)
{
	fGroup = new Fl_Group(x, y, width, height);
	fLabel = new Fl_Box(x, y, 0, height);
	fLabel->copy_label(Look::LiteralLabel(label).c_str());
	fLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
	fLabel->labelsize(Look::FontSize());
}

Fl_Group* LabelledRow::End()
{
	fGroup->end();
	// Stops FLTK from scaling the children when the group is resized.
	fGroup->resizable(nullptr);
	return fGroup;
}

int LabelledRow::SetDivider(Fl_Widget* control, int divider)
{
	// In a row 200 wide, a divider of 250 becomes 200 and leaves the control no width.
	int labelWidth = std::max(0, std::min(divider, fWidth));
	fLabel->resize(fLabel->x(), fLabel->y(), labelWidth, fLabel->h());
	control->resize(fX + labelWidth, control->y(), fWidth - labelWidth, control->h());
	fGroup->redraw();
	return labelWidth;
}
