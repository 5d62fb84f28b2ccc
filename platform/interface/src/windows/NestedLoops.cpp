/*
 * An open menu is sent a made-up Escape, then each modal window has its callback run;
 * WouldDropClose tests for the same two obstacles without ending them.
 */
#include "NestedLoops.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <vector>

namespace {

Fl_Window* OpenMenu()
{
	Fl_Window* grab = Fl::grab();
	return grab != nullptr && grab->menu_window() ? grab : nullptr;
}

// FLTK's menu ends its loop once its window has taken Escape.
void PressEscape(Fl_Window* menu)
{
	// The key being handled is put back afterwards, for code that still reads it.
	int key = Fl::e_keysym, state = Fl::e_state;
	Fl::e_keysym = FL_Escape;
	Fl::e_state = 0;
	menu->handle(FL_KEYBOARD);
	Fl::e_keysym = key;
	Fl::e_state = state;
}

}  // namespace

void NestedLoops::EndAll()
{
	if (Fl_Window* menu = OpenMenu())
		PressEscape(menu);
	// Gathered first, since a callback may hide its window and so change the list being walked.
	std::vector<Fl_Window*> modal;
	for (Fl_Window* window = Fl::first_window(); window != nullptr;
		 window = Fl::next_window(window)) {
		if (window->modal())
			modal.push_back(window);
	}
	for (Fl_Window* window : modal)
		window->do_callback();
}

bool NestedLoops::WouldDropClose(Fl_Window* window)
{
	if (OpenMenu() != nullptr)
		return true;
	Fl_Window* modal = Fl::modal();
	return modal != nullptr && modal != window;
}
