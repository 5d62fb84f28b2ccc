// Shortcuts a window asks for: Ctrl with a letter (and Shift), taken before the view
// with the keyboard sees the key, and posted to the window.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cctype>

#include "Application.h"
#include "Display.h"
#include "Window.h"
#include "WindowKeys.h"

struct WindowShortcuts {
	static bool Take(int event, Fl_Window* window);
};

bool WindowShortcuts::Take(int event, Fl_Window* window)
{
	if (event != FL_KEYBOARD || window == nullptr || Fl::grab() != nullptr || window->menu_window()
		|| be_app == nullptr)
		return false;
	for (int32 i = 0; BWindow* kitWindow = be_app->WindowAt(i); i++) {
		if (kitWindow == window->user_data())
			return kitWindow->TakeShortcut();
	}
	return false;
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	DisplayLock lock;
	fShortcuts.push_back({uint32(std::tolower(int(key))), modifiers & B_SHIFT_KEY,
		std::shared_ptr<BMessage>(message)});
}

bool BWindow::TakeShortcut()
{
	int state = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META | FL_SHIFT);
	if ((state & (FL_CTRL | FL_ALT | FL_META)) != FL_CTRL)
		return false;
	uint32 shift = (state & FL_SHIFT) != 0 ? uint32(B_SHIFT_KEY) : 0u;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == uint32(Fl::event_key()) && shortcut.modifiers == shift) {
			PostMessage(shortcut.message.get());
			return true;
		}
	}
	return false;
}

void WindowKeys::InstallShortcuts()
{
	DisplayEvents::AddFilter(WindowShortcuts::Take);
}
