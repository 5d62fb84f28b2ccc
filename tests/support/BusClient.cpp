/*
 * Builds method calls for the kit's messenger interface with sd-bus and reports how the receiving
 * program answered. Single posts and raw calls are sent synchronously through one shared helper,
 * which turns a D-Bus error into text and releases the call. A burst instead queues its calls
 * asynchronously and then drives the bus itself until the answers are in. All of them use the one
 * connection opened by the constructor, so callers should check Connected() first.
 */
#include "BusClient.h"

#include <systemd/sd-bus.h>

#include <cstdarg>

#include "KitTestSupport.h"

namespace {

const char* const kPath = "/app";
const char* const kInterface = "kit.Messenger";

// sd-bus reports failure as a negative result. The name and the message may each be absent, so the
// text is "name: message", the name alone, or plain "error".
std::string ErrorText(const sd_bus_error& error, int result)
{
	if (result >= 0)
		return "";
	std::string text = error.name != nullptr ? error.name : "error";
	if (error.message != nullptr)
		text += std::string(": ") + error.message;
	return text;
}

// The first failure is carried in `result`: later fields are then skipped and the container is not
// closed. With no fields an empty array is still written, because the method's signature needs
// one.
int AppendFields(sd_bus_message* call, const Fields& fields)
{
	int result = sd_bus_message_open_container(call, 'a', "{ss}");
	for (const auto& field : fields) {
		if (result >= 0)
			result = sd_bus_message_append(call, "{ss}", field.first.c_str(), field.second.c_str());
	}
	return result < 0 ? result : sd_bus_message_close_container(call);
}

// The arguments must be appended in the order of the signature: the window number, for
// PostToWindow only, then the code, then the fields. The caller owns the returned message; null
// means it could not be created.
sd_bus_message* NewPost(sd_bus* bus, const std::string& destination, int window, uint32_t code,
	const Fields& fields)
{
	sd_bus_message* call = nullptr;
	const char* method = window < 0 ? "PostToApplication" : "PostToWindow";
	if (sd_bus_message_new_method_call(bus, &call, destination.c_str(), kPath, kInterface, method)
		< 0)
		return nullptr;
	if (window >= 0)
		sd_bus_message_append(call, "i", int32_t(window));
	sd_bus_message_append(call, "u", code);
	AppendFields(call, fields);
	return call;
}

// Sends the call, waits for the answer and gives the call back.
std::string CallAndRelease(sd_bus* bus, sd_bus_message* call)
{
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = nullptr;
	// sd-bus takes its timeouts in microseconds, so this is 10 seconds.
	int result = sd_bus_call(bus, call, 10 * 1000000ULL, &error, &reply);
	// The text is copied out before the error is freed, because the error owns its strings.
	std::string text = ErrorText(error, result);
	sd_bus_error_free(&error);
	sd_bus_message_unref(reply);
	sd_bus_message_unref(call);
	return text;
}

}  // namespace

BusClient::BusClient()
{
	if (sd_bus_open_user(&fBus) < 0)
		fBus = nullptr;
}

BusClient::~BusClient()
{
	if (fBus != nullptr)
		sd_bus_flush_close_unref(fBus);
}

bool BusClient::HasName(const std::string& name, int timeoutMs)
{
	return WaitUntil(
		[&] {
			sd_bus_error error = SD_BUS_ERROR_NULL;
			sd_bus_message* reply = nullptr;
			int result = sd_bus_call_method(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
				"org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name.c_str());
			// sd-bus stores a D-Bus boolean in an int; a C++ bool would be too small for what it
			// writes. The value stays 0 if the call fails, so a failed call counts as "no owner
			// yet" and is tried again.
			int owned = 0;
			if (result >= 0)
				sd_bus_message_read(reply, "b", &owned);
			sd_bus_message_unref(reply);
			sd_bus_error_free(&error);
			return owned != 0;
		},
		timeoutMs);
}

std::string BusClient::Post(const std::string& destination, int window, uint32_t code,
	const Fields& fields)
{
	sd_bus_message* call = NewPost(fBus, destination, window, code, fields);
	if (call == nullptr)
		return "could not make the call";
	return CallAndRelease(fBus, call);
}

// The variable arguments must match `types` in number and C type, since the compiler cannot check
// them against a D-Bus signature.
std::string BusClient::CallRaw(const std::string& destination, const char* method,
	const char* types, ...)
{
	sd_bus_message* call = nullptr;
	if (sd_bus_message_new_method_call(fBus, &call, destination.c_str(), kPath, kInterface, method)
		< 0)
		return "could not make the call";
	va_list arguments;
	va_start(arguments, types);
	sd_bus_message_appendv(call, types, arguments);
	va_end(arguments);
	return CallAndRelease(fBus, call);
}

int BusClient::PostBurst(const std::string& destination, int window, uint32_t code, int count)
{
	struct Tally {
		int pending = 0;
		int failures = 0;
	} tally;
	// Runs inside sd_bus_process(), on the thread that called PostBurst(), so the tally needs no
	// lock. A call that times out arrives here as an error reply and so also lowers `pending`.
	auto replied = [](sd_bus_message* reply, void* data, sd_bus_error*) -> int {
		auto* t = static_cast<Tally*>(data);
		t->pending--;
		if (sd_bus_message_is_method_error(reply, nullptr))
			t->failures++;
		return 0;
	};
	for (int i = 0; i < count; i++) {
		// The field "n" numbers the posts: a count of 3 sends "0", "1" and "2", which lets a
		// receiver tell them apart.
		sd_bus_message* call = NewPost(fBus, destination, window, code, {{"n", std::to_string(i)}});
		if (call == nullptr
			|| sd_bus_call_async(fBus, nullptr, call, replied, &tally, 60 * 1000000ULL) < 0)
			tally.failures++;
		else
			tally.pending++;
		// The bus holds its own reference to a queued call, so this one can go at once.
		sd_bus_message_unref(call);
	}
	while (tally.pending > 0) {
		int processed = sd_bus_process(fBus, nullptr);
		if (processed < 0)
			return tally.failures + tally.pending;
		// Zero means there was nothing left to process, and only then is it right to sleep, here
		// for at most a second. After a positive result more may already be waiting.
		if (processed == 0)
			sd_bus_wait(fBus, 1000000);
	}
	return tally.failures;
}
