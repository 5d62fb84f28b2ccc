/*
 * Turns D-Bus arguments into a BMessage, and an application signature into a bus name; the two
 * functions share no state. The reader fills a local message and copies it out only once the call
 * has been read to its end, so a refusal changes nothing but the reason.
 */
#include "BusMessage.h"

#include <cctype>
#include <cstring>
#include <vector>

bool ReadPostedMessage(sd_bus_message* call, BMessage* message, std::string* reason)
{
	uint32_t code = 0;
	if (sd_bus_message_read_basic(call, 'u', &code) <= 0) {
		*reason = "the message code must be a uint32";
		return false;
	}
	BMessage read(code);
	if (sd_bus_message_enter_container(call, 'a', "{ss}") <= 0) {
		*reason = "the fields must be a dictionary of strings, a{ss}";
		return false;
	}
	size_t fields = 0, bytes = 0;
	for (;;) {
		const char* name = nullptr;
		const char* value = nullptr;
		int result = sd_bus_message_read(call, "{ss}", &name, &value);
		// Zero marks the end of the array, not a failure.
		if (result == 0)
			break;
		if (result < 0) {
			*reason = "a field could not be read";
			return false;
		}
		bytes += std::strlen(name) + std::strlen(value);
		if (++fields > kMostPostedFields) {
			*reason = "more than " + std::to_string(kMostPostedFields) + " fields";
			return false;
		}
		if (bytes > kMostPostedFieldBytes) {
			*reason = "more than " + std::to_string(kMostPostedFieldBytes)
				+ " bytes of field names and values";
			return false;
		}
		read.AddString(name, value);
	}
	if (sd_bus_message_exit_container(call) < 0 || sd_bus_message_at_end(call, 1) <= 0) {
		*reason = "unexpected arguments after the fields";
		return false;
	}
	*message = read;
	return true;
}

// For example, "application/x-vnd..3d tool" loses its prefix, splits at the dots into "x_vnd", ""
// and "3d_tool", drops the empty element and gives "x_vnd._3d_tool", since an element of a bus
// name may not start with a digit.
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
	// A bus name needs two elements: "Editor" becomes "application.Editor", and a null or empty
	// signature "application.unnamed".
	if (name.find('.') == std::string::npos)
		name = "application." + (name.empty() ? std::string("unnamed") : name);
	return name.substr(0, 255);
}
