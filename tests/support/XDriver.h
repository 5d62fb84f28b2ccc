// Drives the X display as a person would: finds windows by title, gives one the
// keyboard, presses keys, clicks, asks a window to close as a window manager does,
// and reads the clipboard. Tests only.
#pragma once

#include <string>
#include <vector>

struct XRect {
	int x = 0, y = 0, width = 0, height = 0;
};

struct XSizeLimits {
	int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

class XDriver {
public:
	XDriver();
	~XDriver();
	XDriver(const XDriver&) = delete;
	XDriver& operator=(const XDriver&) = delete;

	// The mapped top-level window with this exact title, or 0 after the timeout.
	unsigned long WaitForWindow(const std::string& title, int timeoutMs = 5000);
	bool WaitForWindowGone(const std::string& title, int timeoutMs = 5000);
	unsigned long FindWindow(const std::string& title);
	std::vector<unsigned long> FindWindows(const std::string& title);

	// Mapped windows directly below the root: a pop-up menu adds one.
	int CountMappedTopLevels();
	bool WaitForMappedTopLevels(int count, int timeoutMs = 5000);

	XRect Geometry(unsigned long window);  // inside area, in root coordinates
	XSizeLimits SizeLimits(unsigned long window);

	void Focus(unsigned long window);
	// A key by its X name ("Return", "Tab", "a"), optionally with "ctrl+".
	void Key(const std::string& key);
	void Type(const std::string& text);
	void Click(int rootX, int rootY, int button = 1);
	// The WM_DELETE_WINDOW request that a window manager's close button sends.
	void RequestClose(unsigned long window);
	std::string Clipboard(int timeoutMs = 3000);

private:
	void Sync();

	struct _XDisplay* fDisplay;
};
