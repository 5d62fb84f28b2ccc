// What the tests may see of the kit beyond its public headers. Only tests (and the
// bench) have this folder on their include path; the kit implements these calls
// beside the state they read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class BLooper;
class BView;
class Fl_Widget;
class BMessage;
class BMenuField;
class BTextView;

struct KitTestAccess {
	// Nothing queued and nothing being handled.
	static bool IsIdle(BLooper* looper);
	// The display's widget of a view (for the bench's probes).
	static Fl_Widget* DisplayWidget(const BView* view);
	// The next `count` looper threads fail to start as if the system refused them.
	static void RefuseThreadStarts(int count);
	// Makes the message one that came from outside the program; `finished` runs once it
	// and whatever its handling opened are gone.
	static void MarkFromOutside(BMessage* message, std::function<void()> finished = nullptr);
	// What the display holds now.
	static std::string ShownText(const BTextView* view);
	// The program's items of the view's context menu, and choosing one as a person does.
	static std::vector<std::string> ContextItems(const BTextView* view);
	static void ChooseContextItem(BTextView* view, size_t index);
	// Returns once the display has drawn every widget waiting to be drawn, and the X
	// server holds the drawing; not from the display thread.
	static void WaitForDrawing();
	// How many of the view's bytes the display has taken in; copies nothing.
	static size_t ShownBytes(const BTextView* view);
	// Called with the whole text after every change, on the changing thread.
	static void SetTextObserver(BTextView* view, std::function<void(const char* text)> observer);
	// Empties the view and makes it keep at most `bytes`.
	static void SetTextLimit(BTextView* view, size_t bytes);
	// Memory the view holds for its text: its bytes and the display's index of them.
	static size_t HeldTextBytes(const BTextView* view);
	// Where the view draws, in its window: the first cell's corner, a cell's size, the
	// first line shown, how many lines fit and how wide the text may be.
	struct TextGrid {
		int x, y, cellWidth, lineHeight;
		size_t topLine, pageLines;
		int width;
	};
	static TextGrid Grid(const BTextView* view);
	// What a person sees of a text view's find: whether its bar is open, the count it
	// shows, and the view's selection as byte offsets (from <= to).
	struct FindState {
		bool open = false;
		std::string count;
		std::string field;  // what is typed
		size_t selectionFrom = 0, selectionTo = 0;
	};
	static FindState Find(const BTextView* view);
	// The label the field shows now.
	static std::string ShownLabel(const BMenuField* field);
	// "title: text" of every alert that is up now.
	static std::vector<std::string> ShownAlerts();
	// Called on the alert's own thread as its Go() is about to return.
	static void SetAlertClosedObserver(std::function<void()> closed);
	// Bridges started from now on take `user` for the user running the program, so
	// that a caller of another user can be tried; -1 goes back to the real one.
	static void PretendBusOwnerIs(long user);
	// Writes what the kit's writer of standard output holds, and ends that writer.
	static void FinishStandardOutput();
	// How much the writer holds before appending waits (0: the kit's own bound), and
	// how much it holds now.
	static void SetStandardOutputBound(size_t bytes);
	static size_t BufferedStandardOutput();
	// The menu field's pop-up that is open now, if any; not from the display thread.
	struct ShownPopUp {
		bool open = false;
		int x = 0, y = 0, width = 0, height = 0;  // screen coordinates
		int selectedItem = -1;  // the kit item's index in its menu
		std::vector<int> items;  // the items in view, top to bottom (no separators)
		std::vector<int> middles;  // the screen y of each one's middle
		std::vector<std::string> labels;  // as drawn ("" until drawn)
		std::vector<std::string> shortcuts;  // shown on the right, or ""
		std::vector<bool> enabled;  // false: dimmed, can't be chosen
		std::vector<int> dividers;  // the screen y of each separator's middle
	};
	// Also a text view's context menu.
	static ShownPopUp OpenPopUp();
	// Seconds without progress after which a selection transfer, in either direction,
	// is given up; 0 for the usual.
	static void SetSelectionTimeout(double seconds);
};
