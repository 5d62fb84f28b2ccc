/*
 * Plays the other programs in X selection transfers, either by running xclip or by speaking the
 * protocol through Xlib. ClipOwner writes the bytes to a temporary file and keeps an xclip child
 * alive on it, and ReadWithXclip collects what another xclip prints. SelectionPeer asks for
 * selections on its own connection and can also take one without serving it. Its stalling owner
 * runs in a thread with a second connection, which the destructor stops through an atomic flag.
 * Waits are bounded by steady-clock deadlines.
 */
#include "SelectionPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Spawn.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only the two short names are translated; another name is used as the atom's name as it stands,
// and False creates the atom if the server lacks it.
Atom Named(Display* display, const std::string& name)
{
	return XInternAtom(display,
		name == "clipboard"     ? "CLIPBOARD"
			: name == "primary" ? "PRIMARY"
								: name.c_str(),
		False);
}

std::string NameOf(Display* display, Atom atom)
{
	// None is not a valid atom, so asking the server for its name would raise an X error; it is
	// also the type reported for a property that does not exist.
	if (atom == None)
		return "";
	char* name = XGetAtomName(display, atom);
	std::string text = name != nullptr ? name : "";
	XFree(name);
	return text;
}

Window MakeWindow(Display* display)
{
	XSetWindowAttributes attributes = {};
	attributes.event_mask = PropertyChangeMask;
	// An InputOnly window must have depth 0 and border 0. It is never mapped, yet it can own a
	// selection and receive properties.
	return XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly,
		CopyFromParent, CWEventMask, &attributes);
}

// Waits for a SelectionNotify to the window, or gives up at the deadline.
bool WaitForNotify(Display* display, Window window, XEvent* event, Clock::time_point deadline)
{
	while (Clock::now() < deadline) {
		// The queue is checked before the poll, since an event Xlib has already read no longer
		// makes the socket readable. The 10 ms limit on the poll keeps the deadline in force.
		if (XCheckTypedWindowEvent(display, window, SelectionNotify, event))
			return true;
		pollfd fd = {ConnectionNumber(display), POLLIN, 0};
		poll(&fd, 1, 10);
	}
	return false;
}

}  // namespace

ClipOwner::ClipOwner(const std::string& selection, const std::string& bytes) : fSelection(selection)
{
	char name[] = "/tmp/zembrik-clip-XXXXXX";
	int fd = mkstemp(name);
	// Without a file no xclip is started: fPid stays -1, and Ready then returns false.
	if (fd < 0)
		return;
	fFile = name;
	for (size_t at = 0; at < bytes.size();) {
		// write may take only a part of the bytes, so the loop goes on from where it stopped.
		ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
		if (written <= 0)
			break;
		at += size_t(written);
	}
	close(fd);
	// -quiet keeps xclip in the foreground, so that it is ours to end.
	const char* argv[] = {"xclip", "-quiet", "-selection", selection.c_str(), "-i", fFile.c_str(),
		nullptr};
	UnblockedSignals unblocked;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	if (posix_spawnp(&fPid, "xclip", &actions, unblocked.Attributes(), const_cast<char**>(argv),
			environ)
		!= 0)
		fPid = -1;
	posix_spawn_file_actions_destroy(&actions);
}

ClipOwner::~ClipOwner()
{
	if (fPid > 0) {
		kill(fPid, SIGTERM);
		// Reaps the child, so that no zombie stays behind and xclip is gone before its file is
		// removed.
		waitpid(fPid, nullptr, 0);
	}
	if (!fFile.empty())
		unlink(fFile.c_str());
}

bool ClipOwner::Ready(int timeoutMs)
{
	if (fPid <= 0)
		return false;
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		return false;
	Atom selection = Named(display, fSelection);
	auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	bool ready = false;
	// xclip's window is the newest owner: wait until the owner is a window that answers
	// as xclip does, with TARGETS.
	while (!ready && Clock::now() < deadline) {
		Window owner = XGetSelectionOwner(display, selection);
		if (owner != None) {
			XWindowAttributes attributes;
			// Judged by the window's attributes alone, with no request sent. The windows made by
			// MakeWindow are InputOnly, so a SelectionPeer that still holds the selection does not
			// count as xclip.
			ready = XGetWindowAttributes(display, owner, &attributes) != 0
				&& attributes.c_class == InputOutput && attributes.map_state == IsUnmapped
				&& attributes.width == 1;
		}
		if (!ready)
			usleep(10000);
	}
	XCloseDisplay(display);
	return ready;
}

std::string ReadWithXclip(const std::string& selection, const std::string& target, int timeoutMs)
{
	const char* argv[] = {"xclip", "-selection", selection.c_str(), "-o", "-t", target.c_str(),
		nullptr};
	SpawnedProcess process = SpawnWithOutput(const_cast<char**>(argv), environ, false);
	if (process.pid < 0)
		return "";
	// A wide pipe read in large pieces: a copy of hundreds of MiB otherwise costs xclip
	// and the reader a switch each 64 KiB.
	fcntl(process.output, F_SETPIPE_SZ, 1 << 20);
	std::string bytes;
	auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	std::vector<char> buffer(1 << 20);
	bool ended = false;
	while (!ended && Clock::now() < deadline) {
		pollfd fd = {process.output, POLLIN, 0};
		// Waits at most 100 ms at a time, so that the deadline is looked at even when xclip prints
		// nothing.
		if (poll(&fd, 1, 100) <= 0)
			continue;
		ssize_t got = read(process.output, buffer.data(), buffer.size());
		if (got <= 0)
			ended = true;
		else
			bytes.append(buffer.data(), size_t(got));
	}
	close(process.output);
	// On a time-out the partial bytes are dropped, so that a cut copy cannot pass for a whole one.
	if (!ended) {
		kill(process.pid, SIGTERM);
		bytes.clear();
	}
	waitpid(process.pid, nullptr, 0);
	return bytes;
}

