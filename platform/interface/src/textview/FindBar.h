// The find bar of a scrolling text view: a field over the view's last rows, opened by
// Ctrl+F, that finds as the person types. The current match is selected (Ctrl+C copies
// it) and scrolled into view, the other matches on screen are highlighted, and a count
// ("3 of 17") says where the person is. Enter or F3 go to the next match, Shift+Enter
// or Shift+F3 to the previous one, Escape closes the bar.
//
// Everything runs on the display thread with the display lock held, so finding goes
// on while the window's thread is busy (a reply streaming in). Matches are counted in
// slices between events, as the text arrives, so a count over a long reply never
// holds the display up. Searching reads only what the view has taken in.
#pragma once

#include <FL/Fl_Group.H>

#include <cstddef>
#include <memory>
#include <string>

#include "TextSearch.h"

class Fl_Box;
class Fl_Input;
class Fl_Widget_Tracker;
class TextWidget;

class FindBar : public Fl_Group {
public:
	explicit FindBar(TextWidget* owner);
	~FindBar() override;

	// Opens the bar, or gives its field the keyboard, its text selected.
	void Open();
	void Close();
	bool IsOpen() const { return visible() != 0; }
	void Step(bool forward);
	// What the view draws as highlighted, while the bar is open; null otherwise.
	const TextSearch* Highlighting() const;

	// The view took in more of its text, or a new text.
	void TextArrived();
	void TextReplaced();

	static int Height();
	// Ctrl+F, F3 and Shift+F3, Escape while a bar is open: in every kit window.
	static void InstallKeys();

	void resize(int x, int y, int w, int h) override;

private:
	friend class AccessibleKit;
	friend struct KitTestAccess;
	static void Changed(Fl_Widget*, void* data);
	void NeedleChanged();
	void Show(size_t match);
	void RestartCount();
	void CountSome();
	static void CountLater(void* data);
	void ScheduleCount();
	bool CountDone() const;
	void UpdateCount();

	TextWidget* fOwner;
	Fl_Box* fLabel;
	Fl_Input* fField;
	Fl_Box* fCount;
	std::string fCountText;
	std::unique_ptr<Fl_Widget_Tracker> fFormerFocus;
	TextSearch fSearch;
	size_t fCurrent = TextSearch::kNone;  // the selected match
	size_t fIndex = 0;  // its number, from 1; 0 while unknown
	size_t fCounted = 0;  // matches starting before this are counted
	size_t fTotal = 0;
};
