// What tests may change of the main window's lookups; the program never does. Set it
// before posting MSG_WHOIS: the post orders the change before the lookup reads it.
#pragma once

#include "WhoisLookup.h"

struct LookupTestHooks {
	static WhoisTimeouts timeouts;
};
