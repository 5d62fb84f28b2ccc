// Messages from outside: the application on the D-Bus session bus.
//
// Bus names: the one derived from the signature ("application/x-vnd.Zembrik" gives
// "x_vnd.Zembrik"), taken by the first instance and passed on when it quits, and
// "<that>.pid<process id>", which names each instance. Object "/app", interface
// "kit.Messenger":
//   PostToApplication(u code, a{ss} fields)
//   PostToWindow(i window, u code, a{ss} fields)   window as WindowAt counts it
// A call is posted to the looper exactly as a message posted inside the program, and
// answered once it is queued. Callers must run as the same user.
//
// The bridge has a thread of its own; it only reads the bus and posts messages. The
// bus itself is reached through the bus add-on, which that thread loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "OutsidePostLimit.h"

class BusThread;

// Where the bridge delivers what it reads. Each returns the post's result: B_OK,
// B_BAD_INDEX for no such window, anything else while the application quits.
struct BusTargets {
	std::function<status_t(const BMessage&)> postToApplication;
	std::function<status_t(int32 window, const BMessage&)> postToWindow;
};

class BusBridge {
public:
	// Connects on the bridge's own thread; without a session bus that thread just ends
	// and nothing is printed anywhere (without the add-on, standard error says so once).
	// Posts of the limited kinds beyond their limit are refused; other posts are not
	// counted.
	static std::unique_ptr<BusBridge> Start(BusTargets targets, const char* signature,
		std::vector<outside_post_limit> limits);
	~BusBridge();
	BusBridge(const BusBridge&) = delete;
	BusBridge& operator=(const BusBridge&) = delete;

private:
	BusBridge() = default;

	std::unique_ptr<BusThread> fThread;
};
