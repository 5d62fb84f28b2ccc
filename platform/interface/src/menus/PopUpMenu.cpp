/*
 * Builds a pop-up window around a list of rows, runs it while it holds the input, and reports the
 * choice once. Open and OpenAt both pass through Make, which measures the text, and Start, which
 * shows the window, takes the grab and records it in sOpen. Events then change fSelected and
 * fOffset, and drawing reads the two. Close ends it with a call to Done, Abandon without one; both
 * go through Release, which undoes what Start set up.
 */
#include "PopUpMenu.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Display.h"
#include "Ellipsis.h"
#include "KitTestAccess.h"
#include "Look.h"

namespace {

// In units, drawn as Look::Pixels of them, as the text is.
constexpr int kLeading = 4;  // a row is the font's height and this much
constexpr int kSeparatorHeight = 8;
constexpr int kTextInset = 3;  // between the mark column or edge and the text
constexpr int kShortcutGap = 24;  // between the longest label and the shortcuts
constexpr int kDragDistance = 4;  // pointer travel that makes a press a drag
constexpr int kWheelRows = 3;

// The pop-up from Start to Release, otherwise null. The event filter and the static queries find
// the window through it.
PopUpMenu* sOpen = nullptr;

// The mark column is there for all rows or for none, so that the labels line up. The constructor
// and DrawRow must both take its width from here.
int MarkWidth(bool radio, const PopUpList& list)
{
	bool anyMarked = list.Marked() >= 0;
	return radio || anyMarked ? Look::FontSize() + Look::Pixels(3) : 0;
}

// With the kit font set.
int RowHeight()
{
	return fl_height() + Look::Pixels(kLeading);
}

// FLTK numbers the modifier keys in one run, from left Shift to right Alt. Pressing Ctrl on the
// way to a shortcut must not count as the shortcut.
bool IsModifierOnly(int key)
{
	return key >= FL_Shift_L && key <= FL_Alt_R;
}

// Measures in the current font, so the kit font has to be set before the call.
double TextWidth(const std::string& text)
{
	return fl_width(text.c_str(), int(text.size()));
}

}  // namespace

PopUpMenu* PopUpMenu::Open(std::vector<PopUpList::Row> rows, bool radio, int anchorX, int anchorY,
	int anchorWidth, int anchorHeight, bool fromKeyboard, Done done)
{
	PopUpMenu* popUp = Make(std::move(rows), radio, anchorX, anchorY, anchorWidth, anchorHeight);
	int marked = popUp->fList.Marked();
	// Opened with the pointer and nothing marked, the choice stays at -1 until the pointer or a
	// key moves it.
	popUp->fSelected = marked >= 0 || !fromKeyboard ? marked : popUp->fList.End(-1);
	// The constructor has already scrolled the list to suit the field; this moves it only as far
	// as the chosen row needs to be seen whole.
	popUp->ScrollTo(popUp->fList.Reveal(popUp->fSelected, popUp->fOffset, popUp->ListHeight()));
	popUp->Start(std::move(done));
	return popUp;
}

PopUpMenu* PopUpMenu::OpenAt(std::vector<PopUpList::Row> rows, int x, int y, Done done)
{
	// An anchor without size makes the constructor use the screen at the point. The position it
	// picks is replaced by PlaceBeside, which needs the finished width and height.
	PopUpMenu* popUp = Make(std::move(rows), false, x, y, 0, 0);
	popUp->PlaceBeside(x, y);
	popUp->Start(std::move(done));
	return popUp;
}

PopUpMenu* PopUpMenu::Make(std::vector<PopUpList::Row> rows, bool radio, int anchorX, int anchorY,
	int anchorWidth, int anchorHeight)
{
	// Both the widths below and RowHeight read the current font, so it is set first.
	fl_font(Look::kFont, Look::FontSize());
	double widest = 0, widestShortcut = 0;
	for (const PopUpList::Row& row : rows) {
		if (row.separator)
			continue;
		widest = std::max(widest, TextWidth(row.label));
		widestShortcut = std::max(widestShortcut, TextWidth(row.shortcut));
	}
	// Without any shortcut there is no column and no gap either.
	int shortcutWidth =
		widestShortcut > 0 ? int(widestShortcut + 0.5) + Look::Pixels(kShortcutGap) : 0;
	// The rows are moved away here, so the measuring has to be done by now.
	PopUpList list(std::move(rows), RowHeight(), Look::Pixels(kSeparatorHeight));
	// With no current group the new window stands on its own and is no child of a group still
	// being built.
	Fl_Group::current(nullptr);
	return new PopUpMenu(std::move(list), radio, int(widest + 0.5), shortcutWidth, anchorX, anchorY,
		anchorWidth, anchorHeight);
}

