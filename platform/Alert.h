// BAlert: a small modal window with a text and up to three buttons. Go() blocks the
// calling thread until a button is pressed (Enter presses the rightmost, the default;
// closing the alert counts as pressing it), then disposes of the alert and returns the
// button's index. Any thread may call Go(): alerts of several threads can be up at once.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"

class BAlert {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr,
		button_width width = B_WIDTH_AS_USUAL, button_spacing spacing = B_EVEN_SPACING,
		alert_type type = B_INFO_ALERT);
	virtual ~BAlert();
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	int32 Go();

	const char* Title() const { return fTitle.c_str(); }
	const char* Text() const { return fText.c_str(); }
	int32 CountButtons() const { return int32(fButtons.size()); }

	// Kit-internal: "title: text" of every alert that is up now.
	static std::vector<std::string> _ShownAlerts();

private:
	std::string fTitle;
	std::string fText;
	std::vector<std::string> fButtons;
	button_width fWidth;
	button_spacing fSpacing;
	alert_type fType;
};
