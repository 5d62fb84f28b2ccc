// The bus add-on (BusAddOnCalls.h), loaded by the first bus thread that needs it once
// the program is up, so that sd-bus and what it links are neither on the program's
// start path nor in its way: loading maps and relocates seven libraries under the
// loader's lock, which would hold up the display's start and the main window.
#pragma once

#include "BusAddOnCalls.h"

namespace BusAddOn {

// The program is up (its loop runs, or an alert waits for the person): the add-on may
// be loaded now. Any thread; once is enough.
void Open();
// Waits for Open, then gives the add-on's calls; null when stopFd became readable
// first, or when the add-on cannot be loaded, which standard error then says once. Any
// thread; the first caller loads it while the others wait.
const BusAddOnCalls* Calls(int stopFd);

}  // namespace BusAddOn