void PopUpMenu::Start(Done done)
{
	fDone = std::move(done);
	// HandleMouse measures from this point whether the pointer has been dragged since the menu
	// opened.
	fOpenedAtX = Fl::event_x_root();
	fOpenedAtY = Fl::event_y_root();
	// Shown before the grab, since X refuses to grab for a window that is not on the screen.
	show();
	Fl::grab(this);
	sOpen = this;
	DisplayEvents::AddFilter(GiveWayToClose);
}

PopUpMenu::PopUpMenu(PopUpList list, bool radio, int labelWidth, int shortcutWidth, int anchorX,
	int anchorY, int anchorWidth, int anchorHeight)
	: Fl_Double_Window(1, 1), fList(std::move(list)), fRadio(radio), fShortcutWidth(shortcutWidth)
{
	box(FL_UP_BOX);
	// Keeps the window manager from framing or placing the window; it has to be set before the
	// window is shown.
	set_override();
	int workX, workY, workWidth, workHeight;
	Fl::screen_work_area(workX, workY, workWidth, workHeight, anchorX + anchorWidth / 2,
		anchorY + anchorHeight / 2);
	int border = Fl::box_dx(FL_UP_BOX);
	// A list of 1500 pixels in a work area of 1000, with a border of 2, gets a view of 996 and a
	// scroll bar.
	int listHeight = std::min(fList.TotalHeight(), workHeight - 2 * border);
	bool scrolls = listHeight < fList.TotalHeight();
	int scrollbarWidth = scrolls ? Look::Pixels(float(Fl::scrollbar_size())) : 0;
	int natural = 2 * border + MarkWidth(radio, fList) + 2 * Look::Pixels(kTextInset) + labelWidth
		+ shortcutWidth + scrollbarWidth;
	// Wide enough for the labels, up to half the screen; longer labels are cut.
	int widest = std::min(workWidth, std::max(anchorWidth, workWidth / 2));
	// On a work area 1000 wide, labels needing 700 get 500; over a field 600 wide they get 600, as
	// the menu is not made narrower than its field unless the screen is.
	int width = std::min(std::max(natural, anchorWidth), widest);
	size(width, listHeight + 2 * border);
	// The window is still the current group, so the scroll bar becomes its child and is deleted
	// with it. It is made even when hidden, because ScrollTo sets its value without asking.
	fScrollbar =
		new Fl_Scrollbar(width - border - scrollbarWidth, border, scrollbarWidth, listHeight);
	fScrollbar->type(FL_VERTICAL);
	fScrollbar->linesize(RowHeight());
	fScrollbar->callback(ScrollbarMoved, this);
	if (!scrolls)
		fScrollbar->hide();
	end();
	// Worked out after the scroll bar is shown or hidden, as ListWidth leaves out a visible one.
	fTextWidth =
		ListWidth() - MarkWidth(radio, fList) - 2 * Look::Pixels(kTextInset) - fShortcutWidth;
	int x = std::clamp(anchorX, workX, std::max(workX, workX + workWidth - width));
	position(x, anchorY);
	Place(anchorY, anchorHeight, workY, workHeight);
}

// As the field shows it: the marked row over the field, else the list just below it;
// then moved and scrolled so that it fits on the screen.
void PopUpMenu::Place(int anchorY, int anchorHeight, int workY, int workHeight)
{
	int marked = fList.Marked();
	int border = Border();
	// Puts the middle of the marked row on the middle of the field. The result may lie off the
	// screen, even above its top.
	int wanted = marked >= 0
		? anchorY + anchorHeight / 2 - fList.Height(marked) / 2 - fList.Top(marked) - border
		: anchorY + anchorHeight;
	int top = std::clamp(wanted, workY, std::max(workY, workY + workHeight - h()));
	position(x(), top);
	// Makes up for the move by scrolling: if the window should start at -40 but is held at 0, the
	// list scrolls by 40 and the marked row still lies over the field, as far as the list can
	// scroll. A move upwards gives a negative offset, which ScrollTo turns into 0.
	ScrollTo(top - wanted);
}

