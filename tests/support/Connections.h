// What the kernel's table of TCP connections of this network namespace shows.
#pragma once

#include <string>

// Connections still waiting for an answer to their request (SYN_SENT) to `address`
// (dotted IPv4) port 43.
int CountConnecting(const std::string& address);
