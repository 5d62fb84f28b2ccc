// The kit's side of accessibility: one-line hooks in the kit's sources, and the
// switch that loads the accessibility module (libzembrik-access.so) only when the
// desktop says assistive technology is on.
//
// - Start (application constructor) starts a thread that asks the session bus whether
//   accessibility is on (org.a11y.Status IsEnabled or ScreenReaderEnabled), and watches
//   it while it is off. Nothing else happens until it is on: then that thread loads the
//   module, which runs the AT-SPI bridge on a GLib thread of its own.
// - Each hook costs one atomic load while the module is not loaded. Once loaded, hooks
//   forward to the module, which only queues; they never wait.
// - Window and alert hooks run on the display thread with the display lock held; they
//   also keep the list of windows on screen, which the module reads.
// - Stop (first thing of the application's destructor) ends the module's thread and
//   the watching thread; nothing of them runs once it returns.
#pragma once

#include <cstddef>
#include <string>

class BMenu;
class BTextControl;
class BTextView;
class BView;
class BWindow;
class Fl_Widget;
class Fl_Window;

namespace Accessibility {

void Start(const char* signature);
void Stop();

// Display thread, display lock held.
void WindowShown(BWindow* window);
void WindowClosing(BWindow* window);
void AlertShown(Fl_Window* window, const std::string& title, const std::string& text,
	Fl_Widget* message, Fl_Widget* button);
void AlertClosing(Fl_Window* window);

// Any thread, display lock held.
void ViewAdded(BView* view);
void ViewRemoved(BView* view);
void EntryChanged(BTextControl* control);
void MenuChanged(BMenu* menu);

// Any thread, the view's text mutex held.
void TextChanged(BTextView* view, size_t unchangedPrefix);

// Display thread, display lock held: a text view's find bar opened or is closing, or
// its count ("3 of 17") changed, which is told as a status line's step is.
void FindShown(Fl_Widget* bar);
void FindClosing(Fl_Widget* bar);
void FindCountChanged(Fl_Widget* count, const std::string& text);

}  // namespace Accessibility
