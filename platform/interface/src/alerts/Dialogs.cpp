/*
 * Finds the window a dialog belongs to, places the dialog over it and gives the window manager its
 * hints. WaitingForThePerson marks the owner as waiting for as long as the object lives.
 */
#include "Dialogs.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include "Window.h"

BWindow* Dialogs::OwnerOfThisThread()
{
	return BWindow::OfThisThread();
}

Fl_Window* Dialogs::OwnerWindow(BWindow* owner)
{
	Fl_Window* shown = owner != nullptr ? BWindow::ShownDisplayWindow(owner) : nullptr;
	return shown != nullptr ? shown : BWindow::ShownDisplayWindow(nullptr);
}

void Dialogs::Show(Fl_Window* dialog, Fl_Window* owner)
{
	if (owner != nullptr) {
		// An owner at 100 and 600 wide puts a dialog 320 wide at 100 + 140 = 240.
		dialog->position(owner->x() + (owner->w() - dialog->w()) / 2,
			owner->y() + (owner->h() - dialog->h()) / 2);
	}
	// FLTK maps the window as it makes it. With the server held, the window manager
	// reads the window's hints only once they are all there.
	XGrabServer(fl_display);
	dialog->show();
	Window id = fl_xid(dialog);
	// FLTK may itself set this hint on a non-modal window, so without an owner it is removed.
	if (owner != nullptr)
		XSetTransientForHint(fl_display, id, fl_xid(owner));
	else
		XDeleteProperty(fl_display, id, XA_WM_TRANSIENT_FOR);
	Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
	Atom dialogType = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
	XChangeProperty(fl_display, id, type, XA_ATOM, 32, PropModeReplace,
		reinterpret_cast<unsigned char*>(&dialogType), 1);
	XUngrabServer(fl_display);
	XFlush(fl_display);
}

Dialogs::WaitingForThePerson::WaitingForThePerson(BWindow* owner) : fOwner(owner)
{
	if (fOwner != nullptr)
		fOwner->SetWaitingForThePerson(true);
}

Dialogs::WaitingForThePerson::~WaitingForThePerson()
{
	if (fOwner != nullptr)
		fOwner->SetWaitingForThePerson(false);
}
