// A text view's widget: the mouse and the keyboard.
#include "TextWidget.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "FindBar.h"
#include "Selections.h"
#include "TextPresentation.h"

namespace {

constexpr double kAutoScrollSeconds = 0.05;
constexpr size_t kWheelLines = 3;

// Bytes from 0x80 up count as word bytes, so SelectAround's byte-by-byte walk doesn't stop inside
// a multi-byte UTF-8 character, and isalnum is asked about ASCII alone.
bool IsWordByte(unsigned char c)
{
	return c >= 0x80 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@';
}

// The unit boundary before `offset`: the longest unit that ends there.
size_t PreviousBoundary(const unsigned char* bytes, size_t offset)
{
	// Lengths are tried from 4 down to 2, and one counts just when the decoded unit fills the gap
	// up to `offset` exactly. Otherwise the step is a single byte, and offset 0 stays 0.
	for (size_t length = std::min<size_t>(4, offset); length > 1; length--) {
		if (DecodeUnit(bytes + offset - length, length, true).bytes == length)
			return offset - length;
	}
	return offset > 0 ? offset - 1 : 0;
}

// Stops at 0 going down but has no upper limit: Toward(2, -3) is 0 and Toward(2, 3) is 5. Callers
// that need a maximum apply it themselves.
size_t Toward(size_t value, long long delta)
{
	if (delta < 0)
		return value > size_t(-delta) ? value - size_t(-delta) : 0;
	return value + size_t(delta);
}

}  // namespace

int TextWidget::handle(int event)
{
	switch (event) {
		case FL_PUSH: {
			// Presses on the find bar or the scroll bars go to those children before the focus,
			// the caret or the selection is touched.
			if (fFind != nullptr && fFind->IsOpen()
				&& Fl::event_inside(static_cast<const Fl_Widget*>(fFind)))
				return Fl_Group::handle(event);
			if (fBarWidth > 0
				&& (Fl::event_inside(static_cast<const Fl_Widget*>(fVertical))
					|| Fl::event_inside(static_cast<const Fl_Widget*>(fHorizontal))))
				return Fl_Group::handle(event);
			if (Fl::focus() != this) {
				// A click gives the focus even to a view Tab passes by; FLTK only gives it
				// to widgets that show their focus, so this one does for the moment.
				bool tabStop = visible_focus() != 0;
				set_visible_focus();
				Fl::focus(this);
				if (!tabStop)
					clear_visible_focus();
				handle(FL_FOCUS);
			}
			// The menu opens before the caret is moved, so its Copy still finds the selection the
			// person made.
			if (Fl::event_button() == FL_RIGHT_MOUSE) {
				ShowMenu(Fl::event_x(), Fl::event_y());
				return 1;
			}
			size_t offset = OffsetAt(Fl::event_x(), Fl::event_y());
			if (Fl::event_button() == FL_MIDDLE_MOUSE) {
				if (fEditable) {
					// Collapsing the selection to the clicked point makes the paste insert there
					// instead of replacing what was selected.
					fAnchor = fCaret = offset;
					Paste(0);
				}
				return 1;
			}
			// Remembered so that the release can check it landed on the same link. A Shift press
			// extends the selection and so presses no link.
			fPressedLink = Fl::event_button() == FL_LEFT_MOUSE && !Fl::event_state(FL_SHIFT)
				? LinkAt(Fl::event_x(), Fl::event_y())
				: -1;
			// FLTK counts the clicks after the first: 0 is a single click, 1 a double, 2 a triple.
			// With Shift the anchor stays where it was.
			if (Fl::event_state(FL_SHIFT))
				fCaret = offset;
			else if (Fl::event_clicks() > 0)
				SelectAround(offset, Fl::event_clicks());
			else
				fAnchor = fCaret = offset;
			redraw();
			return 1;
		}
		case FL_DRAG:
			fDragX = Fl::event_x();
			fDragY = Fl::event_y();
			fCaret = OffsetAt(fDragX, fDragY);
			redraw();
			// A pointer held still outside the text sends no more drag events, so a timer carries
			// the scrolling on. The has_timeout check keeps repeated drags from stacking timers.
			if (!Fl::event_inside(TextX(), TextY(), TextWidth(), TextHeight())
				&& !Fl::has_timeout(AutoScroll, this))
				Fl::add_timeout(kAutoScrollSeconds, AutoScroll, this);
			return 1;
		case FL_RELEASE:
			Fl::remove_timeout(AutoScroll, this);
			// A selection takes precedence over a link: dragging across a link, or double-clicking
			// its text, copies to the primary selection and posts nothing.
			if (Fl::event_button() == FL_LEFT_MOUSE && fAnchor != fCaret)
				CopySelection(0);
			else if (fPressedLink >= 0 && LinkAt(Fl::event_x(), Fl::event_y()) == fPressedLink)
				PostLink(fPressedLink);
			fPressedLink = -1;
			return 1;
		case FL_MOUSEWHEEL:
			if (!Fl::event_inside(this))
				return 0;
			ScrollTo(Toward(fTop, (long long)kWheelLines * Fl::event_dy()),
				Toward(fLeft, (long long)kWheelLines * Fl::event_dx()));
			return 1;
		case FL_FOCUS:
		case FL_UNFOCUS:
			redraw();
			return 1;
		case FL_KEYBOARD:
			return HandleKey();
		case FL_SHORTCUT:
			if (save && Fl::event_state(FL_CTRL) && Fl::event_key() == 's') {
				Save();
				return 1;
			}
			return 0;
		case FL_PASTE:
			if (!fEditable)
				return 0;
			ReplaceSelection(Fl::event_text(), size_t(Fl::event_length()));
			return 1;
		case FL_ENTER:
		case FL_MOVE:
			Fl_Group::handle(event);
			if (window() != nullptr)
				window()->cursor(LinkAt(Fl::event_x(), Fl::event_y()) >= 0 ? FL_CURSOR_HAND
						: Fl::event_inside(TextX(), TextY(), TextWidth(), TextHeight())
						? FL_CURSOR_INSERT
						: FL_CURSOR_DEFAULT);
			return 1;
		case FL_LEAVE:
			if (window() != nullptr)
				window()->cursor(FL_CURSOR_DEFAULT);
			return Fl_Group::handle(event);
		default:
			return Fl_Group::handle(event);
	}
}

