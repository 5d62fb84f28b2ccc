// BAlert: a small modal window with a text and one button. Go() blocks the calling
// thread until the button is pressed (Enter and Escape press it; closing the alert,
// Ctrl+W included, counts as pressing it, and so does a quit request to the looper whose
// thread waits in Go), then disposes of the alert and returns 0. Any thread may call
// Go(): alerts of several threads can be up at once.
#pragma once

#include <string>

#include "InterfaceDefs.h"

class BAlert {
public:
	// The kit's alerts have one button: button1 and button2 must be null, and the
	// width and spacing are the usual ones whatever is asked.
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
		const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
		button_spacing spacing = B_EVEN_SPACING, alert_type type = B_INFO_ALERT);
	virtual ~BAlert();
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	int32 Go();

	const char* Title() const { return fTitle.c_str(); }
	const char* Text() const { return fText.c_str(); }

private:
	std::string fTitle;
	std::string fText;
	std::string fButton;
	alert_type fType;
};
