// What the tests may see of the kit beyond its public headers. Only tests (and the
// bench) have this folder on their include path; the kit implements these calls
// beside the state they read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class BLooper;
class BMenuField;
class BTextView;

struct KitTestAccess {
	// Nothing queued and nothing being handled.
	static bool IsIdle(BLooper* looper);
	// What the display holds now.
	static std::string ShownText(const BTextView* view);
	// How many of the view's bytes the display has taken in; copies nothing.
	static size_t ShownBytes(const BTextView* view);
	// Called with the whole text after every change, on the changing thread.
	static void SetTextObserver(BTextView* view, std::function<void(const char* text)> observer);
	// Empties the view and makes it keep at most `bytes`.
	static void SetTextLimit(BTextView* view, size_t bytes);
	// Memory the view holds for its text: its bytes and the display's index of them.
	static size_t HeldTextBytes(const BTextView* view);
	// Where the view draws, in its window: the first cell's corner, a cell's size, the
	// first line shown and how many lines fit.
	struct TextGrid {
		int x, y, cellWidth, lineHeight;
		size_t topLine, pageLines;
	};
	static TextGrid Grid(const BTextView* view);
	// The label the field shows now.
	static std::string ShownLabel(const BMenuField* field);
	// "title: text" of every alert that is up now.
	static std::vector<std::string> ShownAlerts();
};
