// Reads the arguments of a D-Bus method call as a kit message: a uint32 code, then
// string fields as a{ss}. Anything else is refused with a readable reason.
#pragma once

#include <string>

#include <systemd/sd-bus.h>

#include "BusAddOnCalls.h"

// A call carries at most this many fields (dictionary entries), and at most this many
// bytes of names and values together; reading stops at the first one too many, so a
// huge call costs no more than a call at the limit.
constexpr size_t kMostPostedFields = 4096;
constexpr size_t kMostPostedFieldBytes = 1 << 20;

// Reads the code and the fields from the current position of `call` to its end.
bool ReadPostedMessage(sd_bus_message* call, PostedMessage* message, std::string* reason);
