// BTextControl: a label and a one-line text field. It keeps its frame's left, top and
// width and takes the height its font needs. What is typed or set is not limited in
// length; a paste of more than 64 KiB is refused with an alert. Line breaks the person
// pastes or types become spaces, and NUL bytes of a paste are dropped. The control
// keeps the text itself, under a mutex of its own, so that Text() never waits for the
// display. Its message is sent when the person leaves the field after changing it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "View.h"

class Fl_Input;
class HistorySteps;
class LabelledRow;

class BTextControl : public BView {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	// Valid until the next call of Text() or SetText().
	const char* Text() const;
	void SetText(const char* text);
	void SetDivider(float divider);
	// Up and Down in the field step through `entries` (newest first), as a shell does;
	// the text being typed comes back after the newest.
	void SetHistory(std::vector<std::string> entries);
	// Gives the field the keyboard, its whole text selected.
	void MakeFocus(bool focused = true);
	float Divider() const { return fDivider; }
	const char* Label() const { return fLabel.c_str(); }
	BMessage* Message() const { return fMessage; }

private:
	friend class AccessibleKit;
	static void Changed(Fl_Widget* widget, void* data);

	std::string fLabel;
	BMessage* fMessage;
	float fDivider = 0;
	mutable std::mutex fTextMutex;
	std::string fText;  // the field's text, kept by the kit; guarded by fTextMutex
	mutable std::string fReturnedText;
	std::unique_ptr<LabelledRow> fRow;
	std::unique_ptr<HistorySteps> fHistory;  // display lock
	Fl_Input* fInput = nullptr;
};
