// The widget of a text view. It draws the view's bytes straight from the view's store
// on a grid of fixed-pitch cells, holding no copy of them: a line index says where the
// lines start, and only the visible cells of the visible rows are read and drawn, so
// lines of any length draw at once. Scroll bars, selection, the clipboard, a context
// menu and, in an editable view, typing. With the display lock held.
// TextWidget.cpp takes in, scrolls and draws; TextWidgetInput.cpp handles the mouse and
// the keyboard; TextWidgetMenu.cpp the context menu.
#pragma once

#include <FL/Fl_Group.H>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LineIndex.h"
#include "TextStore.h"
#include "TextView.h"

class FindBar;
class Fl_Scrollbar;
class PopUpMenu;

class TextWidget : public Fl_Group {
public:
	TextWidget(int x, int y, int w, int h, std::shared_ptr<TextStore> store);
	~TextWidget() override;

	// The view's hooks, called on the display thread. `edited` replaces [from, to) with
	// what the person typed; `save` is null when the view offers no saving.
	std::function<void(size_t from, size_t to, const std::string& bytes)> edited;
	std::function<void()> save;
	// "Open in Window"; null when the view offers none.
	std::function<void()> openInWindow;
	// Posts a message to the view's window (links, the program's menu entries).
	std::function<void(const BMessage& message)> post;
	std::string saveName;
	std::vector<BTextView::MenuEntry> menuEntries;

	// Links over byte ranges of the current text (TextWidgetLinks.cpp).
	void AddLink(size_t from, size_t to, const BMessage& message);
	void ClearLinks();

	void SetEditable(bool editable);
	bool Editable() const { return fEditable; }
	// The caret and the selection's other end, as byte offsets (for screen readers).
	size_t CaretOffset() const { return fCaret; }
	size_t AnchorOffset() const { return fAnchor; }
	void SetSelection(size_t anchor, size_t caret)
	{
		fAnchor = anchor;
		fCaret = caret;
		redraw();
	}
	void SetScrollBars(int thickness);

	// Takes in what the store holds now, for a few milliseconds at most; false when
	// there is more to take in.
	bool TakeIn();
	void CatchUp();
	void SelectAll();
	// 1: the clipboard, 0: the primary selection.
	void CopySelection(int clipboard);

	// What the display holds: the bytes of the current text it has taken in, and the
	// text as shown.
	size_t TakenIn() const;
	std::string ShownText() const;
	size_t IndexBytes() const { return fIndex.MemoryBytes(); }
	size_t TopLine() const { return fTop; }
	size_t PageLines() const;
	int CellWidth() const { return fCellWidth; }
	int LineHeight() const { return fLineHeight; }
	int TextX() const;
	int TextY() const;
	int TextWidth() const;  // pixels

	// Find (FindBar.h): views that scroll find; the bar is made when first asked for.
	bool Finds() const { return bool(save); }
	FindBar& Find();
	// Asks for a window of the view's own text, when the view offers one.
	void OpenInWindow();
	// The context menu while it is open, else null (TextWidgetMenu.cpp).
	PopUpMenu* ContextMenu() const { return fMenu; }

	int handle(int event) override;
	void draw() override;
	void resize(int x, int y, int w, int h) override;

private:
	friend class AccessibleKit;
	friend class FindBar;
	friend struct KitTestAccess;
	// What the display has taken in of the current text, read-locked while held.
	struct Bytes {
		const unsigned char* bytes = nullptr;
		size_t size = 0;
		std::unique_lock<std::mutex> lock;
	};
	Bytes ReadBytes() const;
	size_t TakenInBytes() const { return fTakenIn; }
	size_t TopOffset() const;
	void ShowRange(size_t from, size_t to);
	void FindOpened();
	void FindClosed();
	int FindHeight() const;

	struct Selection {
		size_t from, to;
	};

	int TextHeight() const;
	int Baseline(int rowTop) const;
	size_t ShownRows() const;
	size_t ShownColumns() const;
	size_t RowCount() const;
	size_t WidestRow() const;
	Selection Selected() const;

	void DrawRows();
	void DrawLinks();
	// The link under the point, or -1.
	int LinkAt(int x, int y) const;
	void PostLink(int link) const;
	void DrawNotice(int rowTop);
	void DrawCaret(const LineIndex::Position& at);
	void ScrollTo(size_t top, size_t left);
	void UpdateScrollBars();
	void ShowOffset(size_t offset);

	size_t OffsetAt(int x, int y) const;
	void SelectAround(size_t offset, int clicks);
	int HandleKey();
	bool MoveCaret(int key, bool shift);
	void ScrollKey(int key);
	int EditKey(int key);
	size_t MovedCaret(int key) const;
	void ReplaceSelection(const char* bytes, size_t length);
	void Paste(int clipboard);
	// At a point of the widget's window.
	void ShowMenu(int x, int y);
	void ShowMenuAtCaret();
	void CloseMenu();
	void PostEntry(uint32 what) const;
	void Save();
	static void AutoScroll(void* data);
	static void Scrolled(Fl_Widget* bar, void* data);

	std::shared_ptr<TextStore> fStore;
	LineIndex fIndex;
	uint64_t fGeneration = ~uint64_t(0);
	uint64_t fReplacement = ~uint64_t(0);
	size_t fTakenIn = 0;  // bytes of the current text taken in
	size_t fLines = 1;  // lines of the text taken in, an undecided tail's included
	bool fLastLineEmpty = true;
	bool fTruncated = false;
	bool fCaughtUp = true;
	std::string fNotice;  // where the text stopped, once it did
	struct Link {
		size_t from, to;
		BMessage message;
	};
	std::vector<Link> fLinks;
	int fPressedLink = -1;  // the link a press began on

	size_t fTop = 0;  // first line shown
	size_t fLeft = 0;  // first column shown
	size_t fAnchor = 0;  // the selection is [anchor, caret) in either order
	size_t fCaret = 0;
	int fDragX = 0, fDragY = 0;
	bool fEditable = true;

	FindBar* fFind = nullptr;  // a child, once asked for
	PopUpMenu* fMenu = nullptr;  // the context menu while open
	Fl_Scrollbar* fVertical;
	Fl_Scrollbar* fHorizontal;
	int fBarWidth = 0;
	int fCellWidth = 7;
	int fLineHeight = 14;
	int fDescent = 3;
};
