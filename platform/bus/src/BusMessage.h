// Turns the arguments of a D-Bus method call into a kit message: a uint32 code, then
// string fields as a{ss}. Anything else is refused with a readable reason.
#pragma once

#include <string>

#include <systemd/sd-bus.h>

#include "Message.h"

// Reads the code and the fields from the current position of `call` to its end.
bool ReadPostedMessage(sd_bus_message* call, BMessage* message, std::string* reason);

// The bus name under which an application with this signature is reached:
// "application/x-vnd.Zembrik" gives "x_vnd.Zembrik".
std::string BusNameForSignature(const char* signature);
