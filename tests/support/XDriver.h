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
	// Another display than $DISPLAY (":N").
	explicit XDriver(const std::string& display);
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
	// The pixels (0xRRGGBB) of an area of the window, in the window's coordinates,
	// row by row.
	std::vector<unsigned long> Pixels(unsigned long window, const XRect& area);
	XSizeLimits SizeLimits(unsigned long window);
	// WM_CLASS: the instance name, then the class name.
	std::vector<std::string> WindowClass(unsigned long window);
	// WM_TRANSIENT_FOR, or 0.
	unsigned long TransientFor(unsigned long window);
	// The names of the atoms a property holds (_NET_WM_WINDOW_TYPE).
	std::vector<std::string> AtomNames(unsigned long window, const std::string& property);
	// A property of 32-bit numbers (_NET_WM_ICON).
	std::vector<unsigned long> Numbers(unsigned long window, const std::string& property);

	void Focus(unsigned long window);
	// A key by its X name ("Return", "Tab", "a"), optionally after "ctrl+", "shift+".
	void Key(const std::string& key);
	void Type(const std::string& text);
	void Click(int rootX, int rootY, int button = 1);
	void MovePointer(int rootX, int rootY);
	// The pointer's image as the screen shows it now: width, height, then its pixels.
	std::vector<unsigned long> CursorImage();
	// The first button held down and let go, for drags; MoveTo moves the pointer.
	void Press(int rootX, int rootY);
	void MoveTo(int rootX, int rootY);
	void Release();
	// Turns the mouse wheel where the pointer is put: clicks > 0 away from the person
	// (down the list), < 0 towards.
	void Wheel(int rootX, int rootY, int clicks);
	// The screen's pixels in `area` (root coordinates), row by row, as 0xRRGGBB.
	std::vector<unsigned long> Capture(const XRect& area);
	XRect Screen();
	// The WM_DELETE_WINDOW request that a window manager's close button sends.
	void RequestClose(unsigned long window);
	std::string Clipboard(int timeoutMs = 3000);

private:
	void Sync();

	struct _XDisplay* fDisplay;
};