// As a desktop's context menu: right of and below the point, or left of or above it
// where the screen has no room.
void PopUpMenu::PlaceBeside(int pointX, int pointY)
{
	int workX, workY, workWidth, workHeight;
	Fl::screen_work_area(workX, workY, workWidth, workHeight, pointX, pointY);
	// With the screen ending at 1000, a menu 200 wide opened at 950 goes to 750. The clamp below
	// deals with a menu that fits on neither side.
	int left = pointX + w() <= workX + workWidth ? pointX : pointX - w();
	int top = pointY + h() <= workY + workHeight ? pointY : pointY - h();
	position(std::clamp(left, workX, std::max(workX, workX + workWidth - w())),
		std::clamp(top, workY, std::max(workY, workY + workHeight - h())));
	// Undoes any scrolling the constructor did for a marked row.
	ScrollTo(0);
}

void PopUpMenu::Abandon()
{
	// The grab, the filter and sOpen must let go of the window before it is deleted. Here that
	// happens at once, and fDone goes with it uncalled.
	Release();
	delete this;
}

// From its own event handling: the window goes once FLTK is done with the event.
void PopUpMenu::Close(int row)
{
	// Closing on -1, a separator or a disabled row reports -1.
	int32 item = fList.Selectable(row) ? fList.At(row).item : -1;
	// Taken out of the object first, so that a second Close finds nothing to call.
	Done done = std::move(fDone);
	// A moved-from std::function may still hold something, so it is emptied explicitly.
	fDone = nullptr;
	// Comes before the callback, which then finds no pop-up open and the grab given back, and may
	// open another.
	Release();
	Fl::delete_widget(this);
	if (done)
		done(item);
}

bool PopUpMenu::IsOpen()
{
	return sOpen != nullptr;
}

void PopUpMenu::Choose(int32 item)
{
	// Rows are matched by the kit's item index, which need not be the row number. Nothing happens
	// when no selectable row has it.
	for (int row = 0; row < fList.Count(); row++) {
		if (fList.Selectable(row) && fList.At(row).item == item) {
			Close(row);
			return;
		}
	}
}

int32 PopUpMenu::ChosenItem()
{
	if (sOpen == nullptr || !sOpen->fList.Selectable(sOpen->fSelected))
		return -1;
	return sOpen->fList.At(sOpen->fSelected).item;
}

void PopUpMenu::Release()
{
	// Hiding and giving back the grab are done once, however many ways out lead here.
	if (fReleased)
		return;
	fReleased = true;
	// A grab that has since passed to another window is left alone.
	if (Fl::grab() == this)
		Fl::grab(nullptr);
	if (sOpen == this) {
		DisplayEvents::RemoveFilter(GiveWayToClose);
		sOpen = nullptr;
	}
	hide();
}

// FLTK drops a close request that comes during a grab; the pop-up gives way to it.
// Focus lost to another window closes it too, as a desktop menu does.
bool PopUpMenu::GiveWayToClose(int event, Fl_Window* window)
{
	// sOpen is tested because the filter can close a pop-up only while there is one; events for
	// the pop-up's own window do not close it.
	if ((event == FL_CLOSE || LostFocus(event)) && sOpen != nullptr && window != sOpen)
		sOpen->Close(-1);
	return false;
}

// Not the focus moves that taking and giving back the grab make.
bool PopUpMenu::LostFocus(int event)
{
	// Grabs send focus events with the modes NotifyGrab and NotifyUngrab, which are left out here.
	// Without an X event there is nothing to tell the two kinds apart, so the answer is no.
	return event == FL_UNFOCUS && fl_xevent != nullptr && fl_xevent->type == FocusOut
		&& (fl_xevent->xfocus.mode == NotifyNormal || fl_xevent->xfocus.mode == NotifyWhileGrabbed);
}

void PopUpMenu::ScrollbarMoved(Fl_Widget*, void* data)
{
	auto* popUp = static_cast<PopUpMenu*>(data);
	popUp->ScrollTo(popUp->fScrollbar->value());
}

int PopUpMenu::Border() const
{
	return Fl::box_dx(box());
}

