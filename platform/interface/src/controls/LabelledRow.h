// A label in front of a control, as text controls and menu fields have: the divider
// is the label's width, and the control takes the rest of the frame's width.
#pragma once

class Fl_Box;
class Fl_Group;
class Fl_Widget;

class LabelledRow {
public:
	// Opens the row's group with its label; the caller makes the control, then End().
	LabelledRow(int x, int y, int width, int height, const char* label);
	Fl_Group* End();
	// Display lock held. Returns the divider as it was clamped to the frame.
	int SetDivider(Fl_Widget* control, int divider);

private:
	int fX, fWidth;
	Fl_Group* fGroup;
	Fl_Box* fLabel;
};
