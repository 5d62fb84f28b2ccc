/*
 * Drives and inspects other programs' windows over an X connection, as a person at the screen
 * would. Windows are found by title in a walk of the window tree, and the ids found are what the
 * other calls take. Input goes through the XTest extension in root coordinates, so the server
 * treats it as coming from real devices. The input calls end in a sync, and nearly all add a short
 * pause, because a sync waits for the server and not for the program under test. X errors are
 * ignored, since a window can vanish between two calls.
 */
#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

bool TitleIs(Display* display, Window window, const std::string& title)
{
	char* name = nullptr;
	bool same = false;
	if (XFetchName(display, window, &name) && name != nullptr)
		same = title == name;
	if (name != nullptr)
		XFree(name);
	return same;
}

// Walks the tree depth first through viewable windows, so a titled window is found even when a
// window manager has put it inside a frame. A window that matches is not searched further, and an
// unmapped one hides its whole subtree.
void Search(Display* display, Window parent, const std::string& title,
	std::vector<unsigned long>* found)
{
	Window root, up, *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, parent, &root, &up, &children, &count))
		return;
	for (unsigned int i = 0; i < count; i++) {
		XWindowAttributes attributes;
		// The window may have gone since XQueryTree listed it; the call then fails and the window
		// is passed over.
		if (!XGetWindowAttributes(display, children[i], &attributes)
			|| attributes.map_state != IsViewable)
			continue;
		if (TitleIs(display, children[i], title))
			found->push_back(children[i]);
		else
			Search(display, children[i], title, found);
	}
	if (children != nullptr)
		XFree(children);
}

// Xlib's default handler ends the process on an error such as BadWindow. With this one the failing
// call just reports failure.
int IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

}  // namespace

XDriver::XDriver() : XDriver(std::string())
{
}

// An empty name means the display that DISPLAY names.
XDriver::XDriver(const std::string& display)
	: fDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str()))
{
	if (fDisplay == nullptr)
		throw std::runtime_error("no X display (is DISPLAY set?)");
	// The handler holds for the whole process, not only for this connection.
	XSetErrorHandler(IgnoreErrors);
}

XDriver::~XDriver()
{
	XCloseDisplay(fDisplay);
}

void XDriver::Sync()
{
	// Returns once the server has handled the requests sent so far; False keeps the events that
	// are waiting in the queue.
	XSync(fDisplay, False);
}

std::vector<unsigned long> XDriver::FindWindows(const std::string& title)
{
	std::vector<unsigned long> found;
	Search(fDisplay, DefaultRootWindow(fDisplay), title, &found);
	return found;
}

unsigned long XDriver::FindWindow(const std::string& title)
{
	std::vector<unsigned long> found = FindWindows(title);
	// 0 is never a valid window id, so it can stand for "not found". Of several matches the first
	// in tree order is taken.
	return found.empty() ? 0 : found.front();
}

unsigned long XDriver::WaitForWindow(const std::string& title, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	// The search runs before the deadline is looked at, so even a time-out of 0 looks once.
	do {
		if (Window window = FindWindow(title))
			return window;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	} while (std::chrono::steady_clock::now() < deadline);
	return 0;
}

bool XDriver::WaitForWindowGone(const std::string& title, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	do {
		if (FindWindow(title) == 0)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	} while (std::chrono::steady_clock::now() < deadline);
	return false;
}

// Counts the root's direct children that are viewable, whatever their title, so menus, tooltips
// and window manager frames count too.
int XDriver::CountMappedTopLevels()
{
	Window root, up, *children = nullptr;
	unsigned int count = 0;
	int mapped = 0;
	if (XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &up, &children, &count)) {
		for (unsigned int i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(fDisplay, children[i], &attributes)
				&& attributes.map_state == IsViewable)
				mapped++;
		}
	}
	if (children != nullptr)
		XFree(children);
	return mapped;
}

bool XDriver::WaitForMappedTopLevels(int count, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	// Satisfied by more windows than asked for, not just by the exact count.
	while (CountMappedTopLevels() < count) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

XRect XDriver::Geometry(unsigned long window)
{
	XWindowAttributes attributes = {};
	XGetWindowAttributes(fDisplay, window, &attributes);
	Window child;
	XRect rect;
	// The attributes give a position relative to the parent, which may be a frame. Translating the
	// window's own origin gives root coordinates, the ones that Click and the other pointer calls
	// take.
	XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &rect.x, &rect.y,
		&child);
	rect.width = attributes.width;
	rect.height = attributes.height;
	return rect;
}

std::vector<unsigned long> XDriver::Pixels(unsigned long window, const XRect& area)
{
	Sync();
	std::vector<unsigned long> pixels;
	// The server refuses an area that reaches outside the window or a window that is not viewable;
	// the result is then empty.
	XImage* image = XGetImage(fDisplay, window, area.x, area.y, unsigned(area.width),
		unsigned(area.height), AllPlanes, ZPixmap);
	if (image == nullptr)
		return pixels;
	for (int y = 0; y < area.height; y++) {
		// Row by row; the mask keeps the 24 colour bits and drops what a deeper visual holds above
		// them.
		for (int x = 0; x < area.width; x++)
			pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
	}
	XDestroyImage(image);
	return pixels;
}

