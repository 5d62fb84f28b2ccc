// The program's own keys of a window (BWindow::AddShortcut), looked up on the display
// thread before the kit's window keys and the views.
#pragma once

class WindowShortcuts {
public:
	// Display thread, for a key press in the kit window `window` (a BWindow*): true
	// when a shortcut of the window took it.
	static bool Take(void* window);
};
