// The two halves of the kit's selections (Selections.h) and what they share: the kit's
// own unmapped window, which owns what the kit offers and receives what it asks for,
// and the atoms of ICCCM. Display thread only, display lock held.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Selections {

struct Atoms {
	Atom primary, clipboard, targets, timestamp, utf8, string, text, incr;
	Atom transfers[4];  // properties of our window that a paste arrives in, in turn
};

struct Context {
	Display* display = nullptr;
	Window window = 0;
	Atoms atoms{};
	size_t largestRequest = 0;  // bytes one X request may carry, headers included

	Atom Selection(int clipboard) const { return clipboard ? atoms.clipboard : atoms.primary; }
	int Index(Atom selection) const;  // 1, 0, or -1 for neither
	// The time of the event being handled, or CurrentTime when there is none.
	static Time EventTime();
};

// Opens the window on first use and installs the event handler.
Context& TheContext();

// Seconds without progress after which a transfer is given up.
double Timeout();

// Latin-1 to UTF-8 and back (characters beyond Latin-1 become '?').
std::string Latin1ToUtf8(const std::string& latin1);
std::string Utf8ToLatin1(const std::string& utf8);

// What the kit offers, and its transfers to readers.
namespace Server {
void Offer(int clipboard, std::string text);
// What the kit offers as the selection, if it still holds it.
std::shared_ptr<const std::string> Offered(int clipboard);
void Answer(const XSelectionRequestEvent& request);
void Lost(Atom selection);
// True when the event belonged to one of the kit's transfers.
bool PropertyChanged(const XPropertyEvent& event);
void WindowGone(Window window);
}  // namespace Server

// What the kit asks for, one paste at a time.
namespace Reader {
void Request(int clipboard, size_t limit, std::function<void(std::string)> arrived);
void Notified(const XSelectionEvent& event);
bool PropertyChanged(const XPropertyEvent& event);
}  // namespace Reader

}  // namespace Selections