int PopUpMenu::ListWidth() const
{
	int scrollbar = fScrollbar != nullptr && fScrollbar->visible() ? fScrollbar->w() : 0;
	return w() - 2 * Border() - scrollbar;
}

int PopUpMenu::ListHeight() const
{
	return h() - 2 * Border();
}

int PopUpMenu::RowUnderPointer() const
{
	// Event positions count from the window's corner, list heights from the top of the list: with
	// a border of 2 and an offset of 50, a pointer at 30 is at height 78.
	int x = Fl::event_x() - Border(), y = Fl::event_y() - Border();
	if (x < 0 || x >= ListWidth() || y < 0 || y >= ListHeight())
		return -1;
	return fList.RowAt(y + fOffset);
}

void PopUpMenu::Select(int row)
{
	if (row == fSelected)
		return;
	fSelected = row;
	redraw();
}

void PopUpMenu::ScrollTo(int offset)
{
	// Keeps fOffset between 0 and the last offset that still fills the view, so callers may pass
	// any number. A list that fits stays at 0.
	int most = std::max(0, fList.TotalHeight() - ListHeight());
	fOffset = std::clamp(offset, 0, most);
	// Setting the value does not run the scroll bar's callback, so ScrollbarMoved can call this
	// without going round in circles.
	fScrollbar->value(fOffset, ListHeight(), 0, fList.TotalHeight());
	redraw();
}

int PopUpMenu::handle(int event)
{
	switch (event) {
		case FL_KEYBOARD:
			if (Fl::event_state(FL_CTRL | FL_ALT | FL_META) && !IsModifierOnly(Fl::event_key())) {
				PassShortcutOn();
				return 1;
			}
			HandleKey();
			return 1;  // while open, every other key is the menu's
		case FL_PUSH:
		case FL_DRAG:
		case FL_RELEASE:
		case FL_MOVE:
			// What HandleMouse declines goes to FLTK's own handling, which passes it to the scroll
			// bar.
			return HandleMouse(event) ? 1 : Fl_Double_Window::handle(event);
		case FL_MOUSEWHEEL:
			// RowHeight below reads the current font, which other drawing may have changed.
			fl_font(Look::kFont, Look::FontSize());
			ScrollTo(fOffset + Fl::event_dy() * kWheelRows * RowHeight());
			// The rows move under a resting pointer, so the choice is taken anew from where it
			// points.
			if (int row = RowUnderPointer(); fList.Selectable(row))
				Select(row);
			return 1;
		case FL_ENTER:
		case FL_LEAVE:
			return 1;
		default:
			return Fl_Double_Window::handle(event);
	}
}

// A shortcut (Ctrl+Q) closes the menu and goes on to the window with the focus, as if the
// menu had not been open. Whoever watches the X keys has seen it already: it goes on
// without its X event, so that it is not told twice.
void PopUpMenu::PassShortcutOn()
{
	// Gives the grab back and runs the callback before the key goes on; the focus is read
	// afterwards, so a change the callback made to it counts.
	Close(-1);
	Fl_Window* focused = Fl::focus() != nullptr ? Fl::focus()->top_window() : nullptr;
	if (focused == nullptr)
		return;
	const XEvent* told = fl_xevent;
	fl_xevent = nullptr;
	Fl::handle(FL_KEYBOARD, focused);
	fl_xevent = told;
}

bool PopUpMenu::HandleKey()
{
	// Up to here the view's height serves as the page, so one press moves about a screenful.
	int page = ListHeight();
	switch (Fl::event_key()) {
		case FL_Up:
			Select(fList.Step(fSelected, -1));
			break;
		case FL_Down:
			Select(fList.Step(fSelected, 1));
			break;
		case FL_Page_Up:
			Select(fList.Page(fSelected, -1, page));
			break;
		case FL_Page_Down:
			Select(fList.Page(fSelected, 1, page));
			break;
		case FL_Home:
			Select(fList.End(-1));
			break;
		case FL_End:
			Select(fList.End(1));
			break;
		case FL_Enter:
		case FL_KP_Enter:
		case ' ':
			// With nothing chosen fSelected is -1, and the menu closes as Escape would close it.
			Close(fSelected);
			return true;
		case FL_Escape:
			Close(-1);
			return true;
		default: {
			const char* text = Fl::event_text();
			// Control characters and empty text choose nothing. The cast is needed because
			// std::isgraph takes no negative values, which a plain char above 127 can be.
			if (text == nullptr || !std::isgraph(static_cast<unsigned char>(text[0])))
				return false;
			Select(fList.StartingWith(fSelected, text[0]));
		}
	}
	// Only keys that moved the choice come this far; those that close the menu have returned.
	ScrollTo(fList.Reveal(fSelected, fOffset, ListHeight()));
	return true;
}

