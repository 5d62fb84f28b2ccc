#include "Window.h"

#include <FL/Fl_Double_Window.H>

#include "Application.h"
#include "View.h"
#include "Accessibility.h"
#include "Display.h"
#include "QuitProtocol.h"
#include "WindowKeys.h"

namespace {

void CloseButtonPressed(Fl_Widget*, void* data)
{
	// Never closes by itself: the window decides on its own thread.
	static_cast<BWindow*>(data)->PostMessage(B_QUIT_REQUESTED);
}

enum class WindowKey { None, Close, Quit, Escape };

WindowKey KeyPressed()
{
	int modifiers = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META);
	if (Fl::event_key() == FL_Escape && modifiers == 0)
		return WindowKey::Escape;
	if (modifiers != FL_CTRL)
		return WindowKey::None;
	if (Fl::event_key() == 'w')
		return WindowKey::Close;
	if (Fl::event_key() == 'q')
		return WindowKey::Quit;
	return WindowKey::None;
}

bool IsApplicationsFirstWindow(Fl_Window* window)
{
	if (window->callback() != CloseButtonPressed || be_app == nullptr)
		return false;
	return be_app->WindowAt(0) == static_cast<BWindow*>(window->user_data());
}

// Closing is the window's callback: a kit window's asks it, an alert's presses its button.
int DispatchWithWindowKeys(int event, Fl_Window* window)
{
	if (event != FL_KEYBOARD || window == nullptr || Fl::grab() != nullptr
		|| window->menu_window() || window->override())
		return Fl::handle_(event, window);
	switch (KeyPressed()) {
		case WindowKey::None:
			return Fl::handle_(event, window);
		case WindowKey::Escape:
			if (!IsApplicationsFirstWindow(window))
				window->do_callback();
			return 1;
		case WindowKey::Close:
			window->do_callback();
			return 1;
		case WindowKey::Quit:
			if (be_app != nullptr)
				be_app->PostMessage(B_QUIT_REQUESTED);
			return 1;
	}
	return 0;
}

}  // namespace

void WindowKeys::Install()
{
	Fl::event_dispatch(DispatchWithWindowKeys);
}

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
		Accessibility::WindowClosing(this);
		for (BView* view : fChildren)
			delete view;
		fChildren.clear();
		fDisplayWindow->hide();
		delete fDisplayWindow;
		fDisplayWindow = nullptr;
	});
}

void BWindow::Show()
{
	Run();
	if (++fShowLevel != 1)
		return;
	DisplayLoop::Call([this] {
		fDisplayWindow->show();
		Fl::flush();  // mapped before Show returns
		Accessibility::WindowShown(this);
	});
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
