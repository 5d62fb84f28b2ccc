// Serving what the kit offers as a selection. A text that fits in one X request is
// written at once; a longer one goes by INCR: the reader deletes the property, we
// write the next chunk, until a chunk of no bytes ends it. Each transfer keeps its own
// reference to the text, so a new copy never changes a transfer under way.
#include <FL/Fl.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "SelectionParts.h"

namespace Selections::Server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kLargestChunk = 1024 * 1024;
constexpr size_t kRequestHeader = 64;  // a property request's own bytes, with room to spare
constexpr double kSweepSeconds = 1.0;

struct Offering {
	std::shared_ptr<const std::string> text;
	Time since = CurrentTime;
};

struct Transfer {
	Window requestor;
	Atom property;
	Atom type;
	std::shared_ptr<const std::string> bytes;
	size_t sent = 0;
	Clock::time_point lastProgress;
};

// A reader's window whose property changes we asked to hear of, with what we heard
// of before, given back when its last transfer ends.
struct Watched {
	Window window;
	long formerMask;
};

Offering sOffers[2];
std::vector<Transfer> sTransfers;
std::vector<Watched> sWatched;

size_t OneRequestBytes()
{
	return TheContext().largestRequest - kRequestHeader;
}

bool Watch(Window window)
{
	if (std::any_of(sWatched.begin(), sWatched.end(),
			[&](const Watched& w) { return w.window == window; }))
		return true;
	Context& context = TheContext();
	XWindowAttributes attributes;
	if (XGetWindowAttributes(context.display, window, &attributes) == 0)
		return false;
	XSelectInput(context.display, window,
		attributes.your_event_mask | PropertyChangeMask | StructureNotifyMask);
	sWatched.push_back({window, attributes.your_event_mask});
	return true;
}

void Unwatch(Window window, bool gone)
{
	if (std::any_of(sTransfers.begin(), sTransfers.end(),
			[&](const Transfer& t) { return t.requestor == window; }))
		return;
	auto found = std::find_if(sWatched.begin(), sWatched.end(),
		[&](const Watched& w) { return w.window == window; });
	if (found == sWatched.end())
		return;
	if (!gone)
		XSelectInput(TheContext().display, window, found->formerMask);
	sWatched.erase(found);
}

void EndTransfer(std::vector<Transfer>::iterator transfer, bool gone = false)
{
	Window requestor = transfer->requestor;
	sTransfers.erase(transfer);
	Unwatch(requestor, gone);
}

// Transfers whose reader stopped taking chunks are given up.
void Sweep(void*)
{
	auto now = Clock::now();
	auto timeout = std::chrono::duration<double>(Timeout());
	for (auto it = sTransfers.begin(); it != sTransfers.end();) {
		if (now - it->lastProgress > timeout) {
			EndTransfer(it);
			it = sTransfers.begin();
		} else {
			++it;
		}
	}
	if (!sTransfers.empty())
		Fl::repeat_timeout(kSweepSeconds, Sweep);
}

