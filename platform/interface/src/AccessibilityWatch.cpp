/*
 * Waits on a thread of its own until the desktop's accessibility service reports that it is
 * enabled or that a screen reader is in use, then calls the given function once and ends. The
 * thread subscribes to the service's changes on the user's D-Bus, reads the two flags, and reads
 * them again after each change. The destructor wakes the thread through an eventfd and joins it,
 * so destroying the watch also ends a wait that has not come true.
 */
#include "AccessibilityWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kLauncher = "org.a11y.Bus";
const char* const kLauncherPath = "/org/a11y/bus";
const char* const kStatus = "org.a11y.Status";
// Bounds each property read, and with it how long a launcher that does not answer can hold up the
// destructor's join.
constexpr uint64_t kCallTimeoutUsec = 2 * 1000 * 1000;

// One boolean property of the launcher; false when there is no launcher.
bool ReadFlag(sd_bus* bus, const char* property)
{
	sd_bus_message* call = nullptr;
	sd_bus_message* reply = nullptr;
	int value = 0;
	// The chain stops at the first failure, which leaves value at 0, so a missing launcher reads
	// as off. Auto-start is switched off because merely asking must not launch the service.
	if (sd_bus_message_new_method_call(bus, &call, kLauncher, kLauncherPath,
			"org.freedesktop.DBus.Properties", "Get") >= 0
		&& sd_bus_message_set_auto_start(call, 0) >= 0
		&& sd_bus_message_append(call, "ss", kStatus, property) >= 0
		&& sd_bus_call(bus, call, kCallTimeoutUsec, nullptr, &reply) >= 0
		&& sd_bus_message_read(reply, "v", "b", &value) < 0)
		value = 0;
	sd_bus_message_unref(reply);
	sd_bus_message_unref(call);
	return value != 0;
}

bool IsOn(sd_bus* bus)
{
	return ReadFlag(bus, "IsEnabled") || ReadFlag(bus, "ScreenReaderEnabled");
}

int NoteChange(sd_bus_message*, void* data, sd_bus_error*)
{
	*static_cast<bool*>(data) = true;
	// Zero lets the bus go on offering the message to other handlers.
	return 0;
}

// The launcher's properties changing, and a launcher appearing.
bool WatchLauncher(sd_bus* bus, bool* changed)
{
	// The handlers write through `changed` for as long as the bus lives, so it must outlive the
	// bus.
	std::string properties = std::string("type='signal',path='") + kLauncherPath
		+ "',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',arg0='"
		+ kStatus + "'";
	std::string owner = std::string("type='signal',sender='org.freedesktop.DBus',"
		"member='NameOwnerChanged',arg0='") + kLauncher + "'";
	return sd_bus_add_match(bus, nullptr, properties.c_str(), NoteChange, changed) >= 0
		&& sd_bus_add_match(bus, nullptr, owner.c_str(), NoteChange, changed) >= 0;
}

bool TurnedOff()
{
	const char* off = std::getenv("NO_AT_BRIDGE");
	return off != nullptr && std::strcmp(off, "1") == 0;
}

}  // namespace

std::unique_ptr<AccessibilityWatch> AccessibilityWatch::Start(std::function<void()> turnedOn)
{
	if (TurnedOff())
		return nullptr;
	std::unique_ptr<AccessibilityWatch> watch(new AccessibilityWatch);
	watch->fStopFd = eventfd(0, EFD_CLOEXEC);
	if (watch->fStopFd < 0)
		return nullptr;
	watch->fTurnedOn = std::move(turnedOn);
	// The thread reads fTurnedOn without a lock, so it is set first. The raw pointer stays valid
	// because the destructor joins before the object goes.
	watch->fThread = std::thread([raw = watch.get()] { raw->Run(); });
	return watch;
}

AccessibilityWatch::~AccessibilityWatch()
{
	uint64_t one = 1;
	(void)!write(fStopFd, &one, sizeof one);
	// There is no thread to join when Start gave up because eventfd failed.
	if (fThread.joinable())
		fThread.join();
	close(fStopFd);
}

void AccessibilityWatch::Run()
{
	sd_bus* bus = nullptr;
	if (sd_bus_open_user(&bus) < 0)
		return;
	bool changed = false;
	// Subscribing comes before reading: a change between the two is then still delivered, instead
	// of being lost.
	bool on = WatchLauncher(bus, &changed) && IsOn(bus);
	while (!on) {
		int processed = sd_bus_process(bus, nullptr);
		if (processed < 0)
			break;
		// Checked before the result of processing, so that a noted change is read at once and not
		// left until the next wake-up.
		if (changed) {
			changed = false;
			on = IsOn(bus);
			continue;
		}
		// More messages may be queued already; polling is right only once processing returns 0.
		if (processed > 0)
			continue;
		pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0},
			{fStopFd, POLLIN, 0}};
		if (poll(fds, 2, -1) < 0 && errno != EINTR)
			break;
		// Nobody reads the eventfd, so it stays readable and a stop written before this poll is
		// still seen.
		if (fds[1].revents != 0)
			break;
	}
	sd_bus_flush_close_unref(bus);
	if (on)
		fTurnedOn();
}
