// A reply in a resizable window of its own ("Open in Window" in the reply's context
// menu, Ctrl+N): the same fixed-pitch text, selection, context menu and find as the
// main window's reply, filled on as the lookup goes on. Its size is kept in the user's
// state folder, for the next one. Closing it ends nothing else.
#pragma once

#include <Window.h>

class BTextView;

class ReplyWindow : public BWindow {
public:
	// Opens over the reply that `request` (MSG_OPEN_REPLY_WINDOW) names; false, and
	// nothing opened, when that reply's view has gone.
	static bool Open(const BMessage* request);

	bool QuitRequested() override;

private:
	explicit ReplyWindow(BRect frame);

	BTextView* fText = nullptr;
};
