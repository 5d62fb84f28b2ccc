// The pop-up of a menu field, and a text view's context menu: a window of the kit's own
// that is never taller or wider than the screen and scrolls to reach every row (FLTK's
// own menus make one window as tall as all items). Rows may show a shortcut on the
// right, and a disabled row is drawn dimmed and never chosen. Display thread only.
//
// While open it holds the pointer and keyboard (FLTK's grab): Up, Down, Page Up, Page
// Down, Home and End move the choice (past disabled rows), a letter jumps to the next row
// starting with it, Enter or Space chooses, Escape closes; the wheel and the scroll bar
// scroll; a click on a row chooses it, a click outside closes, and so does the desktop
// giving the keyboard focus to another window. A close request to any window while it
// is open (FLTK would drop it during the grab) closes the pop-up, choosing nothing, and
// then reaches its window.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "PopUpList.h"

class Fl_Scrollbar;

class PopUpMenu : public Fl_Double_Window {
public:
	// Called once when it closes: the chosen row's item, or -1 for none.
	using Done = std::function<void(int32 item)>;

	// Opens over the anchor (the field, in screen coordinates) with the marked row on
	// it. `fromKeyboard`: the choice starts on the marked row, or the first one.
	static PopUpMenu* Open(std::vector<PopUpList::Row> rows, bool radio, int anchorX, int anchorY,
		int anchorWidth, int anchorHeight, bool fromKeyboard, Done done);
	// Opens as a context menu: its corner at the point (screen coordinates), or beside it
	// where the screen ends; nothing chosen until a key or the pointer moves the choice.
	static PopUpMenu* OpenAt(std::vector<PopUpList::Row> rows, int x, int y, Done done);
	// Closes and deletes it without calling back; for an owner that goes away (never
	// from within the pop-up's own callback).
	void Abandon();
	// Whether a pop-up is open, and the item of the row chosen in it now (-1: none).
	static bool IsOpen();
	static int32 ChosenItem();
	// Chooses the row of `item` as Enter would, unless it can't be chosen.
	void Choose(int32 item);
	const PopUpList& List() const { return fList; }

	int handle(int event) override;
	void draw() override;

private:
	friend struct KitTestAccess;

	PopUpMenu(PopUpList list, bool radio, int labelWidth, int shortcutWidth, int anchorX,
		int anchorY, int anchorWidth, int anchorHeight);
	static PopUpMenu* Make(std::vector<PopUpList::Row> rows, bool radio, int anchorX, int anchorY,
		int anchorWidth, int anchorHeight);
	void Start(Done done);
	void Place(int anchorY, int anchorHeight, int workY, int workHeight);
	void PlaceBeside(int pointX, int pointY);
	void Close(int row);
	void Release();
	static void ScrollbarMoved(Fl_Widget* scrollbar, void* data);
	static bool GiveWayToClose(int event, Fl_Window* window);
	static bool LostFocus(int event);

	int Border() const;
	int ListWidth() const;
	int ListHeight() const;
	int RowUnderPointer() const;
	void Select(int row);
	void ScrollTo(int offset);
	bool HandleKey();
	void PassShortcutOn();
	bool HandleMouse(int event);
	void DrawRow(int row, int y);
	void DrawMark(int x, int y, int height, bool marked) const;
	void DrawShortcut(int row, int baseline) const;
	const std::string& ShownLabel(int row);

	PopUpList fList;
	bool fRadio;
	int fOffset = 0;  // pixels of the list scrolled above the view
	int fSelected = -1;
	Done fDone;
	Fl_Scrollbar* fScrollbar = nullptr;
	int fTextWidth = 0;
	int fShortcutWidth = 0;  // the column of shortcuts on the right, gap included
	std::unordered_map<int, std::string> fShown;  // rows' labels cut to fit, as drawn
	// The pointer: pressed inside (a row may be chosen on release), dragged since opening.
	bool fPressedInside = false;
	bool fPressedOnScrollbar = false;
	bool fDragged = false;
	int fOpenedAtX = 0, fOpenedAtY = 0;
	bool fReleased = false;
};
