// Whether assistive technology is on, as the desktop's accessibility bus launcher says:
// org.a11y.Status IsEnabled (the desktop's accessibility switch) or ScreenReaderEnabled,
// on org.a11y.Bus. The launcher is never started for this: without one, it is off until
// one appears and says otherwise.
#include "AccessibilityStatus.h"

#include <string>

#include "BusLoop.h"

namespace {

const char* const kLauncher = "org.a11y.Bus";
const char* const kLauncherPath = "/org/a11y/bus";
const char* const kStatus = "org.a11y.Status";
constexpr uint64_t kCallTimeoutUsec = 2 * 1000 * 1000;

// One boolean property of the launcher; false when there is no launcher.
bool ReadFlag(sd_bus* bus, const char* property)
{
	sd_bus_message* call = nullptr;
	sd_bus_message* reply = nullptr;
	int value = 0;
	if (sd_bus_message_new_method_call(bus, &call, kLauncher, kLauncherPath,
			"org.freedesktop.DBus.Properties", "Get")
			>= 0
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
	return 0;
}

// The launcher's properties changing, and a launcher appearing.
bool WatchLauncher(sd_bus* bus, bool* changed)
{
	std::string properties = std::string("type='signal',path='") + kLauncherPath
		+ "',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',arg0='"
		+ kStatus + "'";
	std::string owner = std::string("type='signal',sender='org.freedesktop.DBus',"
									"member='NameOwnerChanged',arg0='")
		+ kLauncher + "'";
	return sd_bus_add_match(bus, nullptr, properties.c_str(), NoteChange, changed) >= 0
		&& sd_bus_add_match(bus, nullptr, owner.c_str(), NoteChange, changed) >= 0;
}

}  // namespace

bool WaitForAccessibility(int stopFd)
{
	sd_bus* bus = nullptr;
	if (sd_bus_open_user(&bus) < 0)
		return false;
	bool changed = false;
	bool on = WatchLauncher(bus, &changed) && IsOn(bus);
	if (!on) {
		on = ProcessUntil(bus, stopFd, [&] {
			if (!changed)
				return false;
			changed = false;
			return IsOn(bus);
		});
	}
	sd_bus_flush_close_unref(bus);
	return on;
}
