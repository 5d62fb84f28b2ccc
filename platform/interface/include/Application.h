// BApplication: the application object. Its loop runs on the thread that calls Run().
//
// Constructing it starts the display thread before anything else. Windows register
// here in the order they are made; B_QUIT_REQUESTED asks every window to quit, and
// Run() returns once they all agreed. Destroying the application ends every window
// still open, then the display thread, and leaves no kit thread behind.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Looper.h"
#include "OutsidePostLimit.h"

class BWindow;
class BusBridge;

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	// The same, with the kinds of outside post the program handles that hold something
	// (an alert, a window) while under way, each limited to so many at once.
	BApplication(const char* signature, std::vector<outside_post_limit> outsideLimits);
	~BApplication() override;

	// Runs the loop on the calling thread until the application quits.
	status_t Run() override;
	void Quit() override;
	// Asks every window; true when they all agreed to close.
	bool QuitRequested() override;

	// Windows in the order they were made; alerts are not windows here.
	BWindow* WindowAt(int32 index) const;
	int32 CountWindows() const;

protected:
	void LoopEnded() override {}

private:
	friend class BWindow;

	// Posts to WindowAt(index) while that window can't go away; B_BAD_INDEX without it.
	status_t PostToWindow(int32 index, const BMessage& message);
	// Window bookkeeping, from BWindow.
	void RegisterWindow(BWindow* window);
	void WindowGone(BWindow* window);
	void WindowRefusedQuit();
	bool AskWindowsToQuit();
	void EndAllWindows();
	void EndNestedLoops();

	std::string fSignature;
	mutable std::mutex fWindowsMutex;
	std::condition_variable fWindowsChanged;
	std::vector<BWindow*> fWindows;
	int fQuitRefusals = 0;
	std::unique_ptr<BusBridge> fBus;
};

extern BApplication* be_app;
