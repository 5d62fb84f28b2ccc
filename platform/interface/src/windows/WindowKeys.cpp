#include "WindowKeys.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "Application.h"
#include "Display.h"
#include "NestedLoops.h"
#include "WindowShortcuts.h"

namespace {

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
