// The "Add Server" window: one field for a host name, sent to the main window on OK.
#pragma once

#include <Window.h>

class BTextControl;

class BInputWindow : public BWindow {
public:
	BInputWindow(BRect frame, const char* title);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	virtual void Go();

private:
	BRect fInputFrame;
	BTextControl* fInput = nullptr;
};

// The add-server window the main window opened last; main window's thread only.
extern BInputWindow* inputAdd;
