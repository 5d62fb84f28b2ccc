#include "Window.h"

#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>

#include <mutex>

#include "Application.h"
#include "Dialogs.h"
#include "View.h"
#include "Accessibility.h"
#include "Display.h"
#include "NestedLoops.h"
#include "QuitProtocol.h"
#include "WindowKeys.h"
#include "WindowShortcuts.h"
#include "Look.h"

namespace {

constexpr int64 kBusyAfterNs = 150 * 1000 * 1000;
constexpr double kBusyWatchSeconds = 0.05;
// Whether the display thread looks at busy windows; set by the first window thread
// that starts a message while nobody looks.
std::atomic<bool> sWatchingBusy{false};
// The window whose message this thread handles.
thread_local BWindow* tHandlingWindow = nullptr;

int64 Now()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

class WindowWidget : public Fl_Double_Window {
public:
	WindowWidget(BWindow* window, int x, int y, int w, int h)
		: Fl_Double_Window(x, y, w, h), owner(window)
	{
	}

	BWindow* const owner;

	void ShowBusy(bool busy)
	{
		if (busy == fShowsBusy)
			return;
		fShowsBusy = busy;
		// Back to the desktop's own pointer, not FLTK's drawing of an arrow.
		if (busy)
			cursor(FL_CURSOR_WAIT);
		else
			XUndefineCursor(fl_display, fl_xid(this));
	}

	int handle(int event) override
	{
		int used = Fl_Double_Window::handle(event);
		// Views set their own cursors as the pointer moves over them.
		if (fShowsBusy)
			cursor(FL_CURSOR_WAIT);
		return used;
	}

	bool ShowsBusy() const { return fShowsBusy; }
	int idleLooks = 0;  // looks in a row that found the thread between messages

private:
	bool fShowsBusy = false;
};

// Marks the window's thread at work for as long as it handles one message.
class Handling {
public:
	Handling(BWindow* window, std::atomic<int64>& since, void (*watch)(void*)) : fSince(since)
	{
		tHandlingWindow = window;
		fSince = Now();
		if (!sWatchingBusy.exchange(true))
			DisplayLoop::Post([watch] { Fl::add_timeout(kBusyWatchSeconds, watch); });
	}
	~Handling()
	{
		fSince = 0;
		tHandlingWindow = nullptr;
	}
	Handling(const Handling&) = delete;
	Handling& operator=(const Handling&) = delete;

private:
	std::atomic<int64>& fSince;
};

void CloseButtonPressed(Fl_Widget*, void* data)
{
	// Never closes by itself: the window decides on its own thread.
	static_cast<BWindow*>(data)->PostMessage(B_QUIT_REQUESTED);
}

enum class WindowKey { Other, Close, Quit, Escape };

WindowKey KeyPressed()
{
	int modifiers = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META);
	if (Fl::event_key() == FL_Escape && modifiers == 0)
		return WindowKey::Escape;
	if (modifiers != FL_CTRL)
		return WindowKey::Other;
	if (Fl::event_key() == 'w')
		return WindowKey::Close;
	if (Fl::event_key() == 'q')
		return WindowKey::Quit;
	return WindowKey::Other;
}

bool IsApplicationsFirstWindow(Fl_Window* window)
{
	if (window->callback() != CloseButtonPressed || be_app == nullptr)
		return false;
	return be_app->WindowAt(0) == static_cast<BWindow*>(window->user_data());
}

// A close request FLTK would drop (a menu or a modal chooser of its own is open) ends
// that first, so that no close is lost.
bool Close(Fl_Window* window)
{
	if (!NestedLoops::WouldDropClose(window))
		return false;
	NestedLoops::EndAll();
	window->do_callback();
	return true;
}