XSizeLimits XDriver::SizeLimits(unsigned long window)
{
	XSizeHints hints = {};
	long supplied = 0;
	XGetWMNormalHints(fDisplay, window, &hints, &supplied);
	XSizeLimits limits;
	// The flags tell which hints the program has set; a limit without its flag keeps the default
	// of XSizeLimits.
	if (hints.flags & PMinSize) {
		limits.minWidth = hints.min_width;
		limits.minHeight = hints.min_height;
	}
	if (hints.flags & PMaxSize) {
		limits.maxWidth = hints.max_width;
		limits.maxHeight = hints.max_height;
	}
	return limits;
}

std::vector<std::string> XDriver::WindowClass(unsigned long window)
{
	XClassHint hint = {};
	if (!XGetClassHint(fDisplay, window, &hint))
		return {};
	// The instance name comes first, then the class name. Both strings belong to the caller and
	// are freed once copied.
	std::vector<std::string> names = {hint.res_name, hint.res_class};
	XFree(hint.res_name);
	XFree(hint.res_class);
	return names;
}

unsigned long XDriver::TransientFor(unsigned long window)
{
	Window owner = 0;
	if (!XGetTransientForHint(fDisplay, window, &owner))
		return 0;
	return owner;
}

std::vector<unsigned long> XDriver::Numbers(unsigned long window, const std::string& property)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	std::vector<unsigned long> numbers;
	// False leaves the property in place, so it can be read again. A property that does not exist
	// is no error: it comes back with no items, and the result is empty.
	if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property.c_str(), False), 0,
			1 << 24, False, AnyPropertyType, &type, &format, &count, &after, &data)
		!= Success)
		return numbers;
	// Properties of format 8 or 16, such as text, give an empty result.
	if (data != nullptr && format == 32) {
		// Xlib hands 32-bit items over as longs.
		auto* items = reinterpret_cast<unsigned long*>(data);
		numbers.assign(items, items + count);
	}
	if (data != nullptr)
		XFree(data);
	return numbers;
}

std::vector<std::string> XDriver::AtomNames(unsigned long window, const std::string& property)
{
	std::vector<std::string> names;
	// Only for properties that hold atoms: each number is looked up as one, and a number without a
	// name is left out.
	for (unsigned long atom : Numbers(window, property)) {
		char* name = XGetAtomName(fDisplay, atom);
		if (name != nullptr) {
			names.push_back(name);
			XFree(name);
		}
	}
	return names;
}