size_t TextWidget::OffsetAt(int x, int y) const
{
	// A point above the text counts as row -1, the line before the top one, so a drag upwards
	// reaches text not yet in view.
	long long row = y < TextY() ? -1 : (y - TextY()) / fLineHeight;
	size_t line = std::min(Toward(fTop, row), fLines - 1);
	// Adding half a cell picks the nearest cell edge: with 7-pixel cells, 3 pixels in gives (3 +
	// 3) / 7 = 0 and 4 pixels in gives 1. Left of the text, 1 more is taken off because integer
	// division rounds towards zero.
	size_t column =
		Toward(fLeft, (x - TextX() + fCellWidth / 2) / fCellWidth - (x < TextX() ? 1 : 0));
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	// The line index describes the text of fGeneration. Once the store holds another generation,
	// its offsets would not fit the bytes, so 0 is returned.
	if (text.generation != fGeneration)
		return 0;
	return fIndex.Seek(text.bytes, fTakenIn, true, line, column).offset;
}

// A double click selects the word at the offset, a triple click its line.
void TextWidget::SelectAround(size_t offset, int clicks)
{
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	size_t end = std::min(fTakenIn, text.size);
	if (text.generation != fGeneration || offset >= end)
		return;
	size_t from = offset, to = offset;
	if (clicks >= 2) {
		from = fIndex.LineStart(text.bytes, end, true,
			fIndex.Locate(text.bytes, end, true, offset).line);
		to = fIndex.LineEnd(text.bytes, end, true, offset);
		// The line's ending is selected too, so in "ab\ncd" a triple click on the first line
		// selects [0, 3).
		if (to < end)
			to += DecodeUnit(text.bytes + to, end - to, true).bytes;
	} else {
		while (from > 0 && IsWordByte(text.bytes[from - 1]))
			from--;
		while (to < end && IsWordByte(text.bytes[to]))
			to++;
		// Reached with an empty range when neither the byte at the offset nor the one before it is
		// a word byte. In "foo, bar", offset 3 selects "foo", while offset 4 selects just the
		// space.
		if (from == to)
			to += DecodeUnit(text.bytes + to, end - to, true).bytes;
	}
	fAnchor = from;
	fCaret = to;
}