// Returns false for what the scroll bar handles.
bool PopUpMenu::HandleMouse(int event)
{
	bool inside =
		Fl::event_x() >= 0 && Fl::event_y() >= 0 && Fl::event_x() < w() && Fl::event_y() < h();
	bool onScrollbar = fScrollbar->visible() && Fl::event_inside(fScrollbar);
	// A press that began on the scroll bar keeps its drags and its release there, even when the
	// pointer strays over the rows, so that it cannot choose one.
	if (fPressedOnScrollbar || (event == FL_PUSH && onScrollbar)) {
		fPressedOnScrollbar = event != FL_RELEASE;
		return false;
	}
	int dragDistance = Look::Pixels(kDragDistance);
	// Once set, fDragged stays set, even if the pointer comes back to where it started.
	if (std::abs(Fl::event_x_root() - fOpenedAtX) > dragDistance
		|| std::abs(Fl::event_y_root() - fOpenedAtY) > dragDistance)
		fDragged = fDragged || event == FL_DRAG;
	int row = RowUnderPointer();
	switch (event) {
		case FL_PUSH:
			if (!inside) {
				Close(-1);
				return true;
			}
			fPressedInside = true;
			break;
		// Two ways choose a row: a press and release inside the menu, or dragging from the opening
		// click and letting go on the row. Letting go outside after a drag closes the menu, and on
		// a separator or disabled row it stays open.
		case FL_RELEASE:
			// The release of the click that opened the menu chooses nothing.
			if ((fPressedInside || fDragged) && fList.Selectable(row))
				Close(row);
			else if (fDragged && !inside)
				Close(-1);
			// Still allowed after Close, which leaves the deleting to FLTK until the event is
			// over.
			fPressedInside = false;
			return true;
		default:
			break;
	}
	// Over a separator, a disabled row or the border the last choice stays.
	if (fList.Selectable(row))
		Select(row);
	return true;
}

void PopUpMenu::draw()
{
	Fl_Double_Window::draw();  // the box and the scroll bar
	fl_font(Look::kFont, Look::FontSize());
	// Rows cut by the top or bottom of the view must not paint over the border.
	fl_push_clip(Border(), Border(), ListWidth(), ListHeight());
	// Starts at the row lying across the top of the view. An empty list gives -1, and the loop
	// then has nothing to do.
	for (int row = std::max(0, fList.RowAt(fOffset)); row < fList.Count(); row++) {
		int y = Border() + fList.Top(row) - fOffset;
		if (y >= Border() + ListHeight())
			break;
		DrawRow(row, y);
	}
	fl_pop_clip();
}

void PopUpMenu::DrawRow(int row, int y)
{
	int x = Border(), width = ListWidth(), height = fList.Height(row);
	if (fList.At(row).separator) {
		// A dark line with a light one right below it looks like a groove.
		int line = Look::LineWidth(), middle = y + height / 2;
		fl_color(FL_DARK3);
		fl_rectf(x, middle - line, width, line);
		fl_color(FL_LIGHT3);
		fl_rectf(x, middle, width, line);
		return;
	}
	bool selected = row == fSelected;
	if (selected) {
		fl_color(FL_SELECTION_COLOR);
		fl_rectf(x + 1, y, width - 2, height);
	}
	int markWidth = MarkWidth(fRadio, fList);
	// A radio menu shows an empty circle on unmarked rows; elsewhere an unmarked row shows
	// nothing.
	if (markWidth > 0 && (fRadio || fList.At(row).marked))
		DrawMark(x + Look::Pixels(2), y, height, fList.At(row).marked);
	Fl_Color ink = selected     ? fl_contrast(FL_FOREGROUND_COLOR, FL_SELECTION_COLOR)
		: fList.At(row).enabled ? FL_FOREGROUND_COLOR
								: fl_inactive(FL_FOREGROUND_COLOR);
	// Set after DrawMark, which leaves its own colour behind. DrawShortcut relies on this colour
	// and on the font set next.
	fl_color(ink);
	fl_font(Look::kFont, Look::FontSize());
	const std::string& label = ShownLabel(row);
	// Centres the text: in a row of 24 with a font 18 high and a descent of 4, the baseline is 17
	// below the row's top.
	int baseline = y + (height - fl_height()) / 2 + fl_height() - fl_descent();
	fl_draw(label.c_str(), int(label.size()), x + markWidth + Look::Pixels(kTextInset), baseline);
	DrawShortcut(row, baseline);
}