// While FLTK's own menu is open it has the keys; Ctrl+Q and Ctrl+W close it and go on.
bool KeyDuringMenu()
{
	WindowKey key = KeyPressed();
	if (key != WindowKey::Quit && key != WindowKey::Close)
		return false;
	NestedLoops::EndAll();
	Fl_Window* focused = Fl::focus() != nullptr ? Fl::focus()->top_window() : nullptr;
	if (key == WindowKey::Quit && be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	else if (key == WindowKey::Close && focused != nullptr)
		focused->do_callback();
	return true;
}

// Closing is the window's callback: a kit window's asks it, an alert's presses its button.
bool TakeWindowKeys(int event, Fl_Window* window)
{
	if (event == FL_CLOSE && window != nullptr)
		return Close(window);
	if (event == FL_KEYBOARD && Fl::grab() != nullptr && Fl::grab()->menu_window())
		return KeyDuringMenu();
	if (event != FL_KEYBOARD || window == nullptr || Fl::grab() != nullptr || window->menu_window()
		|| window->override())
		return false;
	if (window->callback() == CloseButtonPressed && WindowShortcuts::Take(window->user_data()))
		return true;
	switch (KeyPressed()) {
		case WindowKey::Other:
			return false;
		case WindowKey::Escape:
			if (!IsApplicationsFirstWindow(window))
				window->do_callback();
			return true;
		case WindowKey::Close:
			window->do_callback();
			return true;
		case WindowKey::Quit:
			if (be_app != nullptr)
				be_app->PostMessage(B_QUIT_REQUESTED);
			return true;
	}
	return false;
}

}  // namespace

void WindowKeys::Install()
{
	DisplayEvents::AddFilter(TakeWindowKeys);
}

// The display has one workspace, so the workspace asked for is always the current one.
BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title), fFrame(frame), fTitle(title != nullptr ? title : ""), fType(type),
	  fFlags(flags), fOwner(Dialogs::OwnerOfThisThread())
{
	DisplayLoop::Call([this] { MakeDisplayWindow(); });
	if (be_app != nullptr)
		be_app->RegisterWindow(this);
}

BWindow::~BWindow() = default;

void BWindow::MakeDisplayWindow()
{
	Fl_Group::current(nullptr);
	auto* window = new WindowWidget(this, Look::Pixels(fFrame.left), Look::Pixels(fFrame.top),
		Look::PixelWidth(fFrame), Look::PixelHeight(fFrame));
	window->end();
	window->copy_label(fTitle.c_str());
	window->callback(CloseButtonPressed, this);
	int width = window->w(), height = window->h();
	if ((fFlags & B_NOT_RESIZABLE) != 0)
		window->size_range(width, height, width, height);
	else if ((fFlags & B_NOT_H_RESIZABLE) != 0)
		window->size_range(width, 1, width, 0);
	else if ((fFlags & B_NOT_V_RESIZABLE) != 0)
		window->size_range(1, height, 0, height);
	if (fType == B_BORDERED_WINDOW)
		window->border(0);
	fDisplayWindow = window;
}

void BWindow::DisposeDisplayWindow()
{
	DisplayLoop::Call([this] {
		Accessibility::WindowClosing(this);
		for (BView* view : fChildren)
			delete view;
		fChildren.clear();
		fDisplayWindow->hide();
		delete fDisplayWindow;
		fDisplayWindow = nullptr;
	});
}

status_t BWindow::Show()
{
	status_t started = Run();
	if (started != B_OK) {
		// Without its thread the window can never run: it goes as a closed window does,
		// at once unless the caller holds its lock; then it stays, unshown and inert.
		DisposeDisplayWindow();
		if (be_app != nullptr)
			be_app->WindowGone(this);
		RequestLoopEnd();
		static std::mutex keptMutex;
		static auto* keptUnshown = new std::vector<BWindow*>;
		if (!IsLocked()) {
			delete this;
		} else {
			std::lock_guard<std::mutex> guard(keptMutex);
			keptUnshown->push_back(this);
		}
		return started;
	}
	if (++fShowLevel != 1)
		return B_OK;
	DisplayLoop::Call([this] {
		if (fOwner != nullptr)
			Dialogs::Show(fDisplayWindow, Dialogs::OwnerWindow(fOwner));
		else
			fDisplayWindow->show();
		Fl::flush();  // mapped before Show returns
		Accessibility::WindowShown(this);
	});
	return B_OK;
}