// fDisplay is declared before fWindow and so is initialised first; MakeWindow depends on that
// order.
SelectionPeer::SelectionPeer() : fDisplay(XOpenDisplay(nullptr)), fWindow(MakeWindow(fDisplay))
{
}

SelectionPeer::~SelectionPeer()
{
	// Stall looks at the flag between polls of 10 ms. The thread must be joined before the members
	// go, as it reads fStop and a joinable std::thread may not be destroyed.
	fStop = true;
	if (fServing.joinable())
		fServing.join();
	XDestroyWindow(fDisplay, fWindow);
	XCloseDisplay(fDisplay);
}

SelectionPeer::Answer SelectionPeer::Ask(const std::string& selection, const std::string& target,
	int timeoutMs)
{
	Answer answer;
	Atom property = XInternAtom(fDisplay, "PEER_ANSWER", False);
	XConvertSelection(fDisplay, Named(fDisplay, selection),
		XInternAtom(fDisplay, target.c_str(), False), property, fWindow, CurrentTime);
	XFlush(fDisplay);
	XEvent event;
	// A property of None means that nobody owns the selection or that the owner refused the
	// target; both give the same empty answer as a time-out.
	if (!WaitForNotify(fDisplay, fWindow, &event,
			Clock::now() + std::chrono::milliseconds(timeoutMs))
		|| event.xselection.property == None)
		return answer;
	answer.answered = true;
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	// The length counts 32-bit units, so up to 64 MiB come back. True deletes the property once it
	// is read to its end, which for an INCR answer tells the owner to send its first chunk.
	XGetWindowProperty(fDisplay, fWindow, property, 0, 1 << 24, True, AnyPropertyType, &type,
		&format, &count, &after, &data);
	answer.type = NameOf(fDisplay, type);
	if (data != nullptr && format == 8)
		answer.bytes.assign(reinterpret_cast<char*>(data), count);
	// Xlib hands format 32 items over as longs, whatever the size of a long; each is taken as an
	// atom and its name written on a line.
	if (data != nullptr && format == 32) {
		for (unsigned long i = 0; i < count; i++)
			answer.bytes += NameOf(fDisplay, Atom(reinterpret_cast<long*>(data)[i])) + "\n";
	}
	XFree(data);
	return answer;
}

std::vector<std::string> SelectionPeer::Targets(const std::string& selection)
{
	Answer answer = Ask(selection, "TARGETS");
	std::vector<std::string> names;
	// Ask ends each atom name with a newline: for "A\nB\n" the position goes from 0 to 2 to 4, the
	// end, and gives "A" and "B".
	for (size_t at = 0; at < answer.bytes.size();) {
		size_t end = answer.bytes.find('\n', at);
		names.push_back(answer.bytes.substr(at, end - at));
		at = end + 1;
	}
	return names;
}

void SelectionPeer::HoldSilently(const std::string& selection)
{
	XSetSelectionOwner(fDisplay, Named(fDisplay, selection), fWindow, CurrentTime);
	// The server has handled the change of owner when this returns. Requests that arrive later
	// stay unread in fDisplay's queue.
	XSync(fDisplay, False);
}

bool SelectionPeer::WaitForAnotherOwner(const std::string& selection, int timeoutMs)
{
	Atom atom = Named(fDisplay, selection);
	auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	while (Clock::now() < deadline) {
		Window owner = XGetSelectionOwner(fDisplay, atom);
		if (owner != None && owner != fWindow)
			return true;
		usleep(5000);
	}
	return false;
}

void SelectionPeer::HoldAndStall(const std::string& selection, long size)
{
	// Taking the selection with fWindow first makes the wait below meaningful: an owner from
	// before would otherwise end it at once. Call this once per object, since a thread that is
	// still joinable cannot be assigned over.
	HoldSilently(selection);
	fServing = std::thread([this, selection, size] { Stall(selection, size); });
	WaitForAnotherOwner(selection);  // the stalling owner
}

// On a connection of its own: the test's thread keeps fDisplay.
void SelectionPeer::Stall(const std::string& selection, long size)
{
	Display* display = XOpenDisplay(nullptr);
	Window owner = MakeWindow(display);
	XSetSelectionOwner(display, Named(display, selection), owner, CurrentTime);
	XSync(display, False);
	Atom incr = XInternAtom(display, "INCR", False);
	while (!fStop) {
		XEvent event;
		if (!XCheckTypedEvent(display, SelectionRequest, &event)) {
			pollfd fd = {ConnectionNumber(display), POLLIN, 0};
			poll(&fd, 1, 10);
			continue;
		}
		const XSelectionRequestEvent& request = event.xselectionrequest;
		// The start of an INCR transfer is a property of type INCR with one format 32 item, the
		// size. Xlib reads such an item from a long, which is why size is one.
		XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
			reinterpret_cast<const unsigned char*>(&size), 1);
		// The reply repeats the request's fields, so that the reader can match it to what it asked
		// for.
		XSelectionEvent reply = {};
		reply.type = SelectionNotify;
		reply.requestor = request.requestor;
		reply.selection = request.selection;
		reply.target = request.target;
		reply.property = request.property;
		reply.time = request.time;
		XSendEvent(display, request.requestor, False, NoEventMask,
			reinterpret_cast<XEvent*>(&reply));
		XFlush(display);
	}
	XDestroyWindow(display, owner);
	XCloseDisplay(display);
}
