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

	// The window sends itself no pulses, so the rate changes nothing.
	void SetPulseRate(bigtime_t) {}

	BRect Frame() const { return fFrame; }
	// The content area as it is now, in the window's own coordinates: (0, 0) to the
	// width and height less one, which the person may have changed.
	BRect Bounds() const;

	// While the window has the keyboard, `key` (a character, B_ENTER or B_ESCAPE) with
	// exactly `modifiers` (B_CONTROL_KEY, B_SHIFT_KEY, B_OPTION_KEY; 0 for none) posts a
	// copy of `message` to the window, before any view sees the key. The window owns the
	// message. A shortcut for the same key and modifiers replaces the one before; Escape
	// and Enter have no other meaning in the window meanwhile. Any thread.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);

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
	friend class WindowShortcuts;

	// The application's quit protocol: asks QuitRequested on the window's thread.
	void AskToQuit();
	void MakeDisplayWindow();
	void DisposeDisplayWindow();
	// Display thread: shows the busy cursor on windows whose thread is at work.
	static void WatchBusyWindows(void*);
	// While an alert of its thread waits for an answer, the window is not busy.
	void SetWaitingForThePerson(bool waiting);
	// Display thread: posts the shortcut's message for the key just pressed, if any.
	bool TakeShortcut(uint32 key, uint32 modifiers);
	// The window whose thread is the calling thread, while it handles a message.
	static BWindow* OfThisThread();
	// Display thread: the display window of `window` (null: of the first window) while
	// the window is open and shown.
	static Fl_Window* ShownDisplayWindow(BWindow* window);

	BRect fFrame;
	std::string fTitle;
	window_type fType;
	uint32 fFlags;
	BWindow* fOwner;  // whose dialog this window is, or null
	int fShowLevel = 0;
	std::vector<BView*> fChildren;
	Fl_Double_Window* fDisplayWindow = nullptr;
	struct Shortcut {
		uint32 key, modifiers;
		std::unique_ptr<BMessage> message;
	};
	std::vector<Shortcut> fShortcuts;  // display lock
	// When the thread began the message it handles (steady clock, ns); 0: none.
	std::atomic<int64> fHandlingSince{0};
};