// Right-aligned in its column, in the row's ink.
void PopUpMenu::DrawShortcut(int row, int baseline) const
{
	const std::string& shortcut = fList.At(row).shortcut;
	if (shortcut.empty())
		return;
	int right = Border() + ListWidth() - Look::Pixels(kTextInset);
	fl_draw(shortcut.c_str(), int(shortcut.size()), right - int(TextWidth(shortcut) + 0.5),
		baseline);
}

// A radio item's circle, filled when marked; a check for a marked item elsewhere.
void PopUpMenu::DrawMark(int x, int y, int height, bool marked) const
{
	int size = Look::FontSize() - Look::Pixels(1);
	int top = y + (height - size) / 2;
	fl_draw_box(fRadio ? FL_ROUND_DOWN_BOX : FL_DOWN_BOX, x, top, size, size, FL_BACKGROUND2_COLOR);
	if (!marked)
		return;
	fl_color(FL_FOREGROUND_COLOR);
	int inset = Look::Pixels(3);
	if (fRadio) {
		fl_pie(x + inset, top + inset, size - 2 * inset, size - 2 * inset, 0, 360);
		return;
	}
	int stroke = Look::LineWidth(), bend = x + size / 2 - Look::Pixels(1);
	// The check is two lines meeting at the bend, drawn again one pixel lower each time to thicken
	// it; a line width of 2 gives four passes.
	for (int line = 0; line < 2 * stroke; line++) {
		fl_line(x + inset, top + size / 2 + line - stroke, bend,
			top + size - Look::Pixels(4) + line);
		fl_line(bend, top + size - Look::Pixels(4) + line, x + size - inset, top + inset + line);
	}
}

const std::string& PopUpMenu::ShownLabel(int row)
{
	// A label is cut when first drawn and then kept, as the rows and fTextWidth do not change
	// later. The first call measures, so the kit font must be set. The reference stays good when
	// other rows are added to the map.
	auto found = fShown.find(row);
	if (found == fShown.end())
		found =
			fShown.emplace(row, MiddleEllipsis(fList.At(row).label, fTextWidth, TextWidth)).first;
	return found->second;
}

KitTestAccess::ShownPopUp KitTestAccess::OpenPopUp()
{
	ShownPopUp shown;
	// Held for the whole reading, so that the window cannot change or go away halfway through.
	DisplayLock lock;
	PopUpMenu* popUp = sOpen;
	if (popUp == nullptr || !popUp->shown())
		return shown;
	shown.open = true;
	shown.x = popUp->x();
	shown.y = popUp->y();
	shown.width = popUp->w();
	shown.height = popUp->h();
	const PopUpList& list = popUp->fList;
	shown.selectedItem = list.Selectable(popUp->fSelected) ? list.At(popUp->fSelected).item : -1;
	int first = list.RowAt(popUp->fOffset);
	for (int row = std::max(0, first); row < list.Count(); row++) {
		// Walks the rows in view just as draw does, including those only partly seen.
		if (list.Top(row) >= popUp->fOffset + popUp->ListHeight())
			break;
		int middle =
			popUp->y() + popUp->Border() + list.Top(row) - popUp->fOffset + list.Height(row) / 2;
		if (list.At(row).separator) {
			shown.dividers.push_back(middle);
			continue;
		}
		auto drawn = popUp->fShown.find(row);
		shown.items.push_back(list.At(row).item);
		shown.middles.push_back(middle);
		// A row that has not been drawn yet has no cut label, and is reported with an empty one.
		shown.labels.push_back(drawn != popUp->fShown.end() ? drawn->second : "");
		shown.shortcuts.push_back(list.At(row).shortcut);
		shown.enabled.push_back(list.At(row).enabled);
	}
	return shown;
}