void StartIncremental(Window requestor, Atom property, Atom type,
	std::shared_ptr<const std::string> bytes)
{
	auto same = std::find_if(sTransfers.begin(), sTransfers.end(),
		[&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
	if (same != sTransfers.end())
		sTransfers.erase(same);
	long size = long(std::min<size_t>(bytes->size(), size_t(std::numeric_limits<long>::max())));
	Context& context = TheContext();
	XChangeProperty(context.display, requestor, property, context.atoms.incr, 32, PropModeReplace,
		reinterpret_cast<unsigned char*>(&size), 1);
	sTransfers.push_back({requestor, property, type, std::move(bytes), 0, Clock::now()});
	if (!Fl::has_timeout(Sweep))
		Fl::add_timeout(kSweepSeconds, Sweep);
}

bool SendText(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> bytes)
{
	Context& context = TheContext();
	if (bytes->size() <= OneRequestBytes()) {
		XChangeProperty(context.display, requestor, property, type, 8, PropModeReplace,
			reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()));
		return true;
	}
	if (!Watch(requestor))
		return false;
	StartIncremental(requestor, property, type, std::move(bytes));
	return true;
}

// Writes what the target asks for into the requestor's property; false to refuse.
bool Convert(const XSelectionRequestEvent& request, Atom property, const Offering& offer)
{
	Context& context = TheContext();
	const Atoms& atoms = context.atoms;
	if (request.target == atoms.targets) {
		Atom targets[] = {atoms.targets, atoms.timestamp, atoms.utf8, atoms.string, atoms.text};
		XChangeProperty(context.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<unsigned char*>(targets), 5);
		return true;
	}
	if (request.target == atoms.timestamp) {
		long since = long(offer.since);
		XChangeProperty(context.display, request.requestor, property, XA_INTEGER, 32,
			PropModeReplace, reinterpret_cast<unsigned char*>(&since), 1);
		return true;
	}
	if (request.target == atoms.utf8 || request.target == atoms.text)
		return SendText(request.requestor, property, atoms.utf8, offer.text);
	if (request.target == atoms.string) {
		auto latin1 = std::make_shared<const std::string>(Utf8ToLatin1(*offer.text));
		return SendText(request.requestor, property, atoms.string, std::move(latin1));
	}
	return false;
}

bool AskedWhileOurs(Time asked, const Offering& offer)
{
	return offer.text
		&& (asked == CurrentTime || offer.since == CurrentTime || asked >= offer.since);
}

}  // namespace

void Offer(int clipboard, std::string text)
{
	Context& context = TheContext();
	Atom selection = context.Selection(clipboard);
	Time now = Context::EventTime();
	XSetSelectionOwner(context.display, selection, context.window, now);
	if (XGetSelectionOwner(context.display, selection) != context.window)
		return;  // a newer owner came after the event that made this copy
	sOffers[clipboard ? 1 : 0] = {std::make_shared<const std::string>(std::move(text)), now};
}

std::shared_ptr<const std::string> Offered(int clipboard)
{
	return sOffers[clipboard ? 1 : 0].text;
}

void Answer(const XSelectionRequestEvent& request)
{
	Context& context = TheContext();
	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.display = context.display;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	reply.property = None;
	// Readers that predate ICCCM name no property: the target is the property then.
	Atom property = request.property != None ? request.property : request.target;
	int index = context.Index(request.selection);
	if (index >= 0 && AskedWhileOurs(request.time, sOffers[index])
		&& Convert(request, property, sOffers[index]))
		reply.property = property;
	XSendEvent(context.display, request.requestor, False, NoEventMask,
		reinterpret_cast<XEvent*>(&reply));
	XFlush(context.display);
}

void Lost(Atom selection)
{
	int index = TheContext().Index(selection);
	if (index >= 0)
		sOffers[index] = {};
}

bool PropertyChanged(const XPropertyEvent& event)
{
	if (event.state != PropertyDelete)
		return false;
	auto transfer = std::find_if(sTransfers.begin(), sTransfers.end(),
		[&](const Transfer& t) { return t.requestor == event.window && t.property == event.atom; });
	if (transfer == sTransfers.end())
		return false;
	size_t length =
		std::min({transfer->bytes->size() - transfer->sent, kLargestChunk, OneRequestBytes()});
	Context& context = TheContext();
	XChangeProperty(context.display, transfer->requestor, transfer->property, transfer->type, 8,
		PropModeReplace,
		reinterpret_cast<const unsigned char*>(transfer->bytes->data() + transfer->sent),
		int(length));
	XFlush(context.display);
	transfer->sent += length;
	transfer->lastProgress = Clock::now();
	if (length == 0)
		EndTransfer(transfer);  // the empty chunk that ends it is written
	return true;
}

void WindowGone(Window window)
{
	for (auto it = sTransfers.begin(); it != sTransfers.end();) {
		if (it->requestor == window) {
			EndTransfer(it, true);
			it = sTransfers.begin();
		} else {
			++it;
		}
	}
}

}  // namespace Selections::Server
