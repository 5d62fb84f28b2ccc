// The desktop's save chooser, GTK 2's, loaded with dlopen where the system has it, and
// run on a kit thread of its own: GTK's loop never runs on the display thread, so the
// windows go on drawing and answering (a close, Ctrl+Q, a signal, a quit from outside)
// while it is open. GTK asks itself before replacing a file. One chooser at a time.
//
// GTK uses GLib's default main context, which nothing else in the process iterates; the
// chooser's thread is the only one that calls GTK. In the chooser, Ctrl+Q quits the
// application and Ctrl+W closes the chooser, as in the kit's windows.
#pragma once

#include <functional>
#include <string>

namespace GtkSaveChooser {

// Display thread: true once GTK 2 is loaded (the first call loads it).
bool Load();
// Display thread: opens the chooser in `folder` with `name` offered, over the X window
// `owner` (0: none), or brings the one that is open to the front. On the chooser's
// thread: `chosen` gets the path chosen, or `failed` runs when GTK cannot start.
void Open(unsigned long owner, const std::string& folder, const std::string& name,
	std::function<void(const std::string&)> chosen, std::function<void()> failed);
// Any thread: the open chooser closes as cancelled; nothing is chosen.
void Close();

}  // namespace GtkSaveChooser
