/*
 * Turns the current FLTK key event into a kit key and modifier mask, and posts the message of the
 * window's shortcut that equals both. AddShortcut and KeyOfEvent both lower ASCII letters, so 'S'
 * registered meets 's' pressed.
 */
#include "WindowShortcuts.h"

#include <FL/Fl.H>

#include <cctype>

#include "Display.h"
#include "Window.h"

namespace {

uint32 KeyOfEvent()
{
	int key = Fl::event_key();
	if (key == FL_Enter || key == FL_KP_Enter)
		return B_ENTER;
	if (key == FL_Escape)
		return B_ESCAPE;
	if (key > 0 && key < 0x80)
		return uint32(std::tolower(key));
	return 0;
}

uint32 ModifiersOfEvent()
{
	int state = Fl::event_state();
	uint32 modifiers = 0;
	if ((state & FL_CTRL) != 0)
		modifiers |= B_CONTROL_KEY;
	if ((state & FL_SHIFT) != 0)
		modifiers |= B_SHIFT_KEY;
	if ((state & (FL_ALT | FL_META)) != 0)
		modifiers |= B_OPTION_KEY;
	return modifiers;
}

}  // namespace

bool WindowShortcuts::Take(void* window)
{
	uint32 key = KeyOfEvent();
	return key != 0 && static_cast<BWindow*>(window)->TakeShortcut(key, ModifiersOfEvent());
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	// Owned from the start, so the message it replaces below is freed by the assignment.
	std::unique_ptr<BMessage> owned(message);
	if (key < 0x80)
		key = uint32(std::tolower(int(key)));
	DisplayLock lock;
	for (Shortcut& shortcut : fShortcuts) {
		if (shortcut.key == key && shortcut.modifiers == modifiers) {
			shortcut.message = std::move(owned);
			return;
		}
	}
	fShortcuts.push_back({key, modifiers, std::move(owned)});
}

bool BWindow::TakeShortcut(uint32 key, uint32 modifiers)
{
	for (const Shortcut& shortcut : fShortcuts) {
		// Modifiers must be equal: Ctrl+Shift+S does not take a Ctrl+S shortcut. A null message is
		// passed over, leaving the key untaken.
		if (shortcut.key == key && shortcut.modifiers == modifiers && shortcut.message) {
			PostMessage(shortcut.message.get());
			return true;
		}
	}
	return false;
}
