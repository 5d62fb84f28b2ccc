/*
 * Reads the call in wire order, the code and then the dictionary entries, into a local message,
 * and moves that to the caller only after the end of the call was reached; a failure leaves the
 * caller's message as it was and sets the reason.
 */
#include "BusMessage.h"

#include <cstring>
#include <utility>

bool ReadPostedMessage(sd_bus_message* call, PostedMessage* message, std::string* reason)
{
	uint32_t code = 0;
	if (sd_bus_message_read_basic(call, 'u', &code) <= 0) {
		*reason = "the message code must be a uint32";
		return false;
	}
	PostedMessage read;
	read.code = code;
	if (sd_bus_message_enter_container(call, 'a', "{ss}") <= 0) {
		*reason = "the fields must be a dictionary of strings, a{ss}";
		return false;
	}
	size_t fields = 0, bytes = 0;
	for (;;) {
		const char* name = nullptr;
		const char* value = nullptr;
		int result = sd_bus_message_read(call, "{ss}", &name, &value);
		if (result == 0)
			break;
		if (result < 0) {
			*reason = "a field could not be read";
			return false;
		}
		bytes += std::strlen(name) + std::strlen(value);
		// Entry 4096 still passes; 4097 is refused before it is stored.
		if (++fields > kMostPostedFields) {
			*reason = "more than " + std::to_string(kMostPostedFields) + " fields";
			return false;
		}
		if (bytes > kMostPostedFieldBytes) {
			*reason = "more than " + std::to_string(kMostPostedFieldBytes)
				+ " bytes of field names and values";
			return false;
		}
		// name and value point into the call; the strings made here are copies.
		read.fields.emplace_back(name, value);
	}
	if (sd_bus_message_exit_container(call) < 0 || sd_bus_message_at_end(call, 1) <= 0) {
		*reason = "unexpected arguments after the fields";
		return false;
	}
	*message = std::move(read);
	return true;
}
