// The bridge's side on the bus: object "/app", interface "kit.Messenger", and the names.
// It checks the caller and the arguments; the kit posts, or says why it would not.
#include "BridgeService.h"

#include <unordered_map>

#include "BusLoop.h"
#include "BusMessage.h"

namespace {

const char* const kObjectPath = "/app";
const char* const kInterface = "kit.Messenger";

// Given to sd-bus as the handlers' data pointer and holding the setup by reference, so both must
// outlive the connection. Handlers run inside ProcessUntil on one thread, hence no lock.
struct BridgeState {
	const BusBridgeSetup& setup;
	std::unordered_map<std::string, bool> senders;  // unique name -> same user
};

// Asks the bus for a sender's effective user id once and then answers from the map, failures
// included. A bus doesn't give a unique name to a second connection, so an entry stays true for
// its name.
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
		&& sd_bus_creds_get_euid(creds, &user) >= 0 && user == state->setup.user;
	sd_bus_creds_unref(creds);
	state->senders[sender] = same;
	return same;
}

// sd-bus copies both strings into the error, so a temporary text will do; the negative result
// makes it the call's error reply.
int Refuse(sd_bus_error* error, const char* name, const std::string& text)
{
	return sd_bus_error_set(error, name, text.c_str());
}

// Arguments are read in wire order, so the window has to be taken before ReadPostedMessage, which
// expects the code next and nothing after the fields.
int Post(sd_bus_message* call, void* data, sd_bus_error* error, bool toWindow)
{
	auto* state = static_cast<BridgeState*>(data);
	if (!FromSameUser(call, state))
		return Refuse(error, "kit.Error.AccessDenied",
			"only the user running the program may post");
	int32_t window = -1;
	if (toWindow && sd_bus_message_read_basic(call, 'i', &window) <= 0)
		return Refuse(error, SD_BUS_ERROR_INVALID_ARGS, "the window must be an int32");
	PostedMessage message;
	std::string reason;
	if (!ReadPostedMessage(call, &message, &reason))
		return Refuse(error, SD_BUS_ERROR_INVALID_ARGS, reason);
	PostRefusal refusal = state->setup.post(toWindow, window, message);
	if (!refusal.name.empty())
		return Refuse(error, refusal.name.c_str(), refusal.text);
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

// The unprivileged flag turns off sd-bus's own privilege check, which leaves the decision to
// FromSameUser.
const sd_bus_vtable kVtable[] = {
	SD_BUS_VTABLE_START(0),
	SD_BUS_METHOD("PostToApplication", "ua{ss}", "", PostToApplication, SD_BUS_VTABLE_UNPRIVILEGED),
	SD_BUS_METHOD("PostToWindow", "iua{ss}", "", PostToWindow, SD_BUS_VTABLE_UNPRIVILEGED),
	SD_BUS_VTABLE_END,
};

// The object is there before the names, so whoever sees a name can call it. Failing to get the
// shared name doesn't end the bridge.
bool Connect(sd_bus* bus, BridgeState* state)
{
	if (sd_bus_add_object_vtable(bus, nullptr, kObjectPath, kInterface, kVtable, state) < 0
		|| sd_bus_request_name(bus, state->setup.instanceName.c_str(), 0) < 0)
		return false;
	// Another instance may hold the shared name; this one waits in line for it.
	sd_bus_request_name(bus, state->setup.sharedName.c_str(), SD_BUS_NAME_QUEUE);
	return true;
}

}  // namespace

void ServeBridge(int stopFd, const BusBridgeSetup& setup)
{
	sd_bus* bus = nullptr;
	if (sd_bus_open_user(&bus) < 0)
		return;
	BridgeState state{setup, {}};
	// Never done by itself: this ends on stopFd or a failed connection.
	if (Connect(bus, &state))
		ProcessUntil(bus, stopFd, [] { return false; });
	sd_bus_flush_close_unref(bus);
}
