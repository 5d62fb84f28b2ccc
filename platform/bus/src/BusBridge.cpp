#include "BusBridge.h"

#include <unistd.h>

#include <atomic>
#include <unordered_map>

#include "KitTestAccess.h"

#include "BusMessage.h"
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

const char* const kObjectPath = "/app";
const char* const kInterface = "kit.Messenger";

struct BridgeState {
	BusTargets targets;
	uid_t user;
	std::unordered_map<std::string, bool> senders;  // unique name -> same user
	OutsideLimits limits;
};

bool FromSameUser(sd_bus_message* call, BridgeState* state)
{
	const char* sender = sd_bus_message_get_sender(call);
	if (sender == nullptr)
		return false;
	auto known = state->senders.find(sender);
	if (known != state->senders.end())
		return known->second;
	sd_bus_creds* creds = nullptr;
	uid_t user = uid_t(-1);
	bool same = sd_bus_query_sender_creds(call, SD_BUS_CREDS_EUID, &creds) >= 0
		&& sd_bus_creds_get_euid(creds, &user) >= 0 && user == state->user;
	sd_bus_creds_unref(creds);
	state->senders[sender] = same;
	return same;
}

int Refuse(sd_bus_error* error, const char* name, const std::string& text)
{
	return sd_bus_error_set(error, name, text.c_str());
}

int Post(sd_bus_message* call, void* data, sd_bus_error* error, bool toWindow)
{
	auto* state = static_cast<BridgeState*>(data);
	if (!FromSameUser(call, state))
		return Refuse(error, "kit.Error.AccessDenied",
			"only the user running the program may post");
	int32_t window = -1;
	if (toWindow && sd_bus_message_read_basic(call, 'i', &window) <= 0)
		return Refuse(error, SD_BUS_ERROR_INVALID_ARGS, "the window must be an int32");
	BMessage message;
	std::string reason;
	if (!ReadPostedMessage(call, &message, &reason))
		return Refuse(error, SD_BUS_ERROR_INVALID_ARGS, reason);
	if (!state->limits.Admit(toWindow, &message, &reason))
		return Refuse(error, "kit.Error.LimitReached", reason);
	status_t posted = toWindow ? state->targets.postToWindow(window, message)
							   : state->targets.postToApplication(message);
	if (posted == B_BAD_INDEX)
		return Refuse(error, "kit.Error.NoSuchWindow", "no window " + std::to_string(window));
	if (posted == B_WOULD_BLOCK)
		return Refuse(error, "kit.Error.QueueFull",
			"at most " + std::to_string(kMostQueuedOutsideMessages)
				+ " outside messages, with at most " + std::to_string(kMostQueuedOutsideBytes >> 20)
				+ " MiB of fields, wait in one queue");
	if (posted != B_OK)
		return Refuse(error, "kit.Error.Quitting", "the application is quitting");
	return sd_bus_reply_method_return(call, "");
}

int PostToApplication(sd_bus_message* call, void* data, sd_bus_error* error)
{
	return Post(call, data, error, false);
}

int PostToWindow(sd_bus_message* call, void* data, sd_bus_error* error)
{
	return Post(call, data, error, true);
}

const sd_bus_vtable kVtable[] = {
	SD_BUS_VTABLE_START(0),
	SD_BUS_METHOD("PostToApplication", "ua{ss}", "", PostToApplication, SD_BUS_VTABLE_UNPRIVILEGED),
	SD_BUS_METHOD("PostToWindow", "iua{ss}", "", PostToWindow, SD_BUS_VTABLE_UNPRIVILEGED),
	SD_BUS_VTABLE_END,
};

}  // namespace

std::unique_ptr<BusBridge> BusBridge::Start(BusTargets targets, const char* signature,
	std::vector<outside_post_limit> limits)
{
	std::unique_ptr<BusBridge> bridge(new BusBridge);
	std::string name = BusNameForSignature(signature);
	bridge->fInstanceName = name + ".pid" + std::to_string(getpid());
	bridge->fThread = std::make_unique<BusThread>();
	// Connecting takes round trips to the bus; the program need not wait for them.
	bool started = bridge->fThread->Start("bus bridge",
		[raw = bridge.get(), targets = std::move(targets), name, limits = std::move(limits)](
			BusThread& thread) {
			BridgeState state{targets, Owner(), {}, OutsideLimits(limits)};
			if (raw->Connect(name, &state))
				thread.ProcessUntil(raw->fBus, [] { return false; });
			if (raw->fBus != nullptr)
				sd_bus_flush_close_unref(raw->fBus);
			raw->fBus = nullptr;
		});
	return started ? std::move(bridge) : nullptr;
}

bool BusBridge::Connect(const std::string& sharedName, void* state)
{
	if (sd_bus_open_user(&fBus) < 0) {
		fBus = nullptr;
		return false;
	}
	if (sd_bus_add_object_vtable(fBus, nullptr, kObjectPath, kInterface, kVtable, state) < 0
		|| sd_bus_request_name(fBus, fInstanceName.c_str(), 0) < 0)
		return false;
	// Another instance may hold the shared name; this one waits in line for it.
	sd_bus_request_name(fBus, sharedName.c_str(), SD_BUS_NAME_QUEUE);
	return true;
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