void BWindow::AddChild(BView* view)
{
	if (view == nullptr || view->Parent() != nullptr || view->Window() != nullptr)
		return;
	DisplayLock lock;
	fChildren.push_back(view);
	fDisplayWindow->add(view->Widget());
	view->AttachTo(this);
	Accessibility::ViewAdded(view);
	fDisplayWindow->redraw();
	DisplayLoop::Wake();
}

BView* BWindow::FindView(const char* name) const
{
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::Quit()
{
	// A window that never ran needs its thread to dispose of it. Started first: once
	// the end is asked for, the window may be gone at any moment.
	Run();
	RequestLoopEnd();
}

void BWindow::AskToQuit()
{
	Run();
	PostMessage(kAskToQuit);
}

void BWindow::DispatchMessage(BMessage* message)
{
	Handling handling(this, fHandlingSince, WatchBusyWindows);
	if (message->what == kAskToQuit) {
		if (QuitRequested())
			Quit();
		else if (be_app != nullptr)
			be_app->WindowRefusedQuit();
		return;
	}
	BLooper::DispatchMessage(message);
}

// A window's display widget goes before the window, both on the display thread's
// watch, so every widget found here has its window.
void BWindow::WatchBusyWindows(void*)
{
	// Cleared before looking: a thread that starts a message after its window was
	// looked at finds it cleared and starts the watch again.
	sWatchingBusy = false;
	bool atWork = false;
	int64 now = Now();
	for (Fl_Window* shown = Fl::first_window(); shown != nullptr; shown = Fl::next_window(shown)) {
		auto* widget = dynamic_cast<WindowWidget*>(shown);
		if (widget == nullptr)
			continue;
		int64 since = widget->owner->fHandlingSince;
		// Once shown, the busy cursor stays while messages follow one another: it goes
		// only when the thread was found between messages twice in a row.
		if (since != 0) {
			widget->idleLooks = 0;
			widget->ShowBusy(widget->ShowsBusy() || now - since > kBusyAfterNs);
		} else if (widget->ShowsBusy() && ++widget->idleLooks >= 2) {
			widget->idleLooks = 0;
			widget->ShowBusy(false);
		}
		atWork = atWork || since != 0 || widget->ShowsBusy();
	}
	if (atWork && !sWatchingBusy.exchange(true))
		Fl::repeat_timeout(kBusyWatchSeconds, WatchBusyWindows);
}

void BWindow::SetWaitingForThePerson(bool waiting)
{
	// The clock starts afresh once the answer is in.
	fHandlingSince = waiting ? 0 : Now();
}

BWindow* BWindow::OfThisThread()
{
	return tHandlingWindow;
}

Fl_Window* BWindow::ShownDisplayWindow(BWindow* window)
{
	if (be_app == nullptr)
		return nullptr;
	// A window leaves the list only after its display window is gone, and is deleted
	// only after it left.
	std::lock_guard<std::mutex> guard(be_app->fWindowsMutex);
	const std::vector<BWindow*>& windows = be_app->fWindows;
	if (window == nullptr)
		window = windows.empty() ? nullptr : windows.front();
	else if (std::find(windows.begin(), windows.end(), window) == windows.end())
		window = nullptr;
	Fl_Double_Window* shown = window != nullptr ? window->fDisplayWindow : nullptr;
	return shown != nullptr && shown->shown() ? shown : nullptr;
}

void BWindow::LoopEnded()
{
	DisposeDisplayWindow();
	if (be_app != nullptr)
		be_app->WindowGone(this);
	delete this;
}
