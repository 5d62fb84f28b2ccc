// Reading a selection for a paste, one at a time, the rest queued. We ask for
// UTF8_STRING (STRING, Latin-1, when the owner has no UTF-8) into a property of our
// window; an INCR answer arrives chunk by chunk as the owner writes them. A text over
// the paste's limit is taken to its end and dropped, so that the owner finishes and the
// refusal names its size; an owner that makes no progress for the time-out is given up.
#include <FL/Fl.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <deque>

#include "BackgroundAlerts.h"
#include "SelectionParts.h"
#include "Selections.h"

namespace Selections::Reader {

namespace {

constexpr size_t kMostWaiting = 8;

struct Request {
	int clipboard;
	size_t limit;
	std::function<void(std::string)> arrived;
};

struct Reading {
	bool active = false;
	Request request;
	Atom property = None;
	Atom target = None;
	bool incremental = false;
	bool over = false;  // more than the limit: what comes is counted and dropped
	size_t received = 0;  // bytes the owner sent
	size_t announced = 0;  // the lower bound an INCR answer gives
	bool latin1 = false;
	std::string bytes;
};

struct Property {
	Atom type = None;
	int format = 0;
	size_t size = 0;  // as the server holds it
	std::string bytes;  // read only when no more than asked for
};

std::deque<Request> sWaiting;
Reading sNow;
unsigned sNextProperty = 0;

std::string Where(int clipboard)
{
	return clipboard ? "The clipboard" : "The selection";
}

// Reads the property (when it has at most `most` bytes) and deletes it.
Property Take(Atom name, size_t most)
{
	Context& context = TheContext();
	Property property;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(context.display, context.window, name, 0, 0, False, AnyPropertyType,
			&property.type, &property.format, &count, &after, &data)
		!= Success)
		return property;
	XFree(data);
	property.size = after;
	if (property.size > most || property.type == None) {
		XDeleteProperty(context.display, context.window, name);
		return property;
	}
	data = nullptr;
	if (XGetWindowProperty(context.display, context.window, name, 0, long((after + 3) / 4), True,
			AnyPropertyType, &property.type, &property.format, &count, &after, &data)
		!= Success)
		return property;
	size_t unit = property.format == 32 ? sizeof(long) : property.format == 16 ? sizeof(short) : 1;
	if (data != nullptr)
		property.bytes.assign(reinterpret_cast<char*>(data), count * unit);
	XFree(data);
	return property;
}

void TimedOut(void*);
void StartNext();

void Arm()
{
	Fl::remove_timeout(TimedOut);
	Fl::add_timeout(Timeout(), TimedOut);
}

void Ask(Atom target)
{
	Context& context = TheContext();
	sNow.target = target;
	XConvertSelection(context.display, context.Selection(sNow.request.clipboard), target,
		sNow.property, context.window, Context::EventTime());
	XFlush(context.display);
	Arm();
}

void SayTooLarge(const Reading& reading, bool atLeast)
{
	RefuseTooLarge(Where(reading.request.clipboard), std::max(reading.received, reading.announced),
		atLeast, reading.request.limit);
}

void Finish()
{
	Fl::remove_timeout(TimedOut);
	Reading done = std::move(sNow);
	sNow = Reading();
	if (done.over)
		SayTooLarge(done, false);
	else if (!done.bytes.empty())
		done.request.arrived(done.latin1 ? Latin1ToUtf8(done.bytes) : std::move(done.bytes));
	StartNext();
}

void TimedOut(void*)
{
	if (!sNow.active)
		return;
	XDeleteProperty(TheContext().display, TheContext().window, sNow.property);
	Reading given = std::move(sNow);
	sNow = Reading();
	if (given.over)
		SayTooLarge(given, true);
	else
		BackgroundAlerts::Show("Paste",
			Where(given.request.clipboard)
				+ " did not arrive: the "
				  "program that holds it stopped answering. Nothing was pasted.");
	StartNext();
}

// The kit's own text needs no X: it is handed over at once.
void PasteOwnText(Request& request, const std::string& text)
{
	if (text.size() > request.limit)
		RefuseTooLarge(Where(request.clipboard), text.size(), false, request.limit);
	else if (!text.empty())
		request.arrived(text);
}

void StartNext()
{
	Context& context = TheContext();
	while (!sNow.active && !sWaiting.empty()) {
		Request request = std::move(sWaiting.front());
		sWaiting.pop_front();
		Window owner = XGetSelectionOwner(context.display, context.Selection(request.clipboard));
		auto own = Server::Offered(request.clipboard);
		if (owner == context.window && own) {
			PasteOwnText(request, *own);
			continue;
		}
		if (owner == None)
			continue;  // nothing to paste
		sNow = Reading();
		sNow.active = true;
		sNow.request = std::move(request);
		sNow.property = context.atoms.transfers[sNextProperty++ % 4];
		Ask(context.atoms.utf8);
	}
}

// The answer came whole, or as the start of an INCR transfer.
void Answered()
{
	Context& context = TheContext();
	size_t limit = sNow.request.limit;
	Property answer = Take(sNow.property, std::max<size_t>(limit, 4 * sizeof(long)));
	if (answer.type == context.atoms.incr) {
		// Deleting the property asked for the first chunk.
		sNow.incremental = true;
		if (answer.bytes.size() >= sizeof(long))
			sNow.announced =
				size_t(std::max(0L, *reinterpret_cast<const long*>(answer.bytes.data())));
		sNow.over = sNow.announced > limit;
		Arm();
		return;
	}
	sNow.received = answer.size;
	sNow.over = answer.format == 8 && answer.size > limit;
	if (answer.format == 8 && !sNow.over)
		sNow.bytes = std::move(answer.bytes);
	sNow.latin1 = answer.type == context.atoms.string;
	Finish();
}

}  // namespace

void Request(int clipboard, size_t limit, std::function<void(std::string)> arrived)
{
	if (sWaiting.size() >= kMostWaiting)
		return;  // pasting faster than the owners answer: the last ones are dropped
	sWaiting.push_back({clipboard, limit, std::move(arrived)});
	StartNext();
}

void Notified(const XSelectionEvent& event)
{
	Context& context = TheContext();
	bool ours = sNow.active && event.selection == context.Selection(sNow.request.clipboard)
		&& event.target == sNow.target
		&& (event.property == None || event.property == sNow.property);
	if (!ours) {
		// A late answer to a paste given up.
		if (event.property != None && event.property != sNow.property)
			XDeleteProperty(context.display, context.window, event.property);
		return;
	}
	if (event.property != None)
		Answered();
	else if (sNow.target == context.atoms.utf8)
		Ask(context.atoms.string);
	else
		Finish();
}

bool PropertyChanged(const XPropertyEvent& event)
{
	Context& context = TheContext();
	if (!sNow.active || !sNow.incremental || event.window != context.window
		|| event.atom != sNow.property || event.state != PropertyNewValue)
		return false;
	size_t room = sNow.over ? 0 : sNow.request.limit - sNow.bytes.size();
	Property chunk = Take(sNow.property, room);
	Arm();
	sNow.received += chunk.size;
	if (chunk.size == 0) {
		Finish();  // the empty chunk ends the transfer
	} else if (chunk.size > room) {
		sNow.over = true;
		sNow.bytes = std::string();
	} else if (chunk.format == 8) {
		sNow.bytes += chunk.bytes;
		sNow.latin1 = chunk.type == context.atoms.string;
	}
	return true;
}

}  // namespace Selections::Reader
