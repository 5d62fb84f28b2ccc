// The kit's results for the system's error numbers, for the kits that call the system.
#pragma once

#include "SupportDefs.h"

// A named result where the kit has one, else B_SYSTEM_ERROR_BASE + error.
status_t StatusFromErrno(int error);
