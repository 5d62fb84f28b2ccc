// BWindow: a real window on the display, with a looper thread of its own.
//
// The first Show() starts the window's thread. The window manager's close button posts
// B_QUIT_REQUESTED; when QuitRequested() agrees, the window disposes of itself on its
// own thread: its views and display window go first (on the display thread), then the
// object. The frame is the content area, in screen coordinates, inclusive.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "Looper.h"
#include "Rect.h"

class BView;
class Fl_Double_Window;

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	void Show();
	void Hide();
	bool IsHidden() const;

	void AddChild(BView* view);
	int32 CountChildren() const { return int32(fChildren.size()); }
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;

	void SetPulseRate(bigtime_t rate) { fPulseRate = rate; }
	bigtime_t PulseRate() const { return fPulseRate; }

	BRect Frame() const { return fFrame; }
	const char* Title() const { return fTitle.c_str(); }
	window_type Type() const { return fType; }
	uint32 Flags() const { return fFlags; }

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void Quit() override;

	// Kit-internal: the application's quit protocol.
	void _AskToQuit();

protected:
	void DispatchMessage(BMessage* message) override;
	void LoopEnded() override;

private:
	void MakeDisplayWindow();
	void DisposeDisplayWindow();

	BRect fFrame;
	std::string fTitle;
	window_type fType;
	uint32 fFlags;
	bigtime_t fPulseRate = 500000;
	int fShowLevel = 0;
	std::vector<BView*> fChildren;
	Fl_Double_Window* fDisplayWindow = nullptr;
};
