// What the kit and its bus add-on (libzembrik-bus.so: sd-bus and the libraries it links)
// say to each other. The add-on speaks D-Bus and nothing else: it knows no kit object,
// so the kit keeps its messages, limits and windows, and the add-on hands it plain data.
// The add-on's one symbol gives the table.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A call's message code and string fields, in the order the caller gave them.
struct PostedMessage {
	uint32_t code = 0;
	std::vector<std::pair<std::string, std::string>> fields;
};

// Why the kit refused a post: a D-Bus error name and its text; an empty name: posted.
struct PostRefusal {
	std::string name;
	std::string text;
};

struct BusBridgeSetup {
	std::string sharedName;
	std::string instanceName;
	uid_t user;  // only callers running as this user may post
	// On the bridge's thread; window is -1 for a post to the application.
	std::function<PostRefusal(bool toWindow, int32_t window, const PostedMessage& message)> post;
};

struct BusAddOnCalls {
	// Serves the bridge on the calling thread until stopFd becomes readable or the
	// connection fails; returns at once without a session bus.
	void (*serveBridge)(int stopFd, const BusBridgeSetup& setup);
	// Until the desktop says assistive technology is on (true), or stopFd becomes
	// readable, or there is no session bus (false).
	bool (*waitForAccessibility)(int stopFd);
};

#define ZEMBRIK_BUS_ADD_ON_FILE "libzembrik-bus.so"
#define ZEMBRIK_BUS_ADD_ON_ENTRY "ZembrikBusAddOn"

extern "C" const BusAddOnCalls* ZembrikBusAddOn();
