// The bus add-on (BusAddOnCalls.h), loaded by the first bus thread that needs it, so that
// sd-bus and what it links are neither on the program's start path nor in its mappings
// until a bus thread runs.
#pragma once

#include "BusAddOnCalls.h"

namespace BusAddOn {

// The add-on's calls; null when it cannot be loaded, which standard error then says
// once. Any thread; the first caller loads it while the others wait.
const BusAddOnCalls* Calls();

}  // namespace BusAddOn
