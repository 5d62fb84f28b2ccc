// The kit's selections: its window, the event handler that takes the selection events
// before FLTK sees them, and the calls widgets make. The serving half is in
// SelectionServer.cpp, the reading half in SelectionReader.cpp.
#include "Selections.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <atomic>
#include <algorithm>

#include "BackgroundAlerts.h"
#include "KitTestAccess.h"
#include "SelectionParts.h"

namespace Selections {

namespace {

constexpr double kDefaultTimeout = 5.0;
// Read afresh through Timeout() at each sweep, so a changed value also applies to transfers
// already under way.
std::atomic<double> sTimeout{kDefaultTimeout};

// Before FLTK: the events of the kit's window and of its transfers, which FLTK would
// otherwise answer or read in one piece.
int HandleEvent(void* event, void*)
{
	XEvent& e = *static_cast<XEvent*>(event);
	Context& context = TheContext();
	switch (e.type) {
		case SelectionRequest:
			// A request for a selection that another window of this program owns is left to FLTK;
			// 0 passes the event on, 1 ends its handling here.
			if (e.xselectionrequest.owner != context.window)
				return 0;
			Server::Answer(e.xselectionrequest);
			return 1;
		case SelectionClear:
			if (e.xselectionclear.window != context.window)
				return 0;
			Server::Lost(e.xselectionclear.selection);
			return 1;
		case SelectionNotify:
			if (e.xselection.requestor != context.window)
				return 0;
			Reader::Notified(e.xselection);
			return 1;
		case PropertyNotify:
			// The server comes first and returns false unless a deletion matches one of its
			// transfers, so the reader still gets the rest.
			return Server::PropertyChanged(e.xproperty) || Reader::PropertyChanged(e.xproperty);
		case DestroyNotify:
			Server::WindowGone(e.xdestroywindow.window);
			// Passed on even when transfers ended, since FLTK may have its own use for the event.
			return 0;
		default:
			return 0;
	}
}

Atoms InternAtoms(Display* display)
{
	// The order is tied to the indices below: the four transfer atoms must stay together, starting
	// at index 7.
	const char* names[] = {"PRIMARY", "CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT",
		"INCR", "ZEMBRIK_PASTE_0", "ZEMBRIK_PASTE_1", "ZEMBRIK_PASTE_2", "ZEMBRIK_PASTE_3"};
	Atom atoms[sizeof names / sizeof names[0]];
	XInternAtoms(display, const_cast<char**>(names), int(sizeof names / sizeof names[0]), False,
		atoms);
	Atoms named{};
	named.primary = atoms[0];
	named.clipboard = atoms[1];
	named.targets = atoms[2];
	named.timestamp = atoms[3];
	named.utf8 = atoms[4];
	named.string = XA_STRING;
	named.text = atoms[5];
	named.incr = atoms[6];
	for (int i = 0; i < 4; i++)
		named.transfers[i] = atoms[7 + i];
	return named;
}

}  // namespace

int Context::Index(Atom selection) const
{
	// Callers use the result as an index into the offers, so they must rule out -1 first.
	return selection == atoms.clipboard ? 1 : selection == atoms.primary ? 0 : -1;
}

Time Context::EventTime()
{
	return fl_event_time != 0 ? Time(fl_event_time) : CurrentTime;
}

Context& TheContext()
{
	static Context context;
	// Window, atoms and request limit belong to one connection, so they are reused only while
	// FLTK's display is the same.
	if (context.display != nullptr && context.display == fl_display)
		return context;
	fl_open_display();
	context.display = fl_display;
	XSetWindowAttributes attributes = {};
	// Without this mask the window would hear nothing of the properties written on it, which INCR
	// reading depends on.
	attributes.event_mask = PropertyChangeMask;
	context.window = XCreateWindow(fl_display, RootWindow(fl_display, fl_screen), -10, -10, 1, 1, 0,
		0, InputOnly, CopyFromParent, CWEventMask, &attributes);
	context.atoms = InternAtoms(fl_display);
	// Gives 0 when the server has no extended requests; the ordinary limit holds then. Both count
	// four-byte units, so 65535 units make 262140 bytes.
	long units = XExtendedMaxRequestSize(fl_display);
	if (units == 0)
		units = XMaxRequestSize(fl_display);
	context.largestRequest = size_t(units) * 4;
	Fl::add_system_handler(HandleEvent, nullptr);
	return context;
}

double Timeout()
{
	return sTimeout.load();
}

std::string Latin1ToUtf8(const std::string& latin1)
{
	std::string utf8;
	utf8.reserve(latin1.size());
	for (unsigned char c : latin1) {
		if (c < 0x80) {
			utf8 += char(c);
		} else {
			// The top two bits go into the lead byte, the low six into the next: 0xE9 becomes 0xC3
			// 0xA9.
			utf8 += char(0xC0 | (c >> 6));
			utf8 += char(0x80 | (c & 0x3F));
		}
	}
	return utf8;
}

std::string Utf8ToLatin1(const std::string& utf8)
{
	std::string latin1;
	latin1.reserve(utf8.size());
	for (size_t i = 0; i < utf8.size();) {
		auto lead = static_cast<unsigned char>(utf8[i]);
		size_t end = i + 1;
		// Takes up to three continuation bytes along with their lead, so a character outside
		// Latin-1 gives a single '?': 0xE2 0x82 0xAC is one step. A stray continuation byte is
		// below 0xC0 and gives its own '?'. Only leads 0xC2 and 0xC3 with exactly one continuation
		// reach U+0080 to U+00FF: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
		while (lead >= 0xC0 && end < utf8.size() && end < i + 4 && (utf8[end] & 0xC0) == 0x80)
			end++;
		if (lead < 0x80)
			latin1 += char(lead);
		else if ((lead == 0xC2 || lead == 0xC3) && end == i + 2)
			latin1 += char(((lead & 0x03) << 6) | (utf8[i + 1] & 0x3F));
		else
			latin1 += '?';
		i = end;
	}
	return latin1;
}

void Copy(int clipboard, std::string text)
{
	TheContext();
	Server::Offer(clipboard, std::move(text));
}

void Paste(int clipboard, size_t limit, std::function<void(std::string)> arrived)
{
	TheContext();
	Reader::Request(clipboard, limit, std::move(arrived));
}

// 1048576 as "1,048,576".
std::string Grouped(size_t number)
{
	std::string digits = std::to_string(number);
	// Working from the right keeps the positions still to come valid: seven digits get commas at
	// 4, then at 1.
	for (size_t at = digits.size(); at > 3; at -= 3)
		digits.insert(at - 3, ",");
	return digits;
}

void RefuseTooLarge(const std::string& where, size_t size, bool atLeast, size_t limit)
{
	BackgroundAlerts::Show("Paste",
		where + " holds " + (atLeast ? "at least " : "") + Grouped(size)
			+ " bytes of text, more than this field takes at once (" + Grouped(limit)
			+ " bytes). Nothing was pasted.");
}

}  // namespace Selections

void KitTestAccess::SetSelectionTimeout(double seconds)
{
	// Zero or a negative number restores the default.
	Selections::sTimeout = seconds > 0 ? seconds : Selections::kDefaultTimeout;
}

int Selections::PasteAsked(int event)
{
	if (event == FL_RELEASE && Fl::event_button() == FL_MIDDLE_MOUSE)
		return 0;
	if (event != FL_KEYBOARD || Fl::event_state(FL_ALT | FL_META))
		return -1;
	bool ctrl = Fl::event_state(FL_CTRL) != 0, shift = Fl::event_state(FL_SHIFT) != 0;
	// Shift is not looked at with Ctrl+V, so Ctrl+Shift+V pastes too, while Ctrl+Shift+Insert does
	// not.
	if ((ctrl && Fl::event_key() == 'v') || (shift && !ctrl && Fl::event_key() == FL_Insert))
		return 1;
	return -1;
}
