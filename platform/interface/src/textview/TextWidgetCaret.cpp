// A text view's caret and the keys that move it, in an editable view and a read-only
// one alike: a screen reader reads the line, word or character the caret comes to.
#include <FL/Fl.H>

#include "TextWidget.h"

// Arrows, Page Up and Page Down, Home and End (with Ctrl: the text's start and end)
// move the caret; with Shift the selection's other end stays. False for any other key.
bool TextWidget::MoveCaret(int key, bool shift)
{
	switch (key) {
		case FL_Left:
		case FL_Right:
		case FL_Up:
		case FL_Down:
		case FL_Home:
		case FL_End:
		case FL_Page_Up:
		case FL_Page_Down:
			break;
		default:
			return false;
	}
	size_t moved = MovedCaret(key);
	if (!fEditable || key == FL_Page_Up || key == FL_Page_Down)
		ScrollKey(key);
	fCaret = moved;
	if (!shift)
		fAnchor = fCaret;
	ShowOffset(fCaret);
	redraw();
	return true;
}
