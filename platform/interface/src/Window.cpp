#include "Window.h"

#include <FL/Fl_Double_Window.H>

#include <mutex>

#include "Application.h"
#include "View.h"
#include "Display.h"

namespace {

// Kit-private codes of the application's quit protocol.
constexpr uint32 kAskToQuit = 0x5F514153;  // '_QAS'

void CloseButtonPressed(Fl_Widget*, void* data)
{
	// Never closes by itself: the window decides on its own thread.
	static_cast<BWindow*>(data)->PostMessage(B_QUIT_REQUESTED);
}

}  // namespace

// The display has one workspace, so the workspace asked for is always the current one.
BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title), fFrame(frame), fTitle(title != nullptr ? title : ""), fType(type),
	  fFlags(flags)
{
	DisplayLoop::Call([this] { MakeDisplayWindow(); });
	if (be_app != nullptr)
		be_app->RegisterWindow(this);
}

BWindow::~BWindow() = default;

void BWindow::MakeDisplayWindow()
{
	Fl_Group::current(nullptr);
	auto* window = new Fl_Double_Window(int(fFrame.left), int(fFrame.top),
		fFrame.PixelWidth(), fFrame.PixelHeight());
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
		fDisplayWindow->show();
		Fl::flush();  // mapped before Show returns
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
	if (message->what == kAskToQuit) {
		if (QuitRequested())
			Quit();
		else if (be_app != nullptr)
			be_app->WindowRefusedQuit();
		return;
	}
	BLooper::DispatchMessage(message);
}

void BWindow::LoopEnded()
{
	DisposeDisplayWindow();
	if (be_app != nullptr)
		be_app->WindowGone(this);
	delete this;
}
