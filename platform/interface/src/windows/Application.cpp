#include "Application.h"

#include <malloc.h>

#include <csignal>

#include "Window.h"
#include "Accessibility.h"
#include "BackgroundAlerts.h"
#include "BusAddOn.h"
#include "BusBridge.h"
#include "Display.h"
#include "FindBar.h"
#include "NestedLoops.h"
#include "QuitSignals.h"
#include "ReplySaver.h"
#include "StandardOutputControl.h"
#include "ThreadReaper.h"
#include "WindowKeys.h"

BApplication* be_app = nullptr;

BApplication::BApplication(const char* signature) : BApplication(signature, {})
{
}

BApplication::BApplication(const char* signature, std::vector<outside_post_limit> outsideLimits)
	: BLooper("application"), fSignature(signature != nullptr ? signature : "")
{
	// Before the kit starts any thread, so that every thread inherits the mask.
	QuitSignals::Block();
	// Until Run, the constructing thread is the application's: a quit request from
	// elsewhere interrupts it (an alert shown while the main window is made).
	AdoptCallingThread();
	// A peer that went away must not end the process through SIGPIPE.
	std::signal(SIGPIPE, SIG_IGN);
	// Large blocks (a long reply and its copies) go back to the system when freed,
	// instead of staying in the allocator's arenas.
	mallopt(M_MMAP_THRESHOLD, 128 * 1024);
	be_app = this;
	DisplayLoop::Start(fSignature);
	DisplayLoop::Post([this] {
		WindowKeys::Install();
		FindBar::InstallKeys();
		QuitSignals::Listen(this);
	});
	Accessibility::Start(fSignature.c_str());
	BusTargets targets;
	targets.postToApplication = [this](const BMessage& message) { return PostMessage(&message); };
	targets.postToWindow = [this](int32 index, const BMessage& message) {
		return PostToWindow(index, message);
	};
	fBus = BusBridge::Start(std::move(targets), fSignature.c_str(), std::move(outsideLimits));
}

BApplication::~BApplication()
{
	EndNestedLoops();
	Accessibility::Stop();
	fBus.reset();
	EndAllWindows();
	ReplySaver::Finish();
	StandardOutput::Finish();
	BackgroundAlerts::CloseAll();
	ThreadReaper::JoinAll();
	QuitSignals::Stop();
	DisplayLoop::Stop();
	QuitSignals::Restore();
	if (be_app == this)
		be_app = nullptr;
}

status_t BApplication::Run()
{
	// The window the constructor showed is on its way to the screen.
	BusAddOn::Open();
	RunLoop();
	return B_OK;
}

void BApplication::Quit()
{
	RequestLoopEnd();
}

bool BApplication::QuitRequested()
{
	EndNestedLoops();
	return AskWindowsToQuit();
}

// A file chooser or a menu that runs a loop of its own would keep the display thread,
// and with it the windows' closing, until the person dismissed it.
void BApplication::EndNestedLoops()
{
	ReplySaver::EndChoosers();
	DisplayLoop::Post(NestedLoops::EndAll);
}

BWindow* BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	if (index < 0 || size_t(index) >= fWindows.size())
		return nullptr;
	return fWindows[size_t(index)];
}

int32 BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	return int32(fWindows.size());
}

status_t BApplication::PostToWindow(int32 index, const BMessage& message)
{
	// A window leaves the list under this mutex before it is deleted.
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	if (index < 0 || size_t(index) >= fWindows.size())
		return B_BAD_INDEX;
	return fWindows[size_t(index)]->PostMessage(&message);
}

void BApplication::RegisterWindow(BWindow* window)
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	fWindows.push_back(window);
}

void BApplication::WindowGone(BWindow* window)
{
	{
		std::lock_guard<std::mutex> guard(fWindowsMutex);
		for (auto it = fWindows.begin(); it != fWindows.end(); ++it) {
			if (*it == window) {
				fWindows.erase(it);
				break;
			}
		}
	}
	fWindowsChanged.notify_all();
}

void BApplication::WindowRefusedQuit()
{
	{
		std::lock_guard<std::mutex> guard(fWindowsMutex);
		fQuitRefusals++;
	}
	fWindowsChanged.notify_all();
}

// Each window answers on its own thread; a window that is busy answers when its
// current message is done.
bool BApplication::AskWindowsToQuit()
{
	std::unique_lock<std::mutex> guard(fWindowsMutex);
	fQuitRefusals = 0;
	std::vector<BWindow*> asked = fWindows;
	for (BWindow* window : asked)
		window->AskToQuit();
	fWindowsChanged.wait(guard, [&] {
		if (fQuitRefusals > 0)
			return true;
		for (BWindow* window : asked) {
			for (BWindow* live : fWindows) {
				if (live == window)
					return false;
			}
		}
		return true;
	});
	return fQuitRefusals == 0;
}

void BApplication::EndAllWindows()
{
	std::unique_lock<std::mutex> guard(fWindowsMutex);
	for (BWindow* window : fWindows)
		window->Quit();
	fWindowsChanged.wait(guard, [&] { return fWindows.empty(); });
}
