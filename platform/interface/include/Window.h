// BWindow: a real window on the display, with a looper thread of its own.
//
// The first Show() starts the window's thread. The window manager's close button posts
// B_QUIT_REQUESTED; when QuitRequested() agrees, the window disposes of itself on its
// own thread: its views and display window go first (on the display thread), then the
// object. The frame is the content area, in screen coordinates, inclusive.
//
// While the window's thread has been handling one message for more than 150 ms, the
// window shows the busy cursor, until the thread is idle again; the display thread
// looks every 50 ms while any window's thread is at work.
//
// A window made by another window's thread while it handles a message is a dialog of
// that window: it opens over it and stays with it (the interface kit's Dialogs.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "Looper.h"
#include "Rect.h"

class BView;
class Fl_Double_Window;
class Fl_Window;

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	// B_NO_MORE_THREADS when the window's thread cannot be made: the window is then
	// not shown and goes as a closed window does (see Show in Window.cpp).
	status_t Show();

	void AddChild(BView* view);
	BView* FindView(const char* name) const;

	// Ctrl+key, with Shift too when `modifiers` holds B_SHIFT_KEY, posts a copy of
	// `message` (owned by the window) to the window, whichever of its views has the
	// keyboard. Any thread.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);

	// The window sends itself no pulses, so the rate changes nothing.
	void SetPulseRate(bigtime_t) {}

	BRect Frame() const { return fFrame; }
	// The content area as it is now, in the window's own coordinates: (0, 0) to the
	// width and height less one, which the person may have changed.
	BRect Bounds() const;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void Quit() override;

protected:
	void DispatchMessage(BMessage* message) override;
	void LoopEnded() override;

private:
	friend class AccessibleKit;
	friend class BApplication;
	friend class Dialogs;
	friend struct WindowShortcuts;

	// The application's quit protocol: asks QuitRequested on the window's thread.
	void AskToQuit();
	void MakeDisplayWindow();
	void DisposeDisplayWindow();
	// Display thread: shows the busy cursor on windows whose thread is at work.
	static void WatchBusyWindows(void*);
	// While an alert of its thread waits for an answer, the window is not busy.
	void SetWaitingForThePerson(bool waiting);
	// The window whose thread is the calling thread, while it handles a message.
	static BWindow* OfThisThread();
	// Display thread: the display window of `window` (null: of the first window) while
	// the window is open and shown.
	static Fl_Window* ShownDisplayWindow(BWindow* window);

	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		std::shared_ptr<BMessage> message;
	};
	// Display thread: posts the shortcut of the key being pressed; false when it has none.
	bool TakeShortcut();

	BRect fFrame;
	std::string fTitle;
	std::vector<Shortcut> fShortcuts;  // display lock
	window_type fType;
	uint32 fFlags;
	BWindow* fOwner;  // whose dialog this window is, or null
	int fShowLevel = 0;
	std::vector<BView*> fChildren;
	Fl_Double_Window* fDisplayWindow = nullptr;
	// When the thread began the message it handles (steady clock, ns); 0: none.
	std::atomic<int64> fHandlingSince{0};
};
