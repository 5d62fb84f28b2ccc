/*
 * Starts a program and watches the X root window until a window with the wanted title is mapped.
 * NextEvent bounds each wait by one shared deadline, so other windows' events can't extend it.
 * After a timeout the result still carries the pid, and stopping that process is left to the
 * caller.
 */
#include "MappedWindow.h"

#include <X11/Xlib.h>
#include <poll.h>

#include "Clock.h"
#include "Processes.h"

namespace {

constexpr double kTimeoutMs = 20000;

bool HasTitle(Display* display, Window window, const std::string& title)
{
	char* name = nullptr;
	bool same = XFetchName(display, window, &name) && name != nullptr && title == name;
	if (name != nullptr)
		XFree(name);
	return same;
}

// The next event, or false when none came before the deadline.
bool NextEvent(Display* display, XEvent* event, double deadline)
{
	while (XPending(display) == 0) {
		pollfd ready = {ConnectionNumber(display), POLLIN, 0};
		int left = int(deadline - MonotonicMs());
		if (left <= 0 || poll(&ready, 1, left) <= 0)
			return false;
	}
	XNextEvent(display, event);
	return true;
}

}  // namespace

StartedProgram StartUntilMapped(const std::vector<std::string>& command, const std::string& title,
	const std::map<std::string, std::string>& environment, int input)
{
	StartedProgram started;
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		return started;
	// Events are asked for, and the request synced to the server, before the program is spawned;
	// otherwise a quick program could map its window unseen.
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	XSync(display, False);
	started.startedAt = MonotonicMs();
	started.pid = Spawn(command, environment, input);
	double deadline = started.startedAt + kTimeoutMs;
	XEvent event;
	while (started.pid > 0 && MonotonicMs() < deadline && NextEvent(display, &event, deadline)) {
		if (event.type == MapNotify && HasTitle(display, event.xmap.window, title)) {
			started.mappedAfter = MonotonicMs() - started.startedAt;
			break;
		}
	}
	XCloseDisplay(display);
	return started;
}
