// BButton: a push button that posts a copy of its message to its window. It keeps
// its frame's left, top and width and takes the height its font needs. The window's
// default button (MakeDefault) is pressed by Enter wherever the focus is.
#pragma once

#include <string>

#include "View.h"

class ButtonWidget;

class BButton : public BView {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void MakeDefault(bool isDefault);
	const char* Label() const { return fLabel.c_str(); }
	BMessage* Message() const { return fMessage; }
	// Posts the message as a press would.
	status_t Invoke();

private:
	friend class AccessibleKit;
	static void Pressed(Fl_Widget*, void* data);

	std::string fLabel;
	BMessage* fMessage;
	ButtonWidget* fButton = nullptr;
};
