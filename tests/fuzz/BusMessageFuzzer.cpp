// Fuzzes the reading of a D-Bus method call as a kit message: the input is read as
// a little program that appends typed arguments, well-formed or not, to a call.
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "BusMessage.h"

namespace {

// Hands out the fuzzer's bytes front to back. Reading past the end yields zeros instead of
// failing, so callers need no checks of their own. The bytes are not copied and must outlive this
// object.
class Input {
public:
	Input(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
	bool Empty() const { return fAt >= fSize; }
	uint8_t Byte() { return Empty() ? 0 : fData[fAt++]; }
	// The first byte read becomes the highest. If only 01 02 are left, the result is 0x01020000.
	uint32_t Word()
	{
		uint32_t word = 0;
		for (int i = 0; i < 4; i++)
			word = (word << 8) | Byte();
		return word;
	}
	// One byte gives the length, at most 255, and the text is shorter if the input runs out. It
	// may hold NUL bytes; AppendString passes it on as a C string, which ends at the first of
	// them.
	std::string Text()
	{
		size_t length = Byte();
		std::string text;
		while (length-- > 0 && !Empty())
			text += char(Byte());
		return text;
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fAt = 0;
};

// An unconnected bus is enough to make and read messages.
sd_bus* MessageFactory()
{
	sd_bus* bus = nullptr;
	int pair[2];
	// sd-bus needs a descriptor before it can start, so one end of a socket pair serves for both
	// reading and writing. A failure here is a broken setup rather than a finding about the input,
	// and stops the run at once.
	if (sd_bus_new(&bus) < 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0
		|| sd_bus_set_fd(bus, pair[0], pair[0]) < 0 || sd_bus_start(bus) < 0)
		__builtin_trap();
	return bus;
}

void AppendString(sd_bus_message* call, const std::string& text)
{
	// sd-bus itself refuses what D-Bus forbids (invalid UTF-8, NUL).
	sd_bus_message_append_basic(call, 's', text.c_str());
}

// Appends an array of up to seven dictionary entries. `entry` is the entry's signature with its
// braces, "{ss}" or "{su}"; the key is a string in both.
void AppendDictionary(sd_bus_message* call, Input& input, const char* entry)
{
	if (sd_bus_message_open_container(call, 'a', entry) < 0)
		return;
	int count = input.Byte() % 8;
	// The array is opened with the braced signature, but the entry itself wants only what is
	// inside: "{su}" becomes "su", whose second letter then picks the value's type.
	std::string inner(entry + 1, std::strlen(entry) - 2);
	for (int i = 0; i < count; i++) {
		if (sd_bus_message_open_container(call, 'e', inner.c_str()) < 0)
			break;
		AppendString(call, input.Text());
		if (inner[1] == 's')
			AppendString(call, input.Text());
		else {
			uint32_t value = input.Word();
			sd_bus_message_append_basic(call, 'u', &value);
		}
		sd_bus_message_close_container(call);
	}
	sd_bus_message_close_container(call);
}

void AppendArguments(sd_bus_message* call, Input& input)
{
	// Every turn takes at least the byte that picks the type, so the loop ends with the input. A
	// byte of 13 gives 13 % 9 = 4, a dictionary with number values. Results of the appends are
	// ignored on purpose: a refused argument is simply left out and the next one is tried.
	while (!input.Empty()) {
		switch (input.Byte() % 9) {
			case 0: {
				uint32_t value = input.Word();
				sd_bus_message_append_basic(call, 'u', &value);
				break;
			}
			case 1: {
				int32_t value = int32_t(input.Word());
				sd_bus_message_append_basic(call, 'i', &value);
				break;
			}
			case 2:
				AppendString(call, input.Text());
				break;
			case 3:
				AppendDictionary(call, input, "{ss}");
				break;
			case 4:
				AppendDictionary(call, input, "{su}");
				break;
			case 5:
				if (sd_bus_message_open_container(call, 'v', "s") >= 0) {
					AppendString(call, input.Text());
					sd_bus_message_close_container(call);
				}
				break;
			case 6: {
				uint8_t value = input.Byte();
				sd_bus_message_append_basic(call, 'y', &value);
				break;
			}
			case 7:
				if (sd_bus_message_open_container(call, 'r', "ss") >= 0) {
					AppendString(call, input.Text());
					AppendString(call, input.Text());
					sd_bus_message_close_container(call);
				}
				break;
			default: {
				// sd-bus reads a 'b' argument through a pointer to int, so a C++ bool would be too
				// small here.
				int value = input.Byte() & 1;
				sd_bus_message_append_basic(call, 'b', &value);
				break;
			}
		}
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Made on the first input and shared by all later ones; only the message is new each time.
	static sd_bus* bus = MessageFactory();
	sd_bus_message* call = nullptr;
	if (sd_bus_message_new_method_call(bus, &call, "x_vnd.Zembrik", "/app", "kit.Messenger",
			"PostToApplication")
		< 0)
		return 0;
	Input input(data, size);
	AppendArguments(call, input);
	// A message can be read only once it is sealed, and reading has to begin at its start, hence
	// the rewind. One that cannot be sealed is passed over without a verdict.
	if (sd_bus_message_seal(call, 1, 0) >= 0 && sd_bus_message_rewind(call, 1) >= 0) {
		PostedMessage message;
		std::string reason;
		if (ReadPostedMessage(call, &message, &reason)) {
			// Names and values both count towards the byte limit, so two fields of 3 + 5 and 4 + 0
			// bytes make 12.
			size_t bytes = 0;
			for (const auto& field : message.fields)
				bytes += field.first.size() + field.second.size();
			if (message.fields.size() > kMostPostedFields || bytes > kMostPostedFieldBytes)
				__builtin_trap();  // read past the limits
		} else if (reason.empty())
			__builtin_trap();  // a refusal always says why
	}
	sd_bus_message_unref(call);
	return 0;
}