void TextWidget::AutoScroll(void* data)
{
	auto* widget = static_cast<TextWidget*>(data);
	int x = widget->fDragX, y = widget->fDragY;
	long long down = y < widget->TextY() ? -1 : y >= widget->TextY() + widget->TextHeight() ? 1 : 0;
	long long right = x < widget->TextX() ? -1 : x >= widget->TextX() + widget->TextWidth() ? 1 : 0;
	// Back inside the text the timer is not renewed; the next drag event outside starts it again.
	if (down == 0 && right == 0)
		return;
	widget->ScrollTo(Toward(widget->fTop, down), Toward(widget->fLeft, right));
	// Must follow ScrollTo, as OffsetAt counts from the new fTop and fLeft.
	widget->fCaret = widget->OffsetAt(x, y);
	widget->redraw();
	Fl::repeat_timeout(kAutoScrollSeconds, AutoScroll, data);
}

int TextWidget::HandleKey()
{
	int key = Fl::event_key();
	int state = Fl::event_state();
	bool shift = (state & FL_SHIFT) != 0;
	bool other = (state & (FL_ALT | FL_META)) != 0;
	if ((state & FL_CTRL) != 0 && !other) {
		switch (key) {
			case 'a':
				SelectAll();
				return 1;
			case 'c':
			case FL_Insert:
				CopySelection(1);
				return 1;
			case 's':
				if (!save)
					return 0;
				Save();
				return 1;
			case 'v':
				if (fEditable)
					Paste(1);
				return fEditable ? 1 : 0;
			case 'x':
				if (!fEditable)
					return 0;
				// The copy comes first, since the replacement removes the selected bytes.
				CopySelection(1);
				ReplaceSelection("", 0);
				return 1;
			default:
				break;
		}
	}
	if (key == FL_Menu || (shift && key == FL_F + 10)) {
		ShowMenuAtCaret();
		return 1;
	}
	if (other)
		return 0;
	// Caret keys are tried first, Ctrl+Home and the like included. Returning 0 for the rest in a
	// read-only view lets FLTK offer the key elsewhere.
	if (MoveCaret(key, shift))
		return 1;
	return fEditable ? EditKey(key) : 0;
}

// Before it had a caret a read-only view scrolled with these keys, and it still does:
// Up and Down by a line, Page Up and Page Down by the lines that fit, Ctrl+Home and
// Ctrl+End to the text's start and end (where the notice of a text cut short shows).
void TextWidget::ScrollKey(int key)
{
	long long page = (long long)PageLines();
	bool ctrl = Fl::event_state(FL_CTRL) != 0;
	switch (key) {
		case FL_Home:
			if (ctrl)
				ScrollTo(0, 0);
			break;
		case FL_End:
			if (ctrl)
				ScrollTo(std::numeric_limits<size_t>::max() / 2, 0);
			break;
		case FL_Up:
			ScrollTo(Toward(fTop, -1), fLeft);
			break;
		case FL_Down:
			ScrollTo(fTop + 1, fLeft);
			break;
		case FL_Page_Up:
			ScrollTo(Toward(fTop, -page), fLeft);
			break;
		case FL_Page_Down:
			ScrollTo(fTop + size_t(page), fLeft);
			break;
		default:
			break;
	}
}

