// Dialogs: alerts, and the windows a window's thread opens while it handles a message
// (the add-server window is one). The window manager is told that each is a dialog
// (_NET_WM_WINDOW_TYPE_DIALOG) belonging to its owner (WM_TRANSIENT_FOR); it opens
// centred over its owner and keeps its own size.
//
// The owner of an alert is the window whose thread shows it, else the first window;
// a dialog goes over its owner only while the owner is shown.
#pragma once

class BWindow;
class Fl_Window;

class Dialogs {
public:
	// The window whose thread is the calling thread, while it handles a message.
	static BWindow* OwnerOfThisThread();
	// Display thread: the shown display window of `owner`, else of the first window;
	// null when neither is shown.
	static Fl_Window* OwnerWindow(BWindow* owner);
	// Display thread: shows `dialog` over `owner` (null: where the dialog stands).
	static void Show(Fl_Window* dialog, Fl_Window* owner);

	// While the owner's thread waits for the person to answer, its window is not busy.
	class WaitingForThePerson {
	public:
		explicit WaitingForThePerson(BWindow* owner);
		~WaitingForThePerson();
		WaitingForThePerson(const WaitingForThePerson&) = delete;
		WaitingForThePerson& operator=(const WaitingForThePerson&) = delete;

	private:
		BWindow* fOwner;
	};
};
