#include "BusBridge.h"

#include <unistd.h>

#include <atomic>
#include <cctype>

#include "KitTestAccess.h"

#include "BusAddOn.h"
#include "BusThread.h"
#include "OutsideLimits.h"
#include "OutsideOrigin.h"

namespace {

// A test may make the bridge believe it runs as another user; -1: it doesn't.
std::atomic<long> sPretendedOwner{-1};

uid_t Owner()
{
	long pretended = sPretendedOwner;
	return pretended >= 0 ? uid_t(pretended) : geteuid();
}

// What the kit answers a post the add-on has read and checked.
PostRefusal Deliver(const BusTargets& targets, OutsideLimits& limits, bool toWindow, int32 window,
	const PostedMessage& posted)
{
	BMessage message(posted.code);
	for (const auto& field : posted.fields)
		message.AddString(field.first.c_str(), field.second);
	std::string reason;
	if (!limits.Admit(toWindow, &message, &reason))
		return {"kit.Error.LimitReached", reason};
	status_t result =
		toWindow ? targets.postToWindow(window, message) : targets.postToApplication(message);
	if (result == B_OK)
		return {};
	if (result == B_BAD_INDEX)
		return {"kit.Error.NoSuchWindow", "no window " + std::to_string(window)};
	if (result == B_WOULD_BLOCK)
		return {"kit.Error.QueueFull",
			"at most " + std::to_string(kMostQueuedOutsideMessages)
				+ " outside messages, with at most " + std::to_string(kMostQueuedOutsideBytes >> 20)
				+ " MiB of fields, wait in one queue"};
	return {"kit.Error.Quitting", "the application is quitting"};
}

// The bus name under which an application with this signature is reached:
// "application/x-vnd.Zembrik" gives "x_vnd.Zembrik".
std::string BusNameForSignature(const char* signature)
{
	std::string text = signature != nullptr ? signature : "";
	size_t slash = text.find('/');
	if (slash != std::string::npos)
		text = text.substr(slash + 1);
	std::vector<std::string> elements(1);
	for (char c : text) {
		if (c == '.') {
			elements.emplace_back();
			continue;
		}
		bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '_';
		elements.back() += allowed ? c : '_';
	}
	std::string name;
	for (std::string& element : elements) {
		if (element.empty())
			continue;
		if (std::isdigit(static_cast<unsigned char>(element[0])))
			element = "_" + element;
		name += (name.empty() ? "" : ".") + element;
	}
	if (name.find('.') == std::string::npos)
		name = "application." + (name.empty() ? std::string("unnamed") : name);
	return name.substr(0, 255);
}

}  // namespace

std::unique_ptr<BusBridge> BusBridge::Start(BusTargets targets, const char* signature,
	std::vector<outside_post_limit> limits)
{
	std::unique_ptr<BusBridge> bridge(new BusBridge);
	bridge->fThread = std::make_unique<BusThread>();
	BusBridgeSetup setup;
	setup.sharedName = BusNameForSignature(signature);
	setup.instanceName = setup.sharedName + ".pid" + std::to_string(getpid());
	// Loading the add-on and connecting take time; the program need not wait for them.
	bool started = bridge->fThread->Start("bus bridge",
		[setup = std::move(setup), targets = std::move(targets), limits = std::move(limits)](
			BusThread& thread) mutable {
			const BusAddOnCalls* calls = BusAddOn::Calls(thread.StopFd());
			if (calls == nullptr)
				return;
			OutsideLimits counted(limits);
			setup.user = Owner();
			setup.post = [&](bool toWindow, int32_t window, const PostedMessage& message) {
				return Deliver(targets, counted, toWindow, window, message);
			};
			calls->serveBridge(thread.StopFd(), setup);
		});
	return started ? std::move(bridge) : nullptr;
}

BusBridge::~BusBridge()
{
	// Ends the thread, which owns the connection, before anything it uses goes.
	fThread.reset();
}

void KitTestAccess::PretendBusOwnerIs(long user)
{
	sPretendedOwner = user;
}