int TextWidget::EditKey(int key)
{
	switch (key) {
		case FL_BackSpace:
		case FL_Delete:
			// With nothing selected, the neighbouring unit is selected first, so one replacement
			// serves both cases. Backspace at the start leaves the range empty.
			if (fAnchor == fCaret)
				fAnchor = MovedCaret(key == FL_BackSpace ? FL_Left : FL_Right);
			ReplaceSelection("", 0);
			return 1;
		case FL_Enter:
		case FL_KP_Enter:
			ReplaceSelection("\n", 1);
			return 1;
		default:
			break;
	}
	const char* typed = Fl::event_text();
	// Control codes, DEL and Ctrl combinations are not typed. The unsigned cast matters: as a
	// signed char, the lead byte 0xC3 would be negative and fail the test.
	if (Fl::event_length() > 0 && Fl::event_state(FL_CTRL) == 0
		&& static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F) {
		ReplaceSelection(typed, size_t(Fl::event_length()));
		return 1;
	}
	return 0;
}

size_t TextWidget::MovedCaret(int key) const
{
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	size_t end = std::min(fTakenIn, text.size);
	if (text.generation != fGeneration)
		return 0;
	bool ctrl = Fl::event_state(FL_CTRL) != 0;
	LineIndex::Position at = fIndex.Locate(text.bytes, end, true, fCaret);
	long long lines = key == FL_Up ? -1
		: key == FL_Down           ? 1
		: key == FL_Page_Up        ? -(long long)PageLines()
								   : (long long)PageLines();
	switch (key) {
		case FL_Left:
			return PreviousBoundary(text.bytes, at.offset);
		case FL_Right:
			return at.offset < end
				? at.offset + DecodeUnit(text.bytes + at.offset, end - at.offset, true).bytes
				: end;
		case FL_Home:
			return ctrl ? 0 : fIndex.LineStart(text.bytes, end, true, at.line);
		case FL_End:
			return ctrl ? end : fIndex.LineEnd(text.bytes, end, true, at.offset);
		default:
			if (lines > 0 && at.line + size_t(lines) >= fLines)
				return end;
			return fIndex.Seek(text.bytes, end, true, Toward(at.line, lines), at.column).offset;
	}
}

void TextWidget::ReplaceSelection(const char* bytes, size_t length)
{
	if (!edited)
		return;
	Selection selection = Selected();
	// The offsets are those before the edit. Replacing [4, 7) with 2 bytes leaves the caret at 6,
	// and CatchUp has to take in the new text before ShowOffset looks for that place.
	edited(selection.from, selection.to, std::string(bytes, length));
	fAnchor = fCaret = selection.from + length;
	CatchUp();
	ShowOffset(fCaret);
	redraw();
}

// The pasted text replaces the selection when it arrives, unless the view has gone.
void TextWidget::Paste(int clipboard)
{
	size_t limit;
	{
		// The mutex is held just long enough to read the capacity, which caps the paste, and is
		// released before the paste is requested.
		std::lock_guard<std::mutex> writing(fStore->writeMutex);
		limit = fStore->Bytes().Capacity();
	}
	// Shared because std::function copies its callable, while the tracker itself must stay one
	// object that FLTK can mark when the widget is deleted.
	auto alive = std::make_shared<Fl_Widget_Tracker>(this);
	Selections::Paste(clipboard, limit, [this, alive](std::string text) {
		if (!alive->deleted())
			ReplaceSelection(text.data(), text.size());
	});
}

void TextWidget::OpenInWindow()
{
	// Called through a copy, so the function being run stays whole even if the hook replaces
	// openInWindow or ends the widget.
	std::function<void()> opening = openInWindow;
	if (opening)
		opening();
}

// The chooser runs a loop of its own, in which the view may go: the hook runs from a
// copy and touches nothing of the widget.
void TextWidget::Save()
{
	std::function<void()> saving = save;
	if (saving)
		saving();
}