void XDriver::Focus(unsigned long window)
{
	XRaiseWindow(fDisplay, window);
	// Sets the focus directly, without asking a window manager. The server refuses this for a
	// window that is not viewable.
	XSetInputFocus(fDisplay, window, RevertToParent, CurrentTime);
	Sync();
	// Gives the program time to handle the focus event before keys follow.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void XDriver::Key(const std::string& key)
{
	std::string name = key;
	std::vector<KeyCode> modifiers;
	// Takes prefixes off one at a time: "ctrl+shift+Left" leaves "Left" with Control and Shift as
	// modifiers, in that order. What remains must be an X keysym name, such as "Return".
	for (;;) {
		if (name.rfind("ctrl+", 0) == 0)
			modifiers.push_back(XKeysymToKeycode(fDisplay, XK_Control_L));
		else if (name.rfind("shift+", 0) == 0)
			modifiers.push_back(XKeysymToKeycode(fDisplay, XK_Shift_L));
		else
			break;
		name = name.substr(name.find('+') + 1);
	}
	KeyCode code = XKeysymToKeycode(fDisplay, XStringToKeysym(name.c_str()));
	for (KeyCode modifier : modifiers)
		XTestFakeKeyEvent(fDisplay, modifier, True, 0);
	XTestFakeKeyEvent(fDisplay, code, True, 0);
	XTestFakeKeyEvent(fDisplay, code, False, 0);
	// Modifiers are let go in the reverse order of pressing, after the key itself, so that the
	// key's release still carries them.
	for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
		XTestFakeKeyEvent(fDisplay, *it, False, 0);
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void XDriver::Type(const std::string& text)
{
	for (char c : text) {
		KeySym symbol = XK_space;
		// Letters and digits are their own keysym names, but signs have names in words. Each sign
		// to be typed therefore needs a line of its own here.
		if (c != ' ') {
			char name[2] = {c, '\0'};
			symbol = XStringToKeysym(name);
			if (c == '.')
				symbol = XK_period;
			if (c == '-')
				symbol = XK_minus;
			if (c == '/')
				symbol = XK_slash;
		}
		KeyCode code = XKeysymToKeycode(fDisplay, symbol);
		// A capital letter is typed as a person types it: with Shift held.
		KeyCode shift = c >= 'A' && c <= 'Z' ? XKeysymToKeycode(fDisplay, XK_Shift_L) : 0;
		if (shift != 0)
			XTestFakeKeyEvent(fDisplay, shift, True, 0);
		XTestFakeKeyEvent(fDisplay, code, True, 0);
		XTestFakeKeyEvent(fDisplay, code, False, 0);
		if (shift != 0)
			XTestFakeKeyEvent(fDisplay, shift, False, 0);
	}
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void XDriver::Click(int rootX, int rootY, int button)
{
	// The screen number -1 means the screen the pointer is on.
	XTestFakeMotionEvent(fDisplay, -1, rootX, rootY, 0);
	XTestFakeButtonEvent(fDisplay, unsigned(button), True, 0);
	XTestFakeButtonEvent(fDisplay, unsigned(button), False, 0);
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void XDriver::MovePointer(int rootX, int rootY)
{
	MoveTo(rootX, rootY);
}

// The button stays down until Release, so calls of MovePointer in between make a drag.
void XDriver::Press(int rootX, int rootY)
{
	MoveTo(rootX, rootY);
	XTestFakeButtonEvent(fDisplay, 1, True, 0);
	Sync();
}

void XDriver::MoveTo(int rootX, int rootY)
{
	XTestFakeMotionEvent(fDisplay, -1, rootX, rootY, 0);
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<unsigned long> XDriver::CursorImage()
{
	std::vector<unsigned long> image;
	XFixesCursorImage* cursor = XFixesGetCursorImage(fDisplay);
	if (cursor == nullptr)
		return image;
	// Width and height go in front, so that two cursors of different shape never compare equal. A
	// cursor of 32 by 32 gives 2 + 1024 = 1026 numbers.
	image.push_back(cursor->width);
	image.push_back(cursor->height);
	// Xfixes stores each pixel in an unsigned long, so the array can be copied as it is.
	image.insert(image.end(), cursor->pixels, cursor->pixels + cursor->width * cursor->height);
	XFree(cursor);
	return image;
}

void XDriver::Release()
{
	// Lets the button go wherever the pointer stands now.
	XTestFakeButtonEvent(fDisplay, 1, False, 0);
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void XDriver::Wheel(int rootX, int rootY, int clicks)
{
	XTestFakeMotionEvent(fDisplay, -1, rootX, rootY, 0);
	// X reports the wheel as buttons, 4 for up and 5 for down. A count of 3 presses button 5 three
	// times, -2 presses button 4 twice, and 0 only moves the pointer.
	unsigned int button = clicks > 0 ? 5 : 4;
	for (int i = 0; i < std::abs(clicks); i++) {
		XTestFakeButtonEvent(fDisplay, button, True, 0);
		XTestFakeButtonEvent(fDisplay, button, False, 0);
	}
	Sync();
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<unsigned long> XDriver::Capture(const XRect& area)
{
	// An image of the root window includes the windows above it, so this is what the screen shows,
	// overlaps included.
	return Pixels(DefaultRootWindow(fDisplay), area);
}

XRect XDriver::Screen()
{
	return {0, 0, DisplayWidth(fDisplay, DefaultScreen(fDisplay)),
		DisplayHeight(fDisplay, DefaultScreen(fDisplay))};
}

void XDriver::RequestClose(unsigned long window)
{
	// Sends the message a window manager sends for its close button. The program decides what to
	// do with it, so the window may still be there on return; WaitForWindowGone waits for the end.
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = long(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the message goes to the client that created the window.
	XSendEvent(fDisplay, window, False, NoEventMask, &event);
	Sync();
}

std::string XDriver::Clipboard(int timeoutMs)
{
	// Each call has a window of its own, so a late answer to an earlier call that timed out cannot
	// be taken for this one.
	Window requestor =
		XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
	Atom clipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
	Atom utf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	Atom property = XInternAtom(fDisplay, "XDRIVER_CLIP", False);
	XConvertSelection(fDisplay, clipboard, utf8, property, requestor, CurrentTime);
	Sync();
	std::string text;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (std::chrono::steady_clock::now() < deadline) {
		XEvent event;
		if (!XCheckTypedWindowEvent(fDisplay, requestor, SelectionNotify, &event)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			continue;
		}
		// No owner, or one that cannot give UTF-8 text: the result is "", the same as after a
		// time-out.
		if (event.xselection.property == None)
			break;
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = nullptr;
		XGetWindowProperty(fDisplay, requestor, property, 0, 1 << 24, True, AnyPropertyType, &type,
			&format, &count, &after, &data);
		// The count is used, not a terminating zero, so text with zero bytes in it comes through
		// whole.
		if (data != nullptr) {
			text.assign(reinterpret_cast<char*>(data), count);
			XFree(data);
		}
		break;
	}
	XDestroyWindow(fDisplay, requestor);
	Sync();
	return text;
}
